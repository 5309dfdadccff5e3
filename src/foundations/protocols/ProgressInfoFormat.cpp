// ProgressInfoFormat - fills the counters into an info text.
#include "foundations/protocols/ProgressInfoFormat.h"

#include <fmt/format.h>

namespace tessivane {
namespace {

// Scans an info text for percent signs and writes counters in place of its integer conversions.
// The scan parses each conversion with the character sets below and takes the next value from a
// span, so a text with too many conversions can't read past the values given. forIncrements
// decides how many counters that span holds, and fill does the rest.
constexpr std::string_view flagCharacters = "-+ #0'";
constexpr std::string_view lengthCharacters = "hlqLjzt";
constexpr std::string_view integerConversions = "diuoxX";

std::size_t skipWhile(std::string_view text, std::size_t position, std::string_view characters) {
  while (position < text.size() && characters.find(text[position]) != std::string_view::npos) ++position;
  return position;
}

std::size_t skipDigits(std::string_view text, std::size_t position) {
  while (position < text.size() && text[position] >= '0' && text[position] <= '9') ++position;
  return position;
}

std::string formatted(char conversion, std::int64_t value) {
  // The unsigned conversions show a negative value as its 64-bit pattern, so -1 with x gives
  // sixteen f digits; d and i keep the sign.
  switch (conversion) {
    case 'o': return fmt::format("{:o}", static_cast<std::uint64_t>(value));
    case 'x': return fmt::format("{:x}", static_cast<std::uint64_t>(value));
    case 'X': return fmt::format("{:X}", static_cast<std::uint64_t>(value));
    case 'u': return fmt::format("{}", static_cast<std::uint64_t>(value));
    default: return fmt::format("{}", value);
  }
}

}  // namespace

std::string ProgressInfoFormat::fill(std::string_view format, std::span<const std::int64_t> values) {
  std::string text;
  text.reserve(format.size());
  std::size_t used = 0;
  std::size_t position = 0;
  while (position < format.size()) {
    std::size_t percent = format.find('%', position);
    text.append(format.substr(position, percent - position));
    if (percent == std::string_view::npos) break;
    // Must be tested before the conversion is parsed, so that "100%%" gives "100%" and uses up no
    // value.
    if (percent + 1 < format.size() && format[percent + 1] == '%') {
      text.push_back('%');
      position = percent + 2;
      continue;
    }
    // Follows the printf order of flags, width, precision and length. In "%-5.2li" it passes "-",
    // "5", ".2" and "l" and stops at "i"; width and precision are skipped, not applied.
    std::size_t end = skipDigits(format, skipWhile(format, percent + 1, flagCharacters));
    if (end < format.size() && format[end] == '.') end = skipDigits(format, end + 1);
    end = skipWhile(format, end, lengthCharacters);
    bool isInteger = end < format.size() && integerConversions.find(format[end]) != std::string_view::npos;
    // A value is used up only when a conversion takes it: with the single value 7, "%li of %li"
    // becomes "7 of %li".
    if (isInteger && used < values.size()) {
      text += formatted(format[end], values[used++]);
      position = end + 1;
    } else {
      // Not ours to fill: the text stands, and scanning goes on after the percent sign.
      text.push_back('%');
      // Moving one character on guarantees progress, and the rest is copied as plain text: "%s %d"
      // with 3 gives "%s 3".
      position = percent + 1;
    }
  }
  return text;
}

std::string ProgressInfoFormat::forIncrements(std::string_view format, bool counter1Incremented,
                                              bool counter2Incremented, std::int64_t counter1,
                                              std::int64_t counter2) {
  // Counter 2 incremented alone ends here too, since the values fill by position and the first
  // place belongs to counter 1.
  if (!counter1Incremented) return std::string(format);
  const std::int64_t counters[] = {counter1, counter2};
  return fill(format, std::span<const std::int64_t>(counters, counter2Incremented ? 2 : 1));
}

}  // namespace tessivane
