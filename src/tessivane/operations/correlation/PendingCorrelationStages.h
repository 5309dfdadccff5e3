// PendingCorrelationStages - the correlation's steps while they are not built: the axis keeps the
// operation's default grid, stage 1 adds nothing, stages 2 and 3 and the selection find nothing,
// stage 4 stores nothing. A run over them therefore ends every chromatogram with "no correlation"
// and stores no precursor list group.
#pragma once

#include "tessivane/operations/correlation/CorrelationStages.h"

namespace tessivane {

class PendingCorrelationStages final : public CorrelationStages {
public:
  [[nodiscard]] Expected<void> determineChromatogramAxis(FraChroCorrelationOperation& operation,
                                                         const ManagedObjectID& chromatogramID) override;
  void characteriseFragments(FraChroCorrelationOperation& operation, const ManagedObjectID& fragmentGroupID,
                             const ManagedObjectID& chromatogramID) override;
  std::vector<FragmentWindowCorrelation> correlateFragmentChromatograms(FraChroCorrelationOperation& operation,
                                                                        const ManagedObjectID& fragmentGroupID,
                                                                        const ManagedObjectID& chromatogramID) override;
  std::vector<CorrelationTimePointCandidate> selectTimePointCandidates(
      const std::vector<FragmentWindowCorrelation>& correlations) override;
  std::vector<CorrelationTimePoint> checkCorrelationQuality(FraChroCorrelationOperation& operation,
                                                            const std::vector<CorrelationTimePointCandidate>& candidates,
                                                            const ManagedObjectID& fragmentGroupID,
                                                            const ManagedObjectID& chromatogramID) override;
  void scoreIntactIons(FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePoint>& timePoints,
                       const ManagedObjectID& chromatogramID) override;
};

}  // namespace tessivane
