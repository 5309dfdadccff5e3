// MapDataComposition - one map of a requested size composed from map pieces of any resolution,
// each cell taking the nearest cell of the earliest piece that covers it, and smoothed where a
// piece is coarser than the map.
#pragma once

#include <span>
#include <vector>

#include "stored/runs/ChromatogramMapData.h"
#include "stored/runs/MapDataPiece.h"

namespace tessivane {

// Whether the piece's cells, in memory or in the stored form, are what its size promises: rows x
// (columns + 1) floats.
bool hasCompleteMapData(const MapDataPiece& piece);

// The block (MapDataBlock layout) of size cells over range. pieces are filled pieces in ascending
// yStart, their cells in memory or in the stored form. The point of a cell is its lower-left
// corner; the first piece whose rectangle holds it (lower and left edges included) gives the value
// of its cell nearest to the point, clamped to the piece; a point no piece holds stays 0. Then, for
// each piece whose cells are more than 1.2 times as wide (high) as the map's, the map is smoothed in
// x (y) over the piece's rectangle.
// Requires: every piece hasCompleteMapData; size within maximumMapCells, neither side 0.
std::vector<float> composeMapData(std::span<const MapDataPiece> pieces, const MapRect& range, MapSize size);

}  // namespace tessivane
