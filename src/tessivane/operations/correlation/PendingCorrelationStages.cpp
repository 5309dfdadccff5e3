// PendingCorrelationStages - the correlation's steps while not all are built.
#include "tessivane/operations/correlation/PendingCorrelationStages.h"

#include <utility>

#include "tessivane/operations/correlation/TimePointCandidateSelection.h"

namespace tessivane {

// Presents separate stage objects as one set of correlation steps. The axis, characterisation,
// correlation and quality steps are forwarded to members with their arguments unchanged, and the
// candidate selection goes to a free function. The results link the steps: window correlations
// lead to candidates, and candidates to checked time points.
PendingCorrelationStages::PendingCorrelationStages(std::shared_ptr<RandomIndexPicker> picker)
    : axis_(std::move(picker)) {}

Expected<void> PendingCorrelationStages::determineChromatogramAxis(FraChroCorrelationOperation& operation,
                                                                   const ManagedObjectID& chromatogramID) {
  // This is the one step that returns an Expected, so an axis failure reaches the caller as an
  // error.
  return axis_.determineChromatogramAxis(operation, chromatogramID);
}

void PendingCorrelationStages::characteriseFragments(FraChroCorrelationOperation& operation,
                                                     const ManagedObjectID& fragmentGroupID,
                                                     const ManagedObjectID& chromatogramID) {
  // Nothing is returned here, so what this step produces has to reach the later ones by way of the
  // operation or the store.
  characterisation_.characteriseFragments(operation, fragmentGroupID, chromatogramID);
}

std::vector<FragmentWindowCorrelation> PendingCorrelationStages::correlateFragmentChromatograms(
    FraChroCorrelationOperation& operation, const ManagedObjectID& fragmentGroupID, const ManagedObjectID& chromatogramID) {
  return correlation_.correlateFragmentChromatograms(operation, fragmentGroupID, chromatogramID);
}

std::vector<CorrelationTimePointCandidate> PendingCorrelationStages::selectTimePointCandidates(
    const std::vector<FragmentWindowCorrelation>& correlations) {
  // The qualification is needed: the plain name would find this member first, and the call would
  // recurse without end.
  return tessivane::selectTimePointCandidates(correlations);
}

std::vector<CorrelationTimePoint> PendingCorrelationStages::checkCorrelationQuality(
    FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePointCandidate>& candidates,
    const ManagedObjectID& fragmentGroupID, const ManagedObjectID& chromatogramID) {
  return quality_.checkCorrelationQuality(operation, candidates, fragmentGroupID, chromatogramID);
}

void PendingCorrelationStages::scoreIntactIons(FraChroCorrelationOperation&, const std::vector<CorrelationTimePoint>&,
                                               const ManagedObjectID&) {}

}  // namespace tessivane
