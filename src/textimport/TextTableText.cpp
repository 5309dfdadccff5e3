// TextTableText - the text of a table file and its character classes, lines, fields and values.
#include "textimport/TextTableText.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "platform/io/BoundedFileRead.h"
#include "platform/text/NumberParsing.h"
#include "platform/text/Utf8Text.h"

namespace tessivane {

// Brings a table file into memory as UTF-8 and cuts it into fields and values.
// describeTextTableFile reads the text and hands it to a describer; the splitting, trimming and
// value functions then work on views into such text without copying it, so the text must stay
// alive as long as its fields are used.
bool isReachableRegularFile(const std::filesystem::path& path) {
  // With an error code the query does not throw; a path that cannot be examined simply answers
  // false.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && !error;
}

Expected<std::string> readTextTableFile(const std::filesystem::path& path) {
  Expected<std::string> bytes = readFileUpTo(path, maximumTextTableFileBytes);
  if (!bytes) return bytes;
  // The choice holds for the whole file: a single malformed sequence, such as a lone byte 0xE9
  // before a comma, has every byte read as Latin-1.
  if (isWellFormedUtf8(*bytes)) return bytes;
  return utf8FromLatin1(*bytes);
}

TextFileDescription describeTextTableFile(const std::filesystem::path& url, TextTableDescriber describe) {
  TextFileDescription description;
  description.fileURL = url;
  description.fileName = url.stem().string();
  Expected<std::string> text = readTextTableFile(url);
  // The text lives only until this function returns, so describe must copy whatever it keeps into
  // the description.
  describe(text ? std::string_view(*text) : std::string_view(), description);
  return description;
}

bool holdsValueLetter(std::string_view text) { return std::ranges::any_of(text, isValueLetter); }

bool holdsDigit(std::string_view text) { return std::ranges::any_of(text, isTableDigit); }

std::vector<std::string_view> splitTableFields(std::string_view line, std::string_view separator) {
  std::vector<std::string_view> fields;
  // An empty separator is found at every position without advancing start, so the loop below would
  // never end.
  if (separator.empty()) {
    fields.push_back(line);
    return fields;
  }
  std::size_t start = 0;
  for (std::size_t found = line.find(separator); found != std::string_view::npos;
       found = line.find(separator, start)) {
    fields.push_back(line.substr(start, found - start));
    start = found + separator.size();
  }
  // The rest after the last separator is a field even when empty: "a;;b" gives "a", "" and "b",
  // and "a;" gives "a" and "".
  fields.push_back(line.substr(start));
  return fields;
}

std::int32_t fieldIntegerValue(std::string_view field) {
  const std::int64_t value = leadingInteger(field);
  // Clamping comes before the narrowing, so 3000000000 becomes 2147483647 instead of wrapping to a
  // negative number.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

double fieldDoubleValue(std::string_view field) { return leadingDouble(field); }

float fieldFloatValue(std::string_view field) { return static_cast<float>(leadingDouble(field)); }

std::string_view trimmedTableField(std::string_view text) {
  auto isSpace = [](char c) { return isTableWhiteSpace(c) || isTableLineEnd(c); };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace tessivane
