// TextFileRow - a row of the text table import windows.
#include "tessivane/windows/import/rules/TextFileRow.h"

#include <charconv>
#include <string>

namespace tessivane {
namespace {

using TextKeys = TextFileDescription::Keys;

// An unset value writes no key at all rather than a placeholder, so integerOf reads the gap back
// as nullopt and "unknown" stays apart from 0.
void putInteger(Value::Dictionary& row, std::string_view key, const std::optional<std::int64_t>& value) {
  if (value) row[std::string(key)] = Value(*value);
}

void putText(Value::Dictionary& row, std::string_view key, const std::optional<std::string>& value) {
  if (value) row[std::string(key)] = Value(*value);
}

// A missing key and an entry that holds no text both give nullopt, so fromRow treats the two
// alike.
std::optional<std::string> textOf(const Value::Dictionary& row, std::string_view key) {
  auto found = row.find(key);
  if (found == row.end() || found->second.stringValue() == nullptr) return std::nullopt;
  return *found->second.stringValue();
}

}  // namespace

// Builds the row field by field, leaving out what the description does not know. The exception is
// the importable flag: it is worked out with isImportable(), not copied from the description's own
// fileIsImportable, so a description read back from the row has that field set even if it was
// unset before.
Value::Dictionary TextFileRow::toRow(const TextFileDescription& description) {
  Value::Dictionary row;
  if (description.fileURL) row[std::string(TextKeys::fileURL)] = Value(description.fileURL->string());
  putText(row, TextKeys::fileName, description.fileName);
  putInteger(row, TextKeys::numberOfColumns, description.numberOfColumns);
  putText(row, TextKeys::columnSeparationString, description.columnSeparationString);
  // An analysis that found no columns says nothing: such a file is not importable.
  row[std::string(TextKeys::fileIsImportable)] = Value(description.isImportable() ? TextFileDescription::yes : TextFileDescription::no);
  if (description.columnIsNumber) {
    Value::Array numbers;
    for (int isNumber : *description.columnIsNumber) numbers.emplace_back(isNumber);
    row[std::string(TextKeys::columnIsNumber)] = Value(std::move(numbers));
  }
  putInteger(row, TextKeys::columnNumberOfChargeState, description.columnNumberOfChargeState);
  putInteger(row, TextKeys::columnNumberOfRetentionTime, description.columnNumberOfRetentionTime);
  putInteger(row, TextKeys::columnNumberOfSequence, description.columnNumberOfSequence);
  putInteger(row, TextKeys::columnNumberOfProteinName, description.columnNumberOfProteinName);
  putInteger(row, TextKeys::columnNumberOfProteinInfo, description.columnNumberOfProteinInfo);
  putInteger(row, TextKeys::columnNumberOfPeptideInfo, description.columnNumberOfPeptideInfo);
  // The flag is stored as the integer 1 or 0, and an unset one leaves no key, so fromRow can tell
  // "no header line" from "not known".
  if (description.headerline) row[std::string(TextKeys::headerline)] = Value(std::int64_t{*description.headerline ? 1 : 0});
  putInteger(row, TextKeys::columnNumberOfMarkerMZValue, description.columnNumberOfMarkerMZValue);
  putInteger(row, TextKeys::columnNumberOfMarkerName, description.columnNumberOfMarkerName);
  putInteger(row, TextKeys::columnNumberOfMarkerInfo, description.columnNumberOfMarkerInfo);
  // Unlike the column numbers around it this entry is text, and fromRow reads it with textOf; the
  // two sides must keep the same type.
  putText(row, TextKeys::columnNumberOfFragmentMZValues, description.columnNumberOfFragmentMZValues);
  putInteger(row, TextKeys::columnNumberOfMZValues, description.columnNumberOfMZValues);
  putInteger(row, TextKeys::columnOfRetentionTimeValues, description.columnOfRetentionTimeValues);
  return row;
}

// The reverse of toRow. A missing or unreadable entry leaves its field unset instead of failing,
// so a partly filled row is accepted. Each key needs the reader that matches the way toRow wrote
// it.
TextFileDescription TextFileRow::fromRow(const Value::Dictionary& row) {
  TextFileDescription description;
  if (std::optional<std::string> path = textOf(row, TextKeys::fileURL)) description.fileURL = std::filesystem::path(*path);
  description.fileName = textOf(row, TextKeys::fileName);
  description.numberOfColumns = integerOf(row, TextKeys::numberOfColumns);
  description.columnSeparationString = textOf(row, TextKeys::columnSeparationString);
  description.fileIsImportable = textOf(row, TextKeys::fileIsImportable);
  // Each element becomes 0 or 1, and one without an integer value becomes 0 instead of being
  // dropped, so positions still match the file's columns. The integers 2, 0, 1 are read as 1, 0,
  // 1.
  if (auto found = row.find(TextKeys::columnIsNumber); found != row.end() && found->second.arrayValue() != nullptr) {
    std::vector<int> numbers;
    for (const Value& value : *found->second.arrayValue()) numbers.push_back(value.integerValue().value_or(0) != 0 ? 1 : 0);
    description.columnIsNumber = std::move(numbers);
  }
  description.columnNumberOfChargeState = integerOf(row, TextKeys::columnNumberOfChargeState);
  description.columnNumberOfRetentionTime = integerOf(row, TextKeys::columnNumberOfRetentionTime);
  description.columnNumberOfSequence = integerOf(row, TextKeys::columnNumberOfSequence);
  description.columnNumberOfProteinName = integerOf(row, TextKeys::columnNumberOfProteinName);
  description.columnNumberOfProteinInfo = integerOf(row, TextKeys::columnNumberOfProteinInfo);
  description.columnNumberOfPeptideInfo = integerOf(row, TextKeys::columnNumberOfPeptideInfo);
  if (std::optional<std::int64_t> headerline = integerOf(row, TextKeys::headerline)) description.headerline = *headerline != 0;
  description.columnNumberOfMarkerMZValue = integerOf(row, TextKeys::columnNumberOfMarkerMZValue);
  description.columnNumberOfMarkerName = integerOf(row, TextKeys::columnNumberOfMarkerName);
  description.columnNumberOfMarkerInfo = integerOf(row, TextKeys::columnNumberOfMarkerInfo);
  description.columnNumberOfFragmentMZValues = textOf(row, TextKeys::columnNumberOfFragmentMZValues);
  description.columnNumberOfMZValues = integerOf(row, TextKeys::columnNumberOfMZValues);
  description.columnOfRetentionTimeValues = integerOf(row, TextKeys::columnOfRetentionTimeValues);
  return description;
}

// Trims blanks and tabs, drops one leading plus and then needs the whole rest to be a decimal
// integer: " +3 " gives 3. Only the form is checked here, so "0" and "-2" are returned as numbers;
// the range is left to namesNeededColumns.
std::optional<std::int64_t> TextFileRow::typedColumnNumber(std::string_view typed) {
  while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t')) typed.remove_prefix(1);
  while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.remove_suffix(1);
  // from_chars accepts a minus sign but no plus, so the plus has to go first.
  if (!typed.empty() && typed.front() == '+') typed.remove_prefix(1);
  std::int64_t number = 0;
  const char* end = typed.data() + typed.size();
  auto [stop, error] = std::from_chars(typed.data(), end, number);
  // from_chars stops without an error at the first character that is no digit: "3.5" yields 3 with
  // stop at the point, and only the comparison with end refuses it. A number too large for 64 bits
  // is refused through error.
  if (typed.empty() || error != std::errc() || stop != end) return std::nullopt;
  return number;
}

// With 5 columns, 1 to 5 pass while 0, 6 and a missing number fail. If the row has no column count
// only the lower bound is tested, and an empty list of needed keys gives true.
bool TextFileRow::namesNeededColumns(const Value::Dictionary& row, std::span<const std::string_view> neededKeys) {
  const std::optional<std::int64_t> columns = integerOf(row, TextKeys::numberOfColumns);
  for (std::string_view key : neededKeys) {
    const std::optional<std::int64_t> number = integerOf(row, key);
    if (!number || *number < 1 || (columns && *number > *columns)) return false;
  }
  return true;
}

// The number is stored even when it lies outside the file's columns; only the flag tells of it.
// The flag is decided by all the needed columns together, so correcting one cell gives "Yes" only
// if the others are in range too.
void TextFileRow::setColumnNumber(Value::Dictionary& row, std::string_view key, std::int64_t columnNumber,
                                  std::span<const std::string_view> neededKeys) {
  // Must come before the check below, which reads the new number back out of the row.
  row[std::string(key)] = Value(columnNumber);
  row[std::string(TextKeys::fileIsImportable)] =
      Value(namesNeededColumns(row, neededKeys) ? TextFileDescription::yes : TextFileDescription::no);
}

std::optional<std::int64_t> TextFileRow::integerOf(const Value::Dictionary& row, std::string_view key) {
  auto found = row.find(key);
  if (found == row.end()) return std::nullopt;
  return found->second.integerValue();
}

}  // namespace tessivane
