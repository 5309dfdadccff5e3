// ProteinQuantityDerivations - protein quantities from peptide quantities.
#include "stored/identifications/ProteinQuantityDerivations.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace tessivane {
namespace {

// Derives one protein quantity from a list of peptide contributions by one of four rules: sum by
// mass, top three average, median or plain average. Contributions that are not measurements are
// skipped by all of them. The sum and both averages round each value to float before adding it,
// while the median works on the full doubles. Without measurements the plain average returns no
// value and the others return 0.
double asStoredFloat(double value) {
  return static_cast<double>(static_cast<float>(value));
}

std::vector<double> measurementsOfPeptides(const std::vector<PeptideContribution>& peptides) {
  std::vector<double> values;
  values.reserve(peptides.size());
  for (const PeptideContribution& peptide : peptides)
    if (peptide.isMeasurement()) values.push_back(peptide.normalizedValue);
  return values;
}

}  // namespace

double sumOfPeptideQuantitiesNormalizedToMass(const std::vector<PeptideContribution>& peptides,
                                              std::optional<double> massInKDa, bool collapseSequences) {
  // Written as a negated comparison so that a mass that is not a number is refused along with zero
  // and negative ones.
  if (!massInKDa || !(*massInKDa > 0)) return 0.0;
  double sum = 0.0;
  if (!collapseSequences) {
    for (const PeptideContribution& peptide : peptides)
      if (peptide.isMeasurement()) sum += asStoredFloat(peptide.normalizedValue);
    return sum / *massInKDa;
  }
  // A single measurement (a protein of one peptide, the common case) needs no table of sequences.
  const PeptideContribution* measured = nullptr;
  std::size_t measurements = 0;
  for (const PeptideContribution& peptide : peptides)
    if (peptide.isMeasurement()) {
      measured = &peptide;
      ++measurements;
    }
  if (measurements <= 1) {
    if (measured != nullptr) sum += asStoredFloat(measured->normalizedValue);
    return sum / *massInKDa;
  }
  std::unordered_map<std::string, double> largestOfSequence;
  largestOfSequence.reserve(peptides.size());
  for (const PeptideContribution& peptide : peptides) {
    if (!peptide.isMeasurement()) continue;
    const double value = asStoredFloat(peptide.normalizedValue);
    // Keeps the largest value of each sequence. AAK with 3 and 5 and CCK with 2 sum to 5 + 2 = 7,
    // and a mass of 2 makes that 3.5.
    auto [slot, isNew] = largestOfSequence.try_emplace(peptide.sequence, value);
    if (!isNew && value > slot->second) slot->second = value;
  }
  for (const auto& [sequence, value] : largestOfSequence) sum += value;
  return sum / *massInKDa;
}

float averageOfTopThreePeptides(const std::vector<PeptideContribution>& peptides) {
  std::vector<const PeptideContribution*> ranked;
  ranked.reserve(peptides.size());
  for (const PeptideContribution& peptide : peptides)
    if (peptide.isMeasurement()) ranked.push_back(&peptide);
  std::ranges::stable_sort(ranked, [](const PeptideContribution* a, const PeptideContribution* b) {
    return a->normalizedValue > b->normalizedValue;
  });
  std::unordered_set<std::string> chosenSequences;
  double sum = 0.0;
  int chosen = 0;
  for (const PeptideContribution* peptide : ranked) {
    if (chosen == 3) break;
    // The list runs from large to small, so the first entry of a sequence is its largest and later
    // ones are skipped without using up a place. AAK 9, AAK 8, CCK 6, DDK 3 and EEK 1 give (9 + 6
    // + 3) / 3 = 6.
    if (!chosenSequences.insert(peptide->sequence).second) continue;
    sum += asStoredFloat(peptide->normalizedValue);
    ++chosen;
  }
  // Divides by the number found, not by three: two sequences with 9 and 6 give 7.5.
  return chosen == 0 ? 0.0f : static_cast<float>(sum / chosen);
}

double medianOfPeptideQuantities(const std::vector<PeptideContribution>& peptides) {
  std::vector<double> values = measurementsOfPeptides(peptides);
  if (values.empty()) return 0.0;
  std::ranges::sort(values);
  // Index of the middle value for an odd count, and of the upper of the two middle ones for an
  // even count. 1, 3, 8 gives 3; 1, 3, 8, 10 gives (3 + 8) / 2 = 5.5.
  const std::size_t half = values.size() / 2;
  if (values.size() % 2 == 1) return values[half];
  return (values[half - 1] + values[half]) / 2.0;
}

std::optional<float> averageOfPeptideQuantities(const std::vector<PeptideContribution>& peptides) {
  double sum = 0.0;
  std::size_t count = 0;
  for (const PeptideContribution& peptide : peptides) {
    if (!peptide.isMeasurement()) continue;
    sum += asStoredFloat(peptide.normalizedValue);
    ++count;
  }
  // Prevents a division by zero and keeps "nothing measured" apart from an average of 0.
  if (count == 0) return std::nullopt;
  return static_cast<float>(sum / static_cast<double>(count));
}

}  // namespace tessivane
