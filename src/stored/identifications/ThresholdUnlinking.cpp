/*
 * Finds the peptides whose score or expectation value misses a threshold and detaches them from
 * their fragment spectra and ion volumes. The caller drives the steps: the entered text becomes a
 * number, the number selects peptides, these are unlinked, and ion volume groups left empty are
 * deleted. The number of unlinked spectra and a count of the peptides still assigned then feed the
 * closing report. No state is kept between the calls.
 */
#include "stored/identifications/ThresholdUnlinking.h"

#include <charconv>
#include <cmath>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PeptideID.h"
#include "stored/identifications/ContainerIonVolumes.h"

namespace tessivane {
namespace {

// A missing value counts as 0: below a database threshold of 20 it is beyond, but at a
// significance level of 0.05 it is not. Narrowing to float matches the threshold's precision; as a
// double, a score of 0.1 would be less than the float 0.1 and wrongly count as below it.
float comparedValue(const PeptideID& peptide, ThresholdType type) {
  const std::optional<double> value = type == ThresholdType::databaseThreshold ? peptide.score() : peptide.expectationValue();
  return static_cast<float>(value.value_or(0.0));
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<ThresholdType> thresholdTypeNamed(std::string_view name) {
  if (name == "databaseThreshold") return ThresholdType::databaseThreshold;
  if (name == "significanceLevel") return ThresholdType::significanceLevel;
  return std::nullopt;
}

// The whole trimmed text must be one finite number that is not negative. " 0.05 " and "1e-3" are
// accepted; "0,05" is refused because parsing stops at the comma. The check for finiteness is
// needed since from_chars also reads "inf" and "nan".
std::optional<float> thresholdFromText(std::string_view text) {
  const std::string_view number = trimmed(text);
  if (number.empty()) return std::nullopt;
  double value = 0.0;
  const char* end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value) || value < 0.0) return std::nullopt;
  return static_cast<float>(value);
}

// Both comparisons are strict, so a value equal to the threshold stays linked.
bool isBeyondThreshold(float value, float threshold, ThresholdType type) {
  return type == ThresholdType::databaseThreshold ? value < threshold : value > threshold;
}

std::vector<PeptideID*> peptidesBeyondThreshold(std::span<PeptideID* const> peptides, float threshold, ThresholdType type) {
  std::vector<PeptideID*> beyond;
  for (PeptideID* peptide : peptides)
    if (peptide != nullptr && isBeyondThreshold(comparedValue(*peptide, type), threshold, type)) beyond.push_back(peptide);
  return beyond;
}

// Returns the number of distinct spectra, not of peptides: two peptides sharing one spectrum give
// 1. The spectra are noted before the correlation is cleared. Groups may end up empty here and are
// left for deleteEmptiedIonVolumeGroups.
std::size_t unlinkPeptidesFromFragmentSpectra(std::span<PeptideID* const> peptides,
                                              const std::vector<IonVolumeGroup*>& ionVolumeGroups) {
  std::set<const FragmentSpectrum*> unlinked;
  for (PeptideID* peptide : peptides) {
    if (peptide == nullptr) continue;
    for (const FragmentSpectrum* spectrum : peptide->fragmentSpectrum()) unlinked.insert(spectrum);
    clearCorrelationOfPeptide(*peptide);
    const IonVolumeObjectKey key(peptide->objectID());
    for (IonVolumeGroup* group : ionVolumeGroups) group->removeIonVolumeFor(key);
  }
  return unlinked.size();
}

void deleteEmptiedIonVolumeGroups(ManagedObjectContext& context, const std::vector<IonVolumeGroup*>& ionVolumeGroups) {
  std::vector<IonVolumeGroup*> emptied;
  for (IonVolumeGroup* group : ionVolumeGroups)
    if (group->ionVolumeSet().empty()) emptied.push_back(group);
  deleteIonVolumeGroups(context, emptied);
  ignoreResult(context.processPendingChanges(), "the deletions' rules run again when the context is saved");
}

// Counts peptides, so several that share a spectrum each add one.
std::int64_t peptidesAssignedToFragmentSpectra(std::span<PeptideID* const> peptides) {
  std::int64_t assigned = 0;
  for (const PeptideID* peptide : peptides)
    if (peptide != nullptr && !peptide->fragmentSpectrum().empty()) ++assigned;
  return assigned;
}

bool thresholdUnlinkingShowsProgress(std::size_t peptidesToUnlink) {
  return peptidesToUnlink >= thresholdUnlinkingProgressCount;
}

// The first text is the headline, the second the remaining count. Zero, one and several spectra
// are worded apart, for example "1 fragment spectrum unlinked." and "3 fragment spectra unlinked."
ThresholdUnlinkingReport thresholdUnlinkingReport(std::size_t unlinkedSpectra, std::int64_t stillAssigned) {
  if (unlinkedSpectra == 0)
    return {"No fragment spectrum found to unlink.", fmt::format("{} peptides are assigned to fragment spectra.", stillAssigned)};
  std::string message = unlinkedSpectra == 1 ? fmt::format("{} fragment spectrum unlinked.", unlinkedSpectra)
                                             : fmt::format("{} fragment spectra unlinked.", unlinkedSpectra);
  return {std::move(message), fmt::format("{} peptides remained assigned to fragment spectra.", stillAssigned)};
}

}  // namespace tessivane
