// MZIdentValues - numbers in mzIdentML attributes, read in the C locale from the whole text: a text
// that is not such a number in full counts as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessivane {

class MZIdentValues {
public:
  static std::optional<double> doubleValue(std::optional<std::string_view> text);
  // A double in the range of a 32-bit float, narrowed to it.
  static std::optional<float> floatValue(std::optional<std::string_view> text);
  // A decimal integer with an optional sign ("+2" is 2, "2.0" is none) in 32 bits.
  static std::optional<std::int32_t> integerValue(std::optional<std::string_view> text);
  // The numbers of a list separated by spaces, in order; pieces that are not numbers are left out.
  static std::vector<double> listOfDoubles(std::string_view text);
};

}  // namespace tessivane
