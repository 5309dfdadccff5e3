/*
 * Turns peptide fields into one tab-separated line and parses pasted text back into fields.
 * Reading checks the bytes, cuts the text into lines, cuts each line at tabs and converts the
 * pieces by position. The pieces are views into the caller's data until the sequence is copied
 * into a string, so that data must stay alive during the parse.
 */
#include "stored/pasteboard/PeptideText.h"

#include <charconv>
#include <string_view>

#include "foundations/NumberTexts.h"

namespace tessivane {

namespace {

// A field of blanks only gives an empty view; past that test the last non-blank is sure to exist.
std::string_view trimmed(std::string_view field) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const std::size_t first = field.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(blanks) - first + 1);
}

// The integer a field starts with, as a pasted charge state is read: 0 when it starts with none.
std::int32_t leadingInteger(std::string_view field) {
  // std::from_chars takes a minus but no plus sign, so one plus is dropped: "+2" gives 2, "3abc"
  // gives 3, and a number too large for 32 bits gives 0.
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() ? value : 0;
}

// Keeps empty parts so that later columns hold their position, and returns at least one part,
// which makes parts[0] valid in fieldsOfLine.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t start = 0;
  // Running one step past the last character emits a final line that has no line end.
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size() && text[at] != '\r' && text[at] != '\n') continue;
    if (at > start) found.push_back(text.substr(start, at - start));
    if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') ++at;
    start = at + 1;
  }
  return found;
}

PeptideTextFields fieldsOfLine(std::string_view line) {
  const std::vector<std::string_view> parts = split(line, '\t');
  PeptideTextFields fields;
  fields.sequence = std::string(trimmed(parts[0]));
  // A missing column leaves the charge state unset, while a present but empty one gives 0.
  if (parts.size() > 1) fields.chargeState = leadingInteger(trimmed(parts[1]));
  if (parts.size() > 2 && !trimmed(parts[2]).empty())
    fields.elutionTime = numberFromPlainText(trimmed(parts[2])).value_or(0.0);
  if (parts.size() > 3 && !trimmed(parts[3]).empty())
    fields.elutionTimeMeasured = numberFromPlainText(trimmed(parts[3])).value_or(0.0);
  return fields;
}

}  // namespace

// Absent fields keep their tabs: sequence "AK" with charge 2 and no times gives "AK", tab, "2",
// tab, tab, carriage return.
std::string PeptideText::line(const PeptideTextFields& fields) {
  std::string text = fields.sequence.value_or(std::string());
  text += '\t';
  if (fields.chargeState) text += std::to_string(*fields.chargeState);
  text += '\t';
  if (fields.elutionTime) text += plainNumberString(*fields.elutionTime);
  text += '\t';
  if (fields.elutionTimeMeasured) text += plainNumberString(*fields.elutionTimeMeasured);
  text += '\r';
  return text;
}

// One zero byte or byte above 0x7F rejects the whole text. Empty text is accepted and gives an
// empty vector, which callers can tell from a rejection.
std::optional<std::vector<PeptideTextFields>> PeptideText::peptidesOf(const Data& text) {
  for (std::uint8_t byte : text)
    if (byte > 0x7F || byte == 0) return std::nullopt;
  const std::string_view whole(reinterpret_cast<const char*>(text.data()), text.size());
  std::vector<PeptideTextFields> peptides;
  for (std::string_view line : lines(whole)) peptides.push_back(fieldsOfLine(line));
  return peptides;
}

}  // namespace tessivane
