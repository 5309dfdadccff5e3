// StandardCorrelationStages - the correlation's steps as a run takes them.
#include "operations/correlation/StandardCorrelationStages.h"

#include <utility>

#include "operations/correlation/TimePointCandidateSelection.h"

namespace tessivane {

// The picker goes to the axis stage alone; the other stages are default-constructed and get no
// random source from here.
StandardCorrelationStages::StandardCorrelationStages(std::shared_ptr<RandomIndexPicker> picker)
    : axis_(std::move(picker)) {}

Expected<void> StandardCorrelationStages::determineChromatogramAxis(FraChroCorrelationOperation& operation,
                                                                   const ManagedObjectID& chromatogramID) {
  return axis_.determineChromatogramAxis(operation, chromatogramID);
}

void StandardCorrelationStages::characteriseFragments(FraChroCorrelationOperation& operation,
                                                     const ManagedObjectID& fragmentGroupID,
                                                     const ManagedObjectID& chromatogramID) {
  // Both IDs have the same type, so swapping them would still compile; the fragment group goes
  // before the chromatogram wherever a stage takes both.
  characterisation_.characteriseFragments(operation, fragmentGroupID, chromatogramID);
}

// The returned windows have the type that selectTimePointCandidates takes; its candidates fit
// checkCorrelationQuality in the same way, and the time points from there fit scoreIntactIons.
std::vector<FragmentWindowCorrelation> StandardCorrelationStages::correlateFragmentChromatograms(
    FraChroCorrelationOperation& operation, const ManagedObjectID& fragmentGroupID, const ManagedObjectID& chromatogramID) {
  return correlation_.correlateFragmentChromatograms(operation, fragmentGroupID, chromatogramID);
}

std::vector<CorrelationTimePointCandidate> StandardCorrelationStages::selectTimePointCandidates(
    const std::vector<FragmentWindowCorrelation>& correlations) {
  // The namespace qualifier is needed: without it the name would find this member, which would
  // call itself without end. The free function takes its vector by value, so its sorting works on
  // a copy and leaves the caller's correlations in their order.
  return tessivane::selectTimePointCandidates(correlations);
}

std::vector<CorrelationTimePoint> StandardCorrelationStages::checkCorrelationQuality(
    FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePointCandidate>& candidates,
    const ManagedObjectID& fragmentGroupID, const ManagedObjectID& chromatogramID) {
  return quality_.checkCorrelationQuality(operation, candidates, fragmentGroupID, chromatogramID);
}

void StandardCorrelationStages::scoreIntactIons(FraChroCorrelationOperation& operation,
                                                const std::vector<CorrelationTimePoint>& timePoints,
                                                const ManagedObjectID& chromatogramID) {
  scoring_.scoreIntactIons(operation, timePoints, chromatogramID);
}

}  // namespace tessivane
