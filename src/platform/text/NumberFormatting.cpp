// NumberFormatting - numbers as text for files, always in the C locale.
#include "platform/text/NumberFormatting.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tessivane {
namespace {

constexpr int maxFractionDigits = 1100;  // beyond the last digit of the smallest double
constexpr int maxIntegerDigits = 310;    // the largest double has 309

// Fills a buffer of capacity bytes and cuts it to what was written. std::to_chars reports a buffer
// that is too small as an error, which becomes an empty string here, so each caller must pass an
// upper bound for its format.
template <typename... Format>
std::string toChars(std::size_t capacity, double value, Format... format) {
  std::string text(capacity, '\0');
  auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, format...);
  text.resize(error == std::errc() ? static_cast<std::size_t>(end - text.data()) : 0);
  return text;
}

}  // namespace

std::string formatFixed(double value, int fractionDigits) {
  fractionDigits = std::clamp(fractionDigits, 0, maxFractionDigits);
  // The 3 spare bytes leave room for the sign and the point.
  return toChars(maxIntegerDigits + fractionDigits + 3, value, std::chars_format::fixed, fractionDigits);
}

std::string formatScientific(double value, int fractionDigits) {
  fractionDigits = std::clamp(fractionDigits, 0, maxFractionDigits);
  return toChars(fractionDigits + 16, value, std::chars_format::scientific, fractionDigits);
}

std::string formatShortest(double value) { return toChars(32, value); }

std::string formatShortestWithPoint(double value) {
  constexpr double exponentFrom = 9007199254740992.0;  // 2^53
  double magnitude = std::fabs(value);
  // Infinities and NaN leave here because "inf" has no point and would become "inf.0" below.
  if (!std::isfinite(value)) return formatShortest(value);
  // Zero is exempt, as it lies below 1e-4 but should read "0.0", not "0e+00".
  if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= exponentFrom)) {
    return toChars(32, value, std::chars_format::scientific);
  }
  std::string text = toChars(maxIntegerDigits + 32, value, std::chars_format::fixed);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace tessivane
