// FloatLimits - the range of single-precision values as doubles, and doubles brought into the
// signed 64-bit range. Stored intensities and positions are single precision, so searches for
// extremes and fits start from these bounds.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace tessivane {

inline constexpr double largestFloat = std::numeric_limits<float>::max();
inline constexpr double lowestFloat = std::numeric_limits<float>::lowest();

// value truncated toward zero, saturating at the ends of the signed 64-bit range; 0 for NaN. For
// indexes and counts computed from values read or stored, which may lie far outside that range.
inline std::int64_t saturatedInt64(double value) {
  constexpr double twoTo63 = 9223372036854775808.0;  // the first double above the range
  if (std::isnan(value)) return 0;
  if (value >= twoTo63) return std::numeric_limits<std::int64_t>::max();
  if (value < -twoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace tessivane
