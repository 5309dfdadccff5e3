// ChromatogramMapData - an intensity map of a run: a rectangle of m/z (x) and time (y), its size
// in cells and the cells, with the archived form a run stores as its first map.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundations/ChromatogramMapDataTransformer.h"
#include "foundations/MapGeometry.h"

namespace tessivane {

// The size of a run's first map: the screen is not known where runs are imported.
inline constexpr MapSize defaultFirstMapSize{1920, 540};

// The most cells a map may have (a far larger request would exhaust memory).
inline constexpr std::uint64_t maximumMapCells = 10'000'000;

struct ChromatogramMapData {
  MapRect xyRange;
  MapSize mapSize;
  // height rows, row 0 at the start time, each of width cells from the lowest m/z up followed by
  // the end-of-row marker (the lowest float): height x (width + 1) floats.
  std::vector<float> cells;

  // The stored form (ChromatogramMapDataTransformer): "mapData" holds the cells as little-endian
  // floats.
  ChromatogramMapDataDictionary dictionary() const;
  // The map of a stored dictionary: entries it lacks read as empty; cell bytes beyond whole floats
  // are ignored.
  static ChromatogramMapData fromDictionary(const ChromatogramMapDataDictionary& dictionary);
};

// Cells as the stored form keeps them: little-endian floats.
std::shared_ptr<const Data> storedCellBytes(std::span<const float> cells);
// The cells of their stored form; bytes beyond whole floats are ignored.
std::vector<float> cellsOfStoredBytes(std::span<const std::uint8_t> bytes);

}  // namespace tessivane
