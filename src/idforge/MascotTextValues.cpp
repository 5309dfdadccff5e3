// MascotTextValues - numbers read from the texts of Mascot XML elements.
#include "idforge/MascotTextValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/NumberParsing.h"

namespace tessivane {

// Each function takes the leading number of a text and bounds it before narrowing, because an
// out-of-range cast would not keep its meaning: "3000000000" becomes 2147483647 as an integer, and
// "1e39" becomes infinity as a float.
std::int32_t mascotIntegerValue(std::string_view text) {
  std::int64_t value = leadingInteger(text);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

float mascotFloatValue(std::string_view text) {
  double value = leadingDouble(text);
  // NaN would fail the range test below and be returned as it is, so it is turned into 0 first.
  if (std::isnan(value)) return 0.0f;
  constexpr float infinity = std::numeric_limits<float>::infinity();
  if (std::fabs(value) > std::numeric_limits<float>::max()) return value > 0 ? infinity : -infinity;
  return static_cast<float>(value);
}

double mascotDoubleValue(std::string_view text) {
  const double value = leadingDouble(text);
  return std::isnan(value) ? 0.0 : value;
}

}  // namespace tessivane
