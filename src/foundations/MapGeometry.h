// MapGeometry - the size of an intensity map in cells and the rectangle of m/z and time it covers.
#pragma once

#include <cstdint>

namespace tessivane {

struct MapSize {
  std::uint64_t width = 0;   // columns, along m/z
  std::uint64_t height = 0;  // rows, along time
  friend bool operator==(const MapSize&, const MapSize&) = default;
};

struct MapRect {
  double x = 0.0;  // lowest m/z
  double y = 0.0;  // start time, minutes
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const MapRect&, const MapRect&) = default;
};

}  // namespace tessivane
