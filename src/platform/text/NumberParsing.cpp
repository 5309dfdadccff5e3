// NumberParsing - reading numbers from text in the C locale, whatever the process's locale.
#include "platform/text/NumberParsing.h"
#include "platform/core/AsciiCharacters.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/core.h>

namespace tessivane {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The length of the number syntax at the start of text (sign, digits, point, exponent), or 0.
std::size_t numberSyntaxLength(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isAsciiDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isAsciiDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t exponent = i + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (exponent < text.size() && isAsciiDigit(text[exponent])) {
      i = exponent;
      while (i < text.size() && isAsciiDigit(text[i])) ++i;
    }
  }
  return i;
}

// from_chars takes no "+"; the sign is applied here so that "-0" keeps its sign.
std::from_chars_result unsignedFromChars(std::string_view number, double& value) {
  bool negative = number.front() == '-';
  if (number.front() == '+' || negative) number.remove_prefix(1);
  std::from_chars_result result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (negative) value = -value;
  return result;
}

// For a number out of the range of doubles: whether it is too large rather than too small.
// The decimal exponent of its first significant digit decides.
bool isHuge(std::string_view number) {
  std::size_t mark = number.find_first_of("eE");
  std::string_view mantissa = number.substr(0, mark);
  std::int64_t exponent = 0;
  if (mark != std::string_view::npos) {
    std::string_view digits = number.substr(mark + 1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    if (error == std::errc::result_out_of_range) return digits.front() != '-';
  }
  std::size_t point = mantissa.find('.');
  if (point == std::string_view::npos) point = mantissa.size();
  std::size_t firstSignificant = mantissa.find_first_of("123456789");
  if (firstSignificant == std::string_view::npos) return false;
  std::int64_t position = firstSignificant < point ? static_cast<std::int64_t>(point - firstSignificant)
                                                   : -static_cast<std::int64_t>(firstSignificant - point - 1);
  return position + exponent > 0;
}

Error notANumber(std::string_view text, std::string_view kind) {
  return Error::malformedInput(fmt::format("\"{}\" is not {}", text, kind));
}

}  // namespace

// Only the plain syntax of numberSyntaxLength counts. from_chars reads that syntax and more ("inf",
// "nan"), but whatever more it reads starts with a letter: a text whose mantissa starts with a digit
// or a point and that from_chars reads whole is a number of that syntax, without a scan of its own.
Expected<double> parseDouble(std::string_view text) {
  const std::size_t mantissa = !text.empty() && (text.front() == '+' || text.front() == '-') ? 1 : 0;
  if (mantissa == text.size() || !(isAsciiDigit(text[mantissa]) || text[mantissa] == '.'))
    return unexpected(notANumber(text, "a number"));
  double value = 0.0;
  std::from_chars_result result = unsignedFromChars(text, value);
  if (result.ptr != text.data() + text.size()) return unexpected(notANumber(text, "a number"));
  if (result.ec == std::errc::result_out_of_range) {
    if (!isHuge(text)) return text.front() == '-' ? -0.0 : 0.0;  // below the smallest double
    return unexpected(Error::malformedInput(fmt::format("\"{}\" is out of the range of numbers", text)));
  }
  if (result.ec != std::errc()) return unexpected(notANumber(text, "a number"));
  return value;
}

Expected<std::int64_t> parseInteger(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  bool signedTwice = digits.size() < text.size() && !digits.empty() && !isAsciiDigit(digits.front());
  if (digits.empty() || signedTwice) return unexpected(notANumber(text, "an integer"));
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) {
    return unexpected(Error::malformedInput(fmt::format("\"{}\" is out of the range of integers", text)));
  }
  if (error != std::errc() || end != digits.data() + digits.size()) return unexpected(notANumber(text, "an integer"));
  return value;
}

std::optional<ScannedDouble> scanDouble(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  std::string_view rest = text.substr(start);
  std::size_t length = numberSyntaxLength(rest);
  if (length == 0) return std::nullopt;
  double value = 0.0;
  std::from_chars_result result = unsignedFromChars(rest.substr(0, length), value);
  if (result.ec == std::errc::result_out_of_range) {
    double magnitude = isHuge(rest.substr(0, length)) ? std::numeric_limits<double>::infinity() : 0.0;
    value = rest.front() == '-' ? -magnitude : magnitude;
  }
  return ScannedDouble{value, start + length};
}

double leadingDouble(std::string_view text) {
  std::optional<ScannedDouble> scanned = scanDouble(text);
  return scanned ? scanned->value : 0.0;
}

std::int64_t leadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
    auto digit = static_cast<std::uint64_t>(text[i] - '0');
    if (magnitude > (limit - digit) / 10) return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    magnitude = magnitude * 10 + digit;
  }
  if (negative) return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace tessivane
