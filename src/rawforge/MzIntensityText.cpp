// MzIntensityText - text spectra of m/z and intensity pairs.
#include "rawforge/MzIntensityText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "platform/core/AsciiCharacters.h"
#include "platform/text/AsciiSearch.h"

namespace tessivane {
namespace {

// Recognises text spectra and reads their peaks, both by way of scanNumber and without state
// between calls. The type test runs from isMzIntensityText through findFirstPair to testPair,
// where line ends count as blanks, so a pair may span two lines. readPeakList instead splits the
// text into lines and has numbersOfLine accept or reject each one whole. The two can disagree:
// "100", "200" on separate lines, followed by a line end, pass the type test but give no peak.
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
  // from_chars reports overflow and underflow with the same error, so the exponent's sign decides:
  // "1e-400" gives zero, "-1e400" minus infinity.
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
  // Without this check "1.2.3" would pass as the pair 1.2 and .3.
  if (afterBlanks == first->end) return {false, first->end};
  std::optional<MzIntensityText::ScannedNumber> second = MzIntensityText::scanNumber(text, afterBlanks);
  if (!second) return {false, afterBlanks};
  return {true, second->end};
}

}  // namespace

// Takes the longest number that starts exactly at position, without skipping blanks. One digit on
// either side of the point is enough: "5." and ".5" are numbers, "." and "-" are not.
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
    // An exponent counts only when it has digits: "12e+" is the number 12 ending at offset 2, and
    // the caller meets the "e" next.
    if (exponentEnd > exponent) cursor = exponentEnd;
  }
  std::string_view number = text.substr(position, cursor - position);
  // from_chars accepts no leading plus. The digit check above guarantees that number is not empty,
  // so front() is valid.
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
    // Moves forward on every round, so the loop ends: test.end is never before position, and
    // nextLine passes at least one character when any is left.
    position = nextLine(text, test.end);
  }
  return std::nullopt;
}

bool MzIntensityText::isMzIntensityText(std::string_view text) {
  std::optional<PairLine> pair = findFirstPair(text);
  return pair && pair->isFollowed;
}

namespace {

struct TextLine {
  std::string_view text;
  std::size_t number = 0;  // from 1
};

// The numbers of a line when it holds nothing else; none when a word that is not a number is on it.
std::optional<std::vector<double>> numbersOfLine(std::string_view line) {
  std::vector<double> numbers;
  std::size_t position = skipBlanks(line, 0);
  while (position < line.size()) {
    std::optional<MzIntensityText::ScannedNumber> number = MzIntensityText::scanNumber(line, position);
    // The number has to end at a blank or at the end of the line; "100.5abc" or "100,200" rejects
    // the whole line.
    if (!number || (number->end < line.size() && !isBlank(line[number->end]))) return std::nullopt;
    numbers.push_back(number->value);
    position = skipBlanks(line, number->end);
  }
  return numbers;
}

bool isWholeCharge(double value) {
  return value >= 1 && value <= 9 && value == std::floor(value);
}

}  // namespace

MzIntensityText::Kind MzIntensityText::kindOfFile(const std::filesystem::path& file) {
  return equalsIgnoringAsciiCase(file.extension().string(), ".dta") ? Kind::dtaFile : Kind::anyText;
}

// Makes one pass over the lines, then settles the first pair, sorts and drops zero intensities.
// The first pair is held back until the end because whether it is a precursor can depend on the
// largest m/z after it.
MzIntensityText::PeakList MzIntensityText::readPeakList(std::string_view text, Kind kind) {
  PeakList list;
  std::vector<std::pair<double, double>> peaks;
  std::optional<std::pair<double, double>> firstPair;  // a possible precursor line, held back
  std::size_t firstPairLine = 0;
  bool listEnded = false;  // a line that is not a peak came after the first peak
  std::size_t lineAfterList = 0;
  const auto notPeak = [&](std::size_t number) {
    if (!firstPair)
      ++list.headerLines;
    else if (list.linesPassedOver++ == 0)
      list.firstLinePassedOver = number;
  };
  std::size_t start = 0;
  for (std::size_t number = 1; start < text.size(); ++number) {
    // Lines end with LF, CR LF or CR alone.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // At the end of the text start lands one past its size, which ends the loop. CR LF is skipped
    // as one line end, so line numbers stay right.
    start = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
    const bool blank = skipBlanks(line, 0) == line.size();
    std::optional<std::vector<double>> numbers = blank ? std::nullopt : numbersOfLine(line);
    const bool peak = numbers && numbers->size() == 2;
    const bool begun = firstPair.has_value();
    if (!peak) {
      // A blank line ends the list as well, but uncounted; the end is provisional until another
      // peak line arrives.
      if (begun && !listEnded) listEnded = true;
      if (!blank) {
        if (listEnded && lineAfterList == 0) lineAfterList = number;
        notPeak(number);
      }
      continue;
    }
    // A line apart after the first pair alone may part a precursor line from its peaks.
    if (listEnded && peaks.empty()) {
      listEnded = false;
      lineAfterList = 0;
    }
    if (listEnded) {
      list.secondListLine = lineAfterList != 0 ? lineAfterList : number;
      break;
    }
    if (!begun) {
      firstPair = std::pair((*numbers)[0], (*numbers)[1]);
      firstPairLine = number;
      continue;
    }
    peaks.emplace_back((*numbers)[0], (*numbers)[1]);
  }
  if (firstPair) {
    double largestMz = -std::numeric_limits<double>::infinity();
    for (const auto& [mz, intensity] : peaks) largestMz = std::max(largestMz, mz);
    // A lone pair is always a peak. Before peaks up to m/z 900, "1500.7 2" is a precursor line in
    // a file of either kind; "300.2 2" is one only in a DTA file and otherwise goes back to the
    // front of the peaks.
    const bool precursor = !peaks.empty() && isWholeCharge(firstPair->second) &&
                           (kind == Kind::dtaFile || firstPair->first > largestMz);
    if (precursor)
      list.precursorLine = firstPairLine;
    else
      peaks.insert(peaks.begin(), *firstPair);
  }
  if (!std::is_sorted(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first < b.first; })) {
    // The stable sort keeps peaks of equal m/z in file order. scanNumber yields no NaN, so the
    // comparison is a valid ordering.
    std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    list.wasSorted = true;
  }
  list.mz.reserve(peaks.size());
  list.intensity.reserve(peaks.size());
  for (const auto& [mz, intensity] : peaks) {
    // Dropped only now, so peaks of zero intensity still count towards the largest m/z and
    // wasSorted. An intensity that underflowed to zero goes too.
    if (intensity == 0.0) continue;
    list.mz.push_back(mz);
    list.intensity.push_back(intensity);
  }
  return list;
}

}  // namespace tessivane
