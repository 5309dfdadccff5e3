// MZIdentValues - numbers in mzIdentML attributes.
#include "idforge/MZIdentValues.h"

#include <limits>

#include "platform/text/NumberParsing.h"

namespace tessivane {

std::optional<double> MZIdentValues::doubleValue(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  Expected<double> value = parseDouble(*text);
  if (!value) return std::nullopt;
  return *value;
}

std::optional<float> MZIdentValues::floatValue(std::optional<std::string_view> text) {
  std::optional<double> value = doubleValue(text);
  // The range is tested on the double because converting a value beyond float's range is
  // undefined: 1e39 gives none, while a tiny 1e-50 passes and becomes 0.
  if (!value || *value > std::numeric_limits<float>::max() || *value < -std::numeric_limits<float>::max())
    return std::nullopt;
  return static_cast<float>(*value);
}

std::optional<std::int32_t> MZIdentValues::integerValue(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  Expected<std::int64_t> value = parseInteger(*text);
  // Parsing in 64 bits lets 3000000000 be seen as too large and given as none, where a direct
  // narrowing would change its value.
  if (!value || *value > std::numeric_limits<std::int32_t>::max() || *value < std::numeric_limits<std::int32_t>::min())
    return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

// A dropped piece closes the gap, so "1 x 3" gives two numbers and 3 moves to index 1; positions
// then no longer match a parallel list.
std::vector<double> MZIdentValues::listOfDoubles(std::string_view text) {
  std::vector<double> numbers;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    // Two spaces in a row make an empty piece, which is skipped here.
    if (end > start)
      if (Expected<double> value = parseDouble(text.substr(start, end - start)); value) numbers.push_back(*value);
    // After the last piece this is one past the size, which ends the loop.
    start = end + 1;
  }
  return numbers;
}

}  // namespace tessivane
