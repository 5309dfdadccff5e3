// ProgressInfoFormat - fills the counters into an info text sent as a format ("%li spectra, %li
// fragment spectra exported"), without handing text from another process to printf.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessivane {

class ProgressInfoFormat {
public:
  // The integer conversions of format (d, i, u, o, x, X, with any flags, width, precision and length
  // modifier) take the values in order and are written in plain decimal (octal and hexadecimal for o,
  // x and X); "%%" becomes "%". A conversion beyond the values, or of any other kind ("%@", "%s"), is
  // left as it stands.
  static std::string fill(std::string_view format, std::span<const std::int64_t> values);

  // The info text of an update that came with format: filled with counter1 when only counter 1 was
  // incremented, with both counters when both were, else format as it stands.
  static std::string forIncrements(std::string_view format, bool counter1Incremented, bool counter2Incremented,
                                   std::int64_t counter1, std::int64_t counter2);
};

}  // namespace tessivane
