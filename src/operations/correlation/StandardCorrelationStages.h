// StandardCorrelationStages - the correlation's steps while not all are built: the time axis is
// determined (ChromatogramAxisDetermination) and stage 1 characterises the fragments
// (FragmentCharacterizationStage), stage 2 correlates the fragment chromatograms per window
// (FragmentChromatogramCorrelationStage), the candidates are selected from them
// (selectTimePointCandidates) and stage 3 checks them (CorrelationQualityStage); stage 4 stores
// nothing. A run over them therefore ends every chromatogram with "no correlation" or without
// precursor list group.
#pragma once

#include <memory>

#include "operations/correlation/ChromatogramAxisDetermination.h"
#include "operations/correlation/CorrelationQualityStage.h"
#include "operations/correlation/CorrelationStages.h"
#include "operations/correlation/FragmentCharacterizationStage.h"
#include "operations/correlation/FragmentChromatogramCorrelationStage.h"
#include "operations/correlation/IntactIonScoringStage.h"

namespace tessivane {

class StandardCorrelationStages final : public CorrelationStages {
public:
  // picker: the random source of the axis samples; null: one seeded from the system's entropy.
  explicit StandardCorrelationStages(std::shared_ptr<RandomIndexPicker> picker = nullptr);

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

private:
  ChromatogramAxisDetermination axis_;
  FragmentCharacterizationStage characterisation_;
  FragmentChromatogramCorrelationStage correlation_;
  CorrelationQualityStage quality_;
  IntactIonScoringStage scoring_;
};

}  // namespace tessivane
