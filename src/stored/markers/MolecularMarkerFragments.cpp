// MolecularMarker - its copy, times, fragment-derived values and detection per chromatogram.
#include <algorithm>

#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {

// The fragment group is copied along with the marker, whereas the copy is given the very same
// fragment spectrum as the original.
Expected<MolecularMarker*> MolecularMarker::objectStoreCopy() {
  Expected<MolecularMarker*> copy = attributesCopyOf(*this);
  if (!copy) return unexpected(copy.error());
  if (MarkerFragmentGroup* fragments = markerFragmentGroup()) {
    Expected<MarkerFragmentGroup*> copiedFragments = fragments->objectStoreCopy();
    if (!copiedFragments) {
      // Without its fragments the copy would be incomplete, so it is discarded before the error is
      // returned.
      discardUnsavedCopy(**copy);
      return unexpected(copiedFragments.error());
    }
    (*copiedFragments)->setName(fragments->name());
    (*copy)->setMarkerFragmentGroup(*copiedFragments);
  }
  (*copy)->setFragmentSpectrum(fragmentSpectrum());
  return *copy;
}

// A measured time above 0 takes precedence over the elution time: 12.5 measured and 11.0 given
// yield 12.5. With neither, the result is 0.
double MolecularMarker::retentionTime() const {
  const double measured = elutionTimeMeasured().value_or(0.0);
  return measured > 0 ? measured : elutionTime().value_or(0.0);
}

// The first time set fills the elution time, and later ones go to the measured time, so the
// original value is kept. After setting 11.0 and then 12.5, retentionTime() gives 12.5.
void MolecularMarker::setRetentionTime(double time) {
  if (elutionTime().value_or(0.0) == 0) setElutionTime(time);
  else setElutionTimeMeasured(time);
}

// Fragments

std::vector<double> MolecularMarker::fragmentIonMZValues() const {
  MarkerFragmentGroup* group = markerFragmentGroup();
  return group != nullptr ? group->markerFragmentsMZValues() : std::vector<double>{};
}

std::int64_t MolecularMarker::numberOfFragmentIons() const {
  MarkerFragmentGroup* group = markerFragmentGroup();
  return group != nullptr ? group->numberOfFragments() : 0;
}

MarkerFragmentSet MolecularMarker::sortedMarkerFragments() const {
  MarkerFragmentGroup* group = markerFragmentGroup();
  if (group == nullptr) return {};
  // Sorts a list local to this call, so the order within the group does not change.
  MarkerFragmentSet sorted = group->fragmentList();
  std::ranges::sort(sorted, [](const auto& a, const auto& b) {
    if (a->mzValue() != b->mzValue()) return a->mzValue() < b->mzValue();
    // Fragments of equal m/z are ordered by their ID, which gives the same sequence on each call.
    return a->id().string() < b->id().string();
  });
  return sorted;
}

std::int64_t MolecularMarker::numberOfFragmentCorrelationTimes() const {
  MarkerFragmentGroup* group = markerFragmentGroup();
  return group != nullptr ? group->numberOfFragmentCorrelationTimes() : 0;
}

// Adds up the caches of all fragments, so a fragment with several caches counts several times.
std::int64_t MolecularMarker::numberOfFragmentAssociatedDataCaches() const {
  MarkerFragmentGroup* group = markerFragmentGroup();
  if (group == nullptr) return 0;
  std::int64_t count = 0;
  for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList()) count += fragment->numberOfDataCaches();
  return count;
}

// Detection

std::int64_t MolecularMarker::numberOfCorrelatedFragmentsIn(const Chromatogram* chromatogram) const {
  MarkerFragmentGroup* group = markerFragmentGroup();
  if (chromatogram == nullptr || group == nullptr) return 0;
  return std::ranges::count_if(group->fragmentList(),
                               [&](const auto& fragment) { return fragment->isCorrelatedWithMarkerIn(chromatogram); });
}

// The share of the marker's fragments that correlate with it, in percent: 3 of 4 give 75. A marker
// without fragments scores 0, which also avoids dividing by zero.
double MolecularMarker::detectionScoreInChromatogram(const Chromatogram* chromatogram) const {
  const std::int64_t fragments = numberOfFragmentIons();
  if (chromatogram == nullptr || fragments == 0) return 0;
  return static_cast<double>(numberOfCorrelatedFragmentsIn(chromatogram)) / static_cast<double>(fragments) * 100.0;
}

// Turns the score into the numbers that MarkerSet counts and names: 3 for no correlated fragment,
// 0 when all correlate. In between, the absolute number decides and not the percentage: 3 of 10
// give 1, but 2 of 3 give 2.
int MolecularMarker::detectionTypeInChromatogram(const Chromatogram* chromatogram) const {
  const double score = detectionScoreInChromatogram(chromatogram);
  if (score == 0) return 3;
  if (score >= 100.0) return 0;
  return numberOfCorrelatedFragmentsIn(chromatogram) > 2 ? 1 : 2;
}

}  // namespace tessivane
