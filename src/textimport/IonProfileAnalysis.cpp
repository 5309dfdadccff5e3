// IonProfileAnalysis - number of columns, separator, m/z and retention time columns of an ion
// profile table.
#include "textimport/IonProfileAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/NumberParsing.h"
#include "textimport/TableColumnRecognition.h"
#include "textimport/TextLineReader.h"
#include "textimport/TextTableText.h"

namespace tessivane {
namespace {

// On equal counts the earlier candidate stays.
constexpr std::array<std::string_view, 3> ionProfileSeparatorCandidates = {"\t", ";", ","};
constexpr float largestRetentionTime = 200.0f;

bool isIonProfileSeparator(char c) { return isTableWhiteSpace(c) || c == ';' || c == ','; }

std::size_t skipIonProfileLetters(std::string_view line, std::size_t at) {
  while (at < line.size() && isTableLetter(line[at])) ++at;
  return at;
}

std::size_t firstNumberStartIn(std::string_view line, std::size_t from) {
  while (from < line.size() && !isNumberStart(line[from])) ++from;
  return from;
}

// The number of fields of a line from its first number start; each run of separators after a field
// is appended to separators.
std::size_t countIonProfileFields(std::string_view line, std::string& separators) {
  std::size_t fields = 0;
  std::size_t at = firstNumberStartIn(line, 0);
  while (at < line.size()) {
    const std::size_t stepStart = at;
    at = skipIonProfileLetters(line, at);
    const std::size_t fieldStart = at;
    while (at < line.size() && !isIonProfileSeparator(line[at])) ++at;
    if (at > fieldStart) ++fields;
    at = skipIonProfileLetters(line, at);
    const std::size_t separatorStart = at;
    while (at < line.size() && isIonProfileSeparator(line[at])) ++at;
    separators.append(line.substr(separatorStart, at - separatorStart));
    if (at == stepStart) break;
  }
  return fields;
}

std::string_view mostFrequentSeparator(std::string_view separators) {
  std::string_view chosen = ";";
  std::size_t chosenCount = 0;
  for (std::string_view candidate : ionProfileSeparatorCandidates) {
    const auto count = static_cast<std::size_t>(std::ranges::count(separators, candidate.front()));
    if (count > chosenCount) {
      chosen = candidate;
      chosenCount = count;
    }
  }
  return chosen;
}

// Reads the numbers of a line, from its first number start, into row: each the longest number
// there, the next one from the next number start. Stops when row is full, when no number can be
// read, when nothing lies between a number and the next number start, or at the end of the line.
void readIonProfileRow(std::string_view line, std::vector<float>& row) {
  std::size_t at = firstNumberStartIn(line, 0);
  for (float& cell : row) {
    if (at >= line.size()) return;
    std::optional<ScannedDouble> number = scanDouble(line.substr(at));
    if (!number) return;
    cell = static_cast<float>(number->value);
    const std::size_t afterNumber = at + number->end;
    at = firstNumberStartIn(line, afterNumber);
    if (at == afterNumber) return;
  }
}

// Up to tableAnalysisLineCount lines, each from a number start; the lines between that hold no
// number start are passed over.
template <typename LineVisitor>
void visitIonProfileLines(std::string_view text, LineVisitor&& visit) {
  TextLineReader reader(text);
  reader.moveToFirstNumberStart();
  for (std::size_t read = 0; read < tableAnalysisLineCount; ++read) {
    std::optional<std::string_view> line = reader.readLine();
    if (!line) return;
    visit(*line);
    reader.moveToFirstNumberStart();
  }
}

}  // namespace

TextFileDescription IonProfileAnalysis::analyzeFile(const std::filesystem::path& url) {
  if (!isReachableRegularFile(url)) return TextFileDescription{};
  return describeTextTableFile(url, &describeText);
}

void IonProfileAnalysis::describeText(std::string_view text, TextFileDescription& description) {
  if (TextLineReader start(text); !start.moveToFirstNumberStart()) {
    description.setImportable(false);
    return;
  }
  std::string separators;
  std::size_t numberOfColumns = 0;
  visitIonProfileLines(text, [&](std::string_view line) {
    numberOfColumns = std::max(numberOfColumns, countIonProfileFields(line, separators));
  });
  description.numberOfColumns = static_cast<std::int64_t>(numberOfColumns);
  if (!separators.empty()) description.columnSeparationString = std::string(mostFrequentSeparator(separators));
  if (numberOfColumns < 2) {
    description.setImportable(false);
    return;
  }

  std::vector<std::vector<float>> rows(tableAnalysisLineCount, std::vector<float>(numberOfColumns, 0.0f));
  std::size_t rowIndex = 0;
  visitIonProfileLines(text, [&](std::string_view line) { readIonProfileRow(line, rows[rowIndex++]); });

  auto columnHolds = [&](std::size_t column, auto&& predicate) {
    return std::ranges::any_of(rows, [&](const std::vector<float>& row) { return predicate(row[column]); });
  };
  std::size_t mzColumn = 0;
  for (std::size_t column = 0; column < numberOfColumns; ++column) {
    if (columnHolds(column, [](float value) { return value != std::trunc(value); })) {
      mzColumn = column;
      break;
    }
  }
  std::size_t timeColumn = 1;
  for (std::size_t column = 0; column < numberOfColumns; ++column) {
    if (column == mzColumn) continue;
    if (!columnHolds(column, [](float value) { return value > largestRetentionTime; })) {
      timeColumn = column;
      break;
    }
  }
  description.columnNumberOfMZValues = static_cast<std::int64_t>(mzColumn) + 1;
  description.columnOfRetentionTimeValues = static_cast<std::int64_t>(timeColumn) + 1;
  description.setImportable(true);
}

}  // namespace tessivane
