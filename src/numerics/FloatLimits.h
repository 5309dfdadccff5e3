// FloatLimits - the range of single-precision values as doubles. Stored intensities and positions
// are single precision, so searches for extremes and fits start from these bounds.
#pragma once

#include <limits>

namespace tessivane {

inline constexpr double largestFloat = std::numeric_limits<float>::max();
inline constexpr double lowestFloat = std::numeric_limits<float>::lowest();

}  // namespace tessivane
