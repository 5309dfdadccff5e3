// XYPoint - one point of point data: x then y, 16 bytes, laid out like consecutive doubles.
#pragma once

namespace tessivane {

struct XYPoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const XYPoint&, const XYPoint&) = default;
};

static_assert(sizeof(XYPoint) == 16, "point data is consecutive (x, y) pairs of doubles");

}  // namespace tessivane
