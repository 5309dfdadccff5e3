// ProteinTableAnalysis - separator, column kinds and column roles of a protein table.
#include "textimport/ProteinTableAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "textimport/TableColumnRecognition.h"
#include "textimport/TextLineReader.h"
#include "textimport/TextTableText.h"

namespace tessivane {
namespace {

// Later candidates win ties of the spread.
constexpr std::array<std::string_view, 4> proteinSeparatorCandidates = {" ", ";", ",", "\t"};
// The one-letter codes of the 20 standard amino acids, in upper case only. Lower case letters and
// B, J, O, U, X and Z count against a sequence.
constexpr std::string_view aminoAcidLetters = "ACDEFGHIKLMNPQRSTVWY";
// Far above any real score, which is a mean of shares between 0 and 1, so a column with this score
// loses to every scored text column.
constexpr double notASequenceScore = 10000.0;

// Descriptions count columns from 1, the vectors here from 0.
std::int64_t columnNumber(std::size_t index) { return static_cast<std::int64_t>(index) + 1; }

// A positive whole number: its integer value is above 0 and equals its decimal value.
bool isPositiveWholeNumberField(std::string_view field) {
  const std::int32_t integer = fieldIntegerValue(field);
  // A field such as "2.5" fails, since no integer equals its decimal value.
  return integer > 0 && static_cast<double>(integer) == static_cast<double>(fieldFloatValue(field));
}

// Takes the number column with the most positive whole numbers in the samples as charge state, and
// the next number column to its right as retention time.
void describeChargeStateAndRetentionTime(const TableSampleLines& samples, const std::vector<TableColumnKind>& kinds,
                                         TextFileDescription& description) {
  if (std::ranges::find(kinds, TableColumnKind::number) == kinds.end()) return;
  std::size_t taken = 0;
  std::size_t takenCount = 0;
  for (std::size_t column = 0; column < kinds.size(); ++column) {
    if (kinds[column] != TableColumnKind::number) continue;
    std::size_t count = 0;
    for (const std::vector<std::string_view>& fields : samples)
      if (column < fields.size() && isPositiveWholeNumberField(fields[column])) ++count;
    // Only a higher count replaces the column, so the leftmost wins a tie. If the number columns
    // 1, 2 and 4 count 3, 5 and 5, index 2 is taken: the charge state becomes column number 3 and
    // the retention time column number 5.
    if (count > takenCount) {
      taken = column;
      takenCount = count;
    }
  }
  if (takenCount > 0) description.columnNumberOfChargeState = columnNumber(taken);
  for (std::size_t column = taken + 1; column < kinds.size(); ++column) {
    if (kinds[column] != TableColumnKind::number) continue;
    description.columnNumberOfRetentionTime = columnNumber(column);
    break;
  }
}

// The share of a field's characters that are no amino acid letters (a character beyond ASCII counts
// once, whatever its length in bytes).
double nonAminoAcidShare(std::string_view field) {
  std::size_t characters = 0;
  std::size_t others = 0;
  for (char c : field) {
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;  // a continuation byte
    ++characters;
    if (aminoAcidLetters.find(c) == std::string_view::npos) ++others;
  }
  // The test for 0 characters avoids a division by zero.
  return characters == 0 ? 0.0 : static_cast<double>(others) / static_cast<double>(characters);
}

// The mean share of foreign characters over the sample lines that fill the column; lower means
// more like a sequence.
double sequenceScore(const TableSampleLines& samples, std::size_t column) {
  double sum = 0;
  std::size_t lines = 0;
  for (const std::vector<std::string_view>& fields : samples) {
    // Empty fields are left out because their share of 0 would make a sparsely filled column look
    // like a perfect sequence.
    if (column >= fields.size() || fields[column].empty()) continue;
    sum += nonAminoAcidShare(fields[column]);
    ++lines;
  }
  return lines == 0 ? notASequenceScore : sum / static_cast<double>(lines);
}

// Returns the text column with the lowest score. It names a column in every case: if all are
// numbers, they tie and the last one is returned.
std::size_t sequenceColumn(const TableSampleLines& samples, const std::vector<TableColumnKind>& kinds) {
  std::size_t lowest = 0;
  double lowestScore = 0;
  for (std::size_t column = 0; column < kinds.size(); ++column) {
    const double score =
        kinds[column] == TableColumnKind::number ? notASequenceScore : sequenceScore(samples, column);
    // Column 0 sets the first score to beat. Equal scores move the choice to the right: 0.8, 0.1,
    // 0.1 gives index 2.
    if (column == 0 || score <= lowestScore) {
      lowest = column;
      lowestScore = score;
    }
  }
  return lowest;
}

// Hands out the roles in the order of the array to the columns from left to right that are neither
// numbers nor the sequence. For text, number, sequence, text the protein name is column 1, the
// protein info column 4, and the peptide info is not set.
void describeNamesAndInfos(const std::vector<TableColumnKind>& kinds, std::size_t sequence,
                           TextFileDescription& description) {
  std::array<std::optional<std::int64_t>*, 3> roles = {&description.columnNumberOfProteinName,
                                                       &description.columnNumberOfProteinInfo,
                                                       &description.columnNumberOfPeptideInfo};
  std::size_t nextRole = 0;
  for (std::size_t column = 0; column < kinds.size() && nextRole < roles.size(); ++column) {
    if (kinds[column] == TableColumnKind::number || column == sequence) continue;
    *roles[nextRole++] = columnNumber(column);
  }
}

}  // namespace

std::optional<TextFileDescription> ProteinTableAnalysis::analyzeFile(const std::filesystem::path& url) {
  if (!isReachableRegularFile(url)) return std::nullopt;
  return describeTextTableFile(url, &describeText);
}

void ProteinTableAnalysis::describeText(std::string_view text, TextFileDescription& description) {
  TextLineReader reader(text);
  const std::vector<std::string_view> lines = readTableLines(reader);
  std::optional<std::string_view> separator;
  FieldCountSpread chosen;
  for (std::string_view candidate : proteinSeparatorCandidates) {
    const FieldCountSpread spread = fieldCountSpread(lines, candidate);
    // A mean of 1 or less means that the candidate does not split the lines. It must be dropped
    // here, because its perfectly even field counts would otherwise win.
    if (spread.mean <= 1.0) continue;
    if (!separator || spread.spread <= chosen.spread) {
      separator = candidate;
      chosen = spread;
    }
  }
  if (!separator) {
    description.numberOfColumns = 0;
    description.columnSeparationString = "\t";
    return;
  }
  // Rounded up so that columns filled in only some lines are included: a mean of 4.2 gives 5. As
  // the mean is above 1, there are at least 2 columns.
  const auto numberOfColumns = static_cast<std::size_t>(std::ceil(chosen.mean));
  description.numberOfColumns = static_cast<std::int64_t>(numberOfColumns);
  description.columnSeparationString = std::string(*separator);

  // The order of the steps matters from here on: the kinds need the samples, the roles need the
  // kinds, and the names need the sequence column so as to leave it out.
  const TableSampleLines samples = sampleLinesAfterFirstLetter(text, *separator);
  const std::vector<TableColumnKind> kinds = tableColumnKinds(samples, numberOfColumns);
  description.columnIsNumber = columnIsNumberFlags(kinds);
  describeChargeStateAndRetentionTime(samples, kinds, description);
  const std::size_t sequence = sequenceColumn(samples, kinds);
  description.columnNumberOfSequence = columnNumber(sequence);
  describeNamesAndInfos(kinds, sequence, description);
  description.setImportable(true);
}

}  // namespace tessivane
