// ValueComparisons - the comparison methods a sort descriptor may name, as a fixed table.
#include "foundations/ValueComparisons.h"
#include "platform/core/AsciiCharacters.h"

#include <array>
#include <optional>
#include <utility>

namespace tessivane {
namespace {

// Orders values for sorting and finds a comparison by its selector name. Lookup yields a plain
// function pointer; the text variants handle two strings themselves and hand other pairs to
// compareValues. Results come down to this helper, which needs only operator< and so serves
// numbers, bytes, lengths and string views alike.
template <typename T>
int order(const T& a, const T& b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

// Bytes compare unsigned, as string comparison does: UTF-8 letters sort after ASCII.
unsigned char folded(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// Folds only A to Z; when one text is a prefix of the other, the shorter sorts first. "File" and
// "file" give 0, "Ab" before "abc" gives -1 from the lengths 2 and 3.
int compareFoldedText(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (int result = order(folded(a[i]), folded(b[i]))) return result;
  }
  return order(a.size(), b.size());
}

int compareTextNumerically(std::string_view a, std::string_view b) { return compareTextWithNumbers(a, b, true); }

int compareLiteralText(std::string_view a, std::string_view b) { return order(a, b); }

}  // namespace

// Walks both texts with separate positions, since runs of equal value may differ in length through
// leading zeros: "a007" and "a7" compare equal.
int compareTextWithNumbers(std::string_view a, std::string_view b, bool ignoringCase) {
  const auto character = [ignoringCase](char c) { return ignoringCase ? folded(c) : static_cast<unsigned char>(c); };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
      // Leading zeros are skipped, but the last digit of a run stays, so "000" counts as "0".
      std::size_t startA = i;
      std::size_t startB = j;
      while (startA < a.size() - 1 && a[startA] == '0' && isAsciiDigit(a[startA + 1])) ++startA;
      while (startB < b.size() - 1 && b[startB] == '0' && isAsciiDigit(b[startB + 1])) ++startB;
      for (i = startA; i < a.size() && isAsciiDigit(a[i]);) ++i;
      for (j = startB; j < b.size() && isAsciiDigit(b[j]);) ++j;
      // Without leading zeros the longer run is the larger number: "2" against "10" is decided by
      // 1 < 2. No run is converted to an integer, so long ones cannot overflow.
      if (int byLength = order(i - startA, j - startB)) return byLength;
      // Runs of equal length order as text just as they do by value.
      if (int byDigits = order(a.substr(startA, i - startA), b.substr(startB, j - startB))) return byDigits;
      continue;
    }
    if (int result = order(character(a[i]), character(b[j]))) return result;
    ++i;
    ++j;
  }
  // Compares what is left rather than whole sizes, because skipped zeros must not count.
  return order(a.size() - i, b.size() - j);
}

namespace {

// A boolean counts as 1 or 0, so it can be ordered against a number.
std::optional<double> numberOf(const Value& value) {
  if (std::optional<bool> flag = value.boolValue()) return *flag ? 1.0 : 0.0;
  return value.doubleValue();
}

// The text comparison is a template argument, not a captured value, so that each instance fits the
// plain function pointer type of the table.
template <int (*compareText)(std::string_view, std::string_view)>
int compareWithText(const Value& a, const Value& b) {
  const std::string* textA = a.stringValue();
  const std::string* textB = b.stringValue();
  if (textA && textB) return compareText(*textA, *textB);
  return compareValues(a, b);
}

}  // namespace

int compareValues(const Value& a, const Value& b) {
  std::optional<double> numberA = numberOf(a);
  std::optional<double> numberB = numberOf(b);
  if (numberA && numberB) return order(*numberA, *numberB);
  if (a.stringValue() && b.stringValue()) return compareLiteralText(*a.stringValue(), *b.stringValue());
  if (a.dateValue() && b.dateValue()) return order(a.dateValue()->secondsSince1970, b.dateValue()->secondsSince1970);
  return 0;
}

// The name must match exactly, colon included. "localizedCompare:" shares the function of
// "compare:", so no locale takes part.
ValueComparison valueComparisonForSelector(std::string_view selectorName) {
  static constexpr std::array<std::pair<std::string_view, ValueComparison>, 5> table{{
      {"compare:", &compareValues},
      {"caseInsensitiveCompare:", &compareWithText<compareFoldedText>},
      {"localizedCompare:", &compareValues},
      {"localizedCaseInsensitiveCompare:", &compareWithText<compareFoldedText>},
      {"localizedStandardCompare:", &compareWithText<compareTextNumerically>},
  }};
  for (const auto& [name, comparison] : table) {
    if (name == selectorName) return comparison;
  }
  return nullptr;
}

}  // namespace tessivane
