// PendingCorrelationStages - the correlation's steps while they are not built.
#include "tessivane/operations/correlation/PendingCorrelationStages.h"

namespace tessivane {

Expected<void> PendingCorrelationStages::determineChromatogramAxis(FraChroCorrelationOperation&,
                                                                   const ManagedObjectID&) {
  return {};
}

void PendingCorrelationStages::characteriseFragments(FraChroCorrelationOperation&, const ManagedObjectID&,
                                                     const ManagedObjectID&) {}

std::vector<FragmentWindowCorrelation> PendingCorrelationStages::correlateFragmentChromatograms(
    FraChroCorrelationOperation&, const ManagedObjectID&, const ManagedObjectID&) {
  return {};
}

std::vector<CorrelationTimePointCandidate> PendingCorrelationStages::selectTimePointCandidates(
    const std::vector<FragmentWindowCorrelation>&) {
  return {};
}

std::vector<CorrelationTimePoint> PendingCorrelationStages::checkCorrelationQuality(
    FraChroCorrelationOperation&, const std::vector<CorrelationTimePointCandidate>&, const ManagedObjectID&,
    const ManagedObjectID&) {
  return {};
}

void PendingCorrelationStages::scoreIntactIons(FraChroCorrelationOperation&, const std::vector<CorrelationTimePoint>&,
                                               const ManagedObjectID&) {}

}  // namespace tessivane
