/*
 * Writes a column of numbers as a keyed archive or as brace-enclosed text with one value per line,
 * and reads either form back. Reading tries the text form first and then the archive. Both readers
 * are all or nothing: one bad or non-finite value, or too many values, rejects the whole input
 * instead of giving a shortened column.
 */
#include "tessivane/displays/graph/rules/ColumnValuesCoding.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/DecodeLimits.h"

namespace tessivane {
namespace {

// An archive of the largest column: a number takes at most nine bytes, the frame a few more.
constexpr std::size_t largestColumnArchiveBytes = largestColumnValueCount * 9 + 1024;
// The text form: about twenty characters a value.
constexpr std::size_t largestColumnTextBytes = largestColumnValueCount * 32;

// Rounds to five decimals, so the text form can lose digits: 2.5 gives "2.5", 3 gives "3.0" and
// 0.000001 gives "0.0".
std::string fractionText(double value) {
  std::string text = fmt::format("{:.5f}", value);
  // Trailing zeros go, but one fraction digit stays.
  while (text.size() > 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

// The limits are set before decoding, so oversized or deeply nested input is refused while it is
// read, not after it has been built in memory. The root itself must be an array.
std::optional<std::vector<double>> valuesFromArchive(std::span<const std::uint8_t> bytes) {
  DecodeLimits limits;
  limits.maxBytes = largestColumnArchiveBytes;
  // The archive's map holding the array: nothing deeper is a column.
  limits.maxDepth = 3;
  limits.maxElements = largestColumnValueCount + 8;
  limits.maxDecodedBytes = largestColumnValueCount * 64;
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(bytes, AllowedTypes{}, ArchiveRegistry::shared(), limits);
  if (!root) return std::nullopt;
  const ArchiveValue::Array* array = root->arrayValue();
  if (array == nullptr || array->size() > largestColumnValueCount) return std::nullopt;
  std::vector<double> values;
  values.reserve(array->size());
  for (const ArchiveValue& element : *array) {
    std::optional<double> value = element.doubleValue();
    if (!value || !std::isfinite(*value)) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || isLineBreak(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || isLineBreak(text.back()))) text.remove_suffix(1);
  return text;
}

std::optional<std::vector<double>> valuesFromText(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > largestColumnTextBytes) return std::nullopt;
  std::string_view text = trimmed(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Requires both braces, so "{}" is a valid column of no values, whereas empty input is not a
  // column.
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
  text = text.substr(1, text.size() - 2);
  std::vector<double> values;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = trimmed(text.substr(0, end));
    // Removes the line with one break character. The LF of a CR LF pair then leaves an empty line,
    // which is skipped below.
    text.remove_prefix(end == text.size() ? end : end + 1);
    if (line.empty()) continue;
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    const std::string_view signless = line.front() == '+' ? line.substr(1) : line;
    // A decimal comma, as programs write in some locales, reads as a point.
    std::string pointed(signless);
    // Only a lone comma without a point is converted: "1,5" reads as 1.5, while "1,234.5" keeps
    // its comma and is rejected below.
    if (pointed.find('.') == std::string::npos && std::count(pointed.begin(), pointed.end(), ',') == 1)
      pointed[pointed.find(',')] = '.';
    double value = 0.0;
    const auto [stop, failure] = std::from_chars(pointed.data(), pointed.data() + pointed.size(), value);
    // Parsing has to use up the whole line, so "5 mg" fails. The finite check is needed because
    // std::from_chars also accepts "inf" and "nan".
    if (failure != std::errc() || stop != pointed.data() + pointed.size() || !std::isfinite(value)) return std::nullopt;
    if (values.size() == largestColumnValueCount) return std::nullopt;
    values.push_back(value);
  }
  return values;
}

}  // namespace

Data columnValuesArchive(std::span<const double> values) {
  ArchiveValue::Array array(values.begin(), values.end());
  return KeyedArchiver::archivedData(ArchiveValue(std::move(array)));
}

// Ends each value with a carriage return: 1 and 2.5 give "{", "1.0", "2.5" and "}" on four lines.
// An empty column still has the break after the brace and reads back as empty.
std::string columnValuesText(std::span<const double> values) {
  std::string text = "{\r";
  for (double value : values) text += fractionText(value) + '\r';
  return text + '}';
}

std::optional<std::vector<double>> columnValuesFromData(std::span<const std::uint8_t> bytes) {
  // Tests whether the optional is set, not whether it holds values, so an empty text column is
  // returned as it is and is not tried as an archive.
  if (std::optional<std::vector<double>> text = valuesFromText(bytes)) return text;
  return valuesFromArchive(bytes);
}

}  // namespace tessivane
