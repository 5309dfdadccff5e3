// ChromatogramMapData - an intensity map of a run: a rectangle of m/z (x) and time (y), its size
// in cells and the cells, with the archived form a run stores as its first map.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

struct MapSize {
  std::uint64_t width = 0;   // columns, along m/z
  std::uint64_t height = 0;  // rows, along time
  friend bool operator==(const MapSize&, const MapSize&) = default;
};

// The size of a run's first map: the screen is not known where runs are imported.
inline constexpr MapSize defaultFirstMapSize{1920, 540};

// The most cells a map may have (a far larger request would exhaust memory).
inline constexpr std::uint64_t maximumMapCells = 10'000'000;

struct MapRect {
  double x = 0.0;  // lowest m/z
  double y = 0.0;  // start time, minutes
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const MapRect&, const MapRect&) = default;
};

struct ChromatogramMapData {
  MapRect xyRange;
  MapSize mapSize;
  // height rows, row 0 at the start time, each of width cells from the lowest m/z up followed by
  // the end-of-row marker (the lowest float): height x (width + 1) floats.
  std::vector<float> cells;

  // The stored form: a keyed archive with "mapData" (the cells as little-endian floats), "mapSize"
  // (columns and rows as unsigned 32-bit little-endian integers, the low 32 bits) and "xyRange"
  // (origin x, origin y, width, height as little-endian floats).
  Data archivedData() const;
};

}  // namespace tessivane
