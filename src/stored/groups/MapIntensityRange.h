// MapIntensityRange - the intensity range of a map's cells.
#pragma once

#include <cstdint>
#include <span>

namespace tessivane {

// The lowest float marks a cell without data. With no cell holding data the range is 0 to 1; a
// single intensity v gives v to max(1, v + 1); the minimum is never below 0 and the maximum never
// below 1.
struct MapIntensityRange {
  float intensityMin = 0;
  float intensityMax = 1;
  friend bool operator==(const MapIntensityRange&, const MapIntensityRange&) = default;
};
MapIntensityRange mapIntensityRange(std::span<const float> cells);
// The same over cells in their stored form, little-endian floats, read where they lie; bytes
// beyond whole floats are ignored.
MapIntensityRange mapIntensityRangeOfStoredCells(std::span<const std::uint8_t> cellBytes);

}  // namespace tessivane
