// CorrelationStages - the steps the correlation operation runs for each chromatogram, in this
// order: the time axis of its fragment chromatograms, stage 1 (characterisation of the marker
// fragments, attached to them as cached chromatogram data), stage 2 (correlation of the fragment
// chromatograms per fragmentation window), the selection of candidate time points, stage 3 (check of
// the correlation quality at each candidate) and stage 4 (scoring of the intact ions, stored as a
// precursor list group).
//
// Each step is given the operation, whose services it uses: its contexts (makeThreadContext on a
// worker thread), its error list, its progress window, its fields. Stages 1, 2 and 4 and the axis
// run on threads of the default operation queue and may queue and wait for work of their own there;
// the selection and stage 3 run on the operation's thread. Only object IDs and value records pass
// between the steps. Implementations are shared by the runs that use them: keep no run state.
#pragma once

#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "operations/correlation/CorrelationTimePoint.h"
#include "operations/correlation/CorrelationTimePointCandidate.h"
#include "operations/correlation/FragmentWindowCorrelation.h"

namespace tessivane {

class FraChroCorrelationOperation;

class CorrelationStages {
public:
  virtual ~CorrelationStages() = default;

  // Sets the operation's chromatogramAxisParameters and numberOfPrecursorSelections for the
  // chromatogram; an error ends the run.
  [[nodiscard]] virtual Expected<void> determineChromatogramAxis(FraChroCorrelationOperation& operation,
                                                                 const ManagedObjectID& chromatogramID) = 0;
  // Stage 1. Reports the caches it adds through operation.noteAddedFragmentDataCaches, so that the
  // run's clean-up removes them, and saves them into the operation's main context.
  virtual void characteriseFragments(FraChroCorrelationOperation& operation, const ManagedObjectID& fragmentGroupID,
                                     const ManagedObjectID& chromatogramID) = 0;
  // Stage 2: the windows in which fragment chromatograms correlate; empty when none does.
  virtual std::vector<FragmentWindowCorrelation> correlateFragmentChromatograms(
      FraChroCorrelationOperation& operation, const ManagedObjectID& fragmentGroupID,
      const ManagedObjectID& chromatogramID) = 0;
  // The candidate time points of the windows' correlations, given largest count first.
  virtual std::vector<CorrelationTimePointCandidate> selectTimePointCandidates(
      const std::vector<FragmentWindowCorrelation>& correlations) = 0;
  // Stage 3: the candidates whose fragment peaks hold up, as correlation time points.
  virtual std::vector<CorrelationTimePoint> checkCorrelationQuality(
      FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePointCandidate>& candidates,
      const ManagedObjectID& fragmentGroupID, const ManagedObjectID& chromatogramID) = 0;
  // Stage 4: stores a precursor list group for the chromatogram and names it in the operation
  // (setPrecursorListGroupID).
  virtual void scoreIntactIons(FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePoint>& timePoints,
                               const ManagedObjectID& chromatogramID) = 0;
};

}  // namespace tessivane
