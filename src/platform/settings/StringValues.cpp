// StringValues - the platform's lenient readings of a string as a boolean or a number.
#include "platform/settings/StringValues.h"
#include "platform/core/AsciiCharacters.h"

#include <charconv>
#include <limits>

namespace tessivane {
namespace {

// Reads a boolean or number from the start of a text without reporting failure: each reader skips
// leading spaces, takes at most one sign, ignores whatever follows the part it understands, and
// falls back to false or zero.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view skipSpaces(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isSpace(text[start])) ++start;
  return text.substr(start);
}

}  // namespace

bool stringBoolValue(std::string_view text) {
  text = skipSpaces(text);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  while (!text.empty() && text.front() == '0') text.remove_prefix(1);
  if (text.empty()) return false;
  char first = text.front();
  return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

std::int64_t stringIntegerValue(std::string_view text) {
  text = skipSpaces(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
  for (char c : text) {
    if (!isAsciiDigit(c)) break;
    int digit = c - '0';
    // Tests before multiplying, because signed overflow is undefined. The maximum ends in 807:
    // after 922337203685477580 a digit 7 passes, while an 8 exceeds the bound of ...579 and
    // returns the limit. For a negative text that same 8 gives the minimum, which is its exact
    // value.
    if (value > (limit - digit) / 10) return negative ? std::numeric_limits<std::int64_t>::min() : limit;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

double stringDoubleValue(std::string_view text) {
  text = skipSpaces(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    // from_chars accepts no plus sign, so the sign is taken off by hand. A second sign, as in
    // "-+5", then fails the digit test below and reads as 0.
    text.remove_prefix(1);
  }
  // from_chars would read "inf" and "nan"; the platform reads only digits and a point.
  if (text.empty() || !(isAsciiDigit(text.front()) || text.front() == '.')) return 0.0;
  double value = 0.0;
  std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = text.front() == '0' || text.front() == '.' ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (result.ec != std::errc()) {
    // Reached by a lone point, which passes the test above but holds no digits.
    return 0.0;
  }
  return negative ? -value : value;
}

}  // namespace tessivane
