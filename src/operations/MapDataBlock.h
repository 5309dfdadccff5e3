// MapDataBlock - the layout of a map's intensities: for each row from the start time upwards, one
// float per column from the lowest m/z upwards followed by the end-of-row marker, so that a block
// of rows x columns holds rows x (columns + 1) floats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "stored/runs/ChromatogramMapData.h"

namespace tessivane {

// Ends every row of a map block: the most negative finite float.
inline constexpr float endOfRowMarker = std::numeric_limits<float>::lowest();

// The floats one row takes, marker included.
inline constexpr std::size_t mapRowStride(std::uint64_t columns) { return static_cast<std::size_t>(columns) + 1; }

// A block of rows x columns zeros, each row ended by the marker.
// Requires: the size is within maximumMapCells.
std::vector<float> emptyMapBlock(MapSize size);

}  // namespace tessivane
