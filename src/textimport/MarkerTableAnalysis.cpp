// MarkerTableAnalysis - separator, column kinds and column roles of a molecular marker table.
#include "textimport/MarkerTableAnalysis.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "textimport/TableColumnRecognition.h"
#include "textimport/TextLineReader.h"
#include "textimport/TextTableText.h"

namespace tessivane {
namespace {

// On equal spreads the candidate of the larger mean wins, of equal means the earlier one.
constexpr std::array<std::string_view, 3> markerSeparatorCandidates = {";", ",", "\t"};

// Gives out roles from left to right: the first number column is the marker's m/z value and later
// ones are fragments, the first two other columns are name and info, and further ones get no role.
// Text, number, text, number, number gives name 1, m/z 2, info 3 and fragments "4, 5".
void describeMarkerColumnRoles(const std::vector<TableColumnKind>& kinds, TextFileDescription& description) {
  std::string fragments;
  std::size_t textColumns = 0;
  for (std::size_t column = 0; column < kinds.size(); ++column) {
    const auto number = static_cast<std::int64_t>(column) + 1;
    if (kinds[column] == TableColumnKind::number) {
      // An m/z column that description already holds is kept, and every number column then counts
      // as a fragment.
      if (!description.columnNumberOfMarkerMZValue) description.columnNumberOfMarkerMZValue = number;
      else fragments += std::to_string(number) + ", ";
      continue;
    }
    if (textColumns == 0) description.columnNumberOfMarkerName = number;
    else if (textColumns == 1) description.columnNumberOfMarkerInfo = number;
    ++textColumns;
  }
  // Cuts the last ", ". One entry has at least three characters, as in "4, ", so the test only
  // spares the empty list.
  if (fragments.size() >= 3) fragments.resize(fragments.size() - 2);
  description.columnNumberOfFragmentMZValues = std::move(fragments);
}

}  // namespace

// No value means that the file could not be reached or is not regular; a file that was read but
// does not suit gets a description marked as not importable.
std::optional<TextFileDescription> MarkerTableAnalysis::analyzeFile(const std::filesystem::path& url) {
  if (!isReachableRegularFile(url)) return std::nullopt;
  return describeTextTableFile(url, &describeText);
}

void MarkerTableAnalysis::describeText(std::string_view text, TextFileDescription& description) {
  TextLineReader reader(text);
  if (!reader.moveToFirstNumberStart()) {
    description.setImportable(false);
    return;
  }
  // Counting starts on the line after the one that holds the first number (a header, or the
  // first data line).
  reader.skipRestOfLine();
  const std::vector<std::string_view> lines = readTableLines(reader);
  // Reached when no lines are left to count after the one with the first number.
  if (lines.empty()) {
    description.numberOfColumns = 0;
    description.columnSeparationString = ";";
    description.setImportable(false);
    return;
  }
  std::string_view separator = markerSeparatorCandidates.front();
  FieldCountSpread chosen = fieldCountSpread(lines, separator);
  for (std::string_view candidate : std::span(markerSeparatorCandidates).subspan(1)) {
    const FieldCountSpread spread = fieldCountSpread(lines, candidate);
    // The mean decides between candidates that split equally evenly: one field on every line loses
    // to four on every line.
    if (spread.spread < chosen.spread || (spread.spread == chosen.spread && spread.mean > chosen.mean)) {
      separator = candidate;
      chosen = spread;
    }
  }
  // Rounds to the nearest whole number, so a mean of 3.5 gives 4 columns.
  const std::int64_t numberOfColumns = std::lround(chosen.mean);
  description.numberOfColumns = numberOfColumns;
  description.columnSeparationString = std::string(separator);
  if (numberOfColumns < 1) {
    description.setImportable(false);
    return;
  }
  // Samples are taken from the whole text again, since reader has already moved past its start.
  const TableSampleLines samples = sampleLinesAfterFirstLetter(text, separator);
  const std::vector<TableColumnKind> kinds = tableColumnKinds(samples, static_cast<std::size_t>(numberOfColumns));
  description.columnIsNumber = columnIsNumberFlags(kinds);
  describeMarkerColumnRoles(kinds, description);
  // Without a number column the table is not importable, though the roles found so far stay in
  // description.
  description.setImportable(description.columnNumberOfMarkerMZValue.has_value());
}

}  // namespace tessivane
