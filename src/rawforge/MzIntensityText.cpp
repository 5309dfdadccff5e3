// MzIntensityText - text spectra of m/z and intensity pairs.
#include "rawforge/MzIntensityText.h"
#include "platform/core/AsciiCharacters.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tessivane {
namespace {

bool isLineEnd(char c) { return c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || isLineEnd(c); }

std::size_t skipBlanks(std::string_view text, std::size_t position) {
  while (position < text.size() && isBlank(text[position])) ++position;
  return position;
}

std::size_t skipDigits(std::string_view text, std::size_t position) {
  while (position < text.size() && isAsciiDigit(text[position])) ++position;
  return position;
}

// Past the next run of line ends, from position.
std::size_t nextLine(std::string_view text, std::size_t position) {
  while (position < text.size() && !isLineEnd(text[position])) ++position;
  while (position < text.size() && isLineEnd(text[position])) ++position;
  return position;
}

// The value of a number's text that from_chars leaves out of range: an infinity or zero.
double outOfRangeValue(std::string_view number) {
  bool negative = !number.empty() && number.front() == '-';
  std::size_t exponent = number.find_first_of("eE");
  bool tiny = exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
  double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  return negative ? -magnitude : magnitude;
}

struct PairTest {
  bool found = false;
  std::size_t end = 0;  // where the test stopped: after the pair, or where it failed
};

PairTest testPair(std::string_view text, std::size_t position) {
  std::optional<MzIntensityText::ScannedNumber> first = MzIntensityText::scanNumber(text, position);
  if (!first) return {false, position};
  std::size_t afterBlanks = skipBlanks(text, first->end);
  if (afterBlanks == first->end) return {false, first->end};
  std::optional<MzIntensityText::ScannedNumber> second = MzIntensityText::scanNumber(text, afterBlanks);
  if (!second) return {false, afterBlanks};
  return {true, second->end};
}

}  // namespace

std::optional<MzIntensityText::ScannedNumber> MzIntensityText::scanNumber(std::string_view text, std::size_t position) {
  std::size_t cursor = position;
  if (cursor < text.size() && (text[cursor] == '+' || text[cursor] == '-')) ++cursor;
  std::size_t integerEnd = skipDigits(text, cursor);
  std::size_t digits = integerEnd - cursor;
  cursor = integerEnd;
  if (cursor < text.size() && text[cursor] == '.') {
    std::size_t fractionEnd = skipDigits(text, cursor + 1);
    digits += fractionEnd - cursor - 1;
    if (digits > 0) cursor = fractionEnd;
  }
  if (digits == 0) return std::nullopt;
  if (cursor < text.size() && (text[cursor] == 'e' || text[cursor] == 'E')) {
    std::size_t exponent = cursor + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    std::size_t exponentEnd = skipDigits(text, exponent);
    if (exponentEnd > exponent) cursor = exponentEnd;
  }
  std::string_view number = text.substr(position, cursor - position);
  std::string_view parsed = number.front() == '+' ? number.substr(1) : number;
  double value = 0.0;
  std::from_chars_result result = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
  if (result.ec == std::errc::result_out_of_range) value = outOfRangeValue(number);
  return ScannedNumber{value, cursor};
}

std::optional<MzIntensityText::PairLine> MzIntensityText::findFirstPair(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    PairTest test = testPair(text, position);
    if (test.found) return PairLine{position, test.end < text.size()};
    position = nextLine(text, test.end);
  }
  return std::nullopt;
}

bool MzIntensityText::isMzIntensityText(std::string_view text) {
  std::optional<PairLine> pair = findFirstPair(text);
  return pair && pair->isFollowed;
}

void MzIntensityText::readPairs(std::string_view text, std::size_t position, std::vector<double>& mz,
                                std::vector<double>& intensity) {
  while (true) {
    std::optional<ScannedNumber> x = scanNumber(text, skipBlanks(text, position));
    if (!x) return;
    std::optional<ScannedNumber> y = scanNumber(text, skipBlanks(text, x->end));
    if (!y) return;
    position = y->end;
    if (y->value == 0.0) continue;
    mz.push_back(x->value);
    intensity.push_back(y->value);
  }
}

}  // namespace tessivane
