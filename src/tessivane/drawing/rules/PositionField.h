// PositionField - the eight position fields of a drawable (x, y, width and height in data and in
// view coordinates) hold a number or the largest finite double, which means "unset". Any other
// value counts as set, a NaN included.
#pragma once

#include <limits>

namespace tessivane {

inline constexpr double unsetPosition = std::numeric_limits<double>::max();

inline bool isSetPosition(double value) { return value != unsetPosition; }

}  // namespace tessivane
