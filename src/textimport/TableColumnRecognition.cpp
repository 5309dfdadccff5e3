// TableColumnRecognition - separator spread and column kinds of protein and marker tables.
#include "textimport/TableColumnRecognition.h"

#include <cmath>

#include "textimport/TextLineReader.h"
#include "textimport/TextTableText.h"

namespace tessivane {

// Draws a small sample of lines from a table text and derives two things: how evenly a separator
// divides the lines, and whether a column holds numbers or text. Reading starts at the reader's
// position, so sampleLinesAfterFirstLetter first places it behind the header; its split fields
// feed tableColumnKinds, whose kinds columnIsNumberFlags turns into integers. The fields are views
// into the text, which must outlive them.
std::vector<std::string_view> readTableLines(TextLineReader& reader, std::size_t maximum) {
  std::vector<std::string_view> lines;
  while (lines.size() < maximum) {
    std::optional<std::string_view> line = reader.readLine();
    if (!line) break;
    lines.push_back(*line);
  }
  return lines;
}

FieldCountSpread fieldCountSpread(std::span<const std::string_view> lines, std::string_view separator) {
  if (lines.empty()) return {};
  std::vector<double> counts;
  counts.reserve(lines.size());
  double sum = 0;
  for (std::string_view line : lines) {
    counts.push_back(static_cast<double>(splitTableFields(line, separator).size()));
    sum += counts.back();
  }
  const auto lineCount = static_cast<double>(lines.size());
  const double mean = sum / lineCount;
  double deviation = 0;
  for (double count : counts) deviation += std::fabs(count - mean);
  // The mean is at least 1, because splitTableFields answers at least one field per line, so the
  // division is defined. Counts of 3, 3 and 6 give mean 4, deviations 1 + 1 + 2 = 4 and a spread
  // of 4 / 3 / 4, about 0.33.
  return {mean, deviation / lineCount / mean};
}

TableSampleLines sampleLinesAfterFirstLetter(std::string_view text, std::string_view separator) {
  TextLineReader reader(text);
  TableSampleLines samples;
  if (!reader.moveToFirstLetter()) return samples;
  reader.skipRestOfLine();
  for (std::string_view line : readTableLines(reader)) samples.push_back(splitTableFields(line, separator));
  return samples;
}

std::vector<TableColumnKind> tableColumnKinds(const TableSampleLines& samples, std::size_t numberOfColumns) {
  std::vector<TableColumnKind> kinds(numberOfColumns, TableColumnKind::undecided);
  for (const std::vector<std::string_view>& fields : samples) {
    for (std::size_t column = 0; column < numberOfColumns && column < fields.size(); ++column) {
      // The exponent marks e and E are no value letters, so 1e5 makes a number column, while 12a
      // makes it text whatever later lines hold.
      if (holdsValueLetter(fields[column])) kinds[column] = TableColumnKind::text;
      else if (holdsDigit(fields[column]) && kinds[column] != TableColumnKind::text)
        kinds[column] = TableColumnKind::number;
    }
  }
  return kinds;
}

std::vector<int> columnIsNumberFlags(std::span<const TableColumnKind> kinds) {
  std::vector<int> flags;
  flags.reserve(kinds.size());
  for (TableColumnKind kind : kinds) flags.push_back(kind == TableColumnKind::number ? 1 : 0);
  return flags;
}

}  // namespace tessivane
