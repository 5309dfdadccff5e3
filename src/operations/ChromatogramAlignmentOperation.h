// ChromatogramAlignmentOperation - aligns the retention times of the chromatograms of a group to
// one reference chromatogram. It takes a fingerprint of the reference (short traces at identified
// peptides, else at the base peaks of its most intense spectra), finds each trace again in every
// chromatogram not yet aligned, in parallel workers, and stores for each a ChromatogramAlignment
// with the matched times as anchors and the linear axis transformation fitted to them.
//
// Set the group and the progress window before queueing it; read errors() and alignmentSuccess()
// once it has finished. Everything is done in the operation's private child of the main context
// (each worker in its own child of that one) and reaches the main context in one save at the end;
// a cancel closes the window, and whatever was done is not saved.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "foundations/ProcessServices.h"
#include "operations/AlignmentFingerprint.h"
#include "operations/ErrorCodes.h"
#include "operations/SubOperationGroup.h"
#include "platform/core/Value.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/ChromatographicDataPoint.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class ManagedObjectContext;
class PeptideID;
class ProgressManager;

class ChromatogramAlignmentOperation final : public Operation {
public:
  static constexpr std::int64_t saveErrorCode = OperationsErrorCodes::code("alignmentNotSaved");

  // A worker's share: the chromatograms of its slice and what they are aligned to.
  struct Work {
    std::optional<ManagedObjectID> referenceChromatogramID;
    std::vector<ManagedObjectID> chromatogramIDs;
    std::shared_ptr<const std::vector<AlignmentReferenceDataSet>> referenceDataSets;
    ManagedObjectContext* mainObjectContext = nullptr;  // the operation's own context
    std::optional<ManagedObjectID> chromatogramGroupID;
  };

  explicit ChromatogramAlignmentOperation(ProcessServices services);

  void setChromatogramGroupID(std::optional<ManagedObjectID> id) { chromatogramGroupID_ = std::move(id); }
  const std::optional<ManagedObjectID>& chromatogramGroupID() const { return chromatogramGroupID_; }
  // Shown, updated and closed by the operation; may be null; must outlive it.
  void setProgressManager(ProgressManager* manager) { progressManager_ = manager; }
  ProgressManager* progressManager() const { return progressManager_; }

  // The reference chosen (an object of the operation's context, during the run only; its ID also
  // afterwards), whether its peptides made the fingerprint, the fingerprint, and whether the run
  // ended without error and uncancelled.
  Chromatogram* referenceChromatogram() const { return referenceChromatogram_; }
  const std::optional<ManagedObjectID>& referenceChromatogramID() const { return referenceChromatogramID_; }
  bool useOfPeptideIDs() const { return useOfPeptideIDs_; }
  const std::vector<AlignmentReferenceDataSet>& referenceDataSets() const { return *referenceDataSets_; }
  bool alignmentSuccess() const { return alignmentSuccess_.load(); }
  // How many workers the run started: one per slice of the chromatograms to align.
  std::size_t numberOfWorkers() const { return numberOfWorkers_.load(); }

  // Closes the progress window first, then cancels.
  void cancel() override;

  // The fingerprint's parts, on the reference chromatogram (none: empty results).
  std::vector<PeptideID*> extractReferencePeptideIDsFromReferenceChromatogram() const;
  [[nodiscard]] Expected<std::vector<ChromatographicDataPoint>> extractReferencePointsFromReferenceChromatogram() const;
  std::vector<AlignmentReferenceDataSet> chromatographicDataFromReferenceChromatogramForPeptideIDs(
      std::vector<PeptideID*> peptides) const;
  std::vector<AlignmentReferenceDataSet> chromatographicDataFromReferenceChromatogramForChromatographicDataPoints(
      std::vector<ChromatographicDataPoint> points) const;

  // A worker: aligns the chromatograms of work, each in its own step, saving each alignment into
  // the operation's context.
  void alignChromatograms(const Work& work);
  // The packed anchors of chromatogram against reference; none when an argument is missing or the
  // data sets are empty.
  std::optional<Data> alignChromatogramToReferenceChromatogramUsingReferenceDataSets(
      Chromatogram* chromatogram, Chromatogram* reference, const std::vector<AlignmentReferenceDataSet>& dataSets) const;

  // For tests: where the workers run (the process's default queue unless set).
  void setSubOperationQueue(OperationQueue* queue) { workers_.setQueue(queue); }

protected:
  void main() override;

private:
  Chromatogram* chooseReferenceChromatogram(ChromatogramGroup& group) const;
  std::vector<ManagedObjectID> chromatogramsToAlign(ChromatogramGroup& group) const;
  // The fingerprint of the reference; false when the run has to end.
  bool takeFingerprint();
  void runWorkers(ManagedObjectContext& context, const std::vector<ManagedObjectID>& toAlign);
  void alignOneChromatogram(ManagedObjectContext& context, const Work& work, const ManagedObjectID& chromatogramID);
  void advanceProgress(double steps) const;

  std::optional<ManagedObjectID> chromatogramGroupID_;
  ProgressManager* progressManager_ = nullptr;
  Chromatogram* referenceChromatogram_ = nullptr;
  std::optional<ManagedObjectID> referenceChromatogramID_;
  bool useOfPeptideIDs_ = false;
  std::shared_ptr<const std::vector<AlignmentReferenceDataSet>> referenceDataSets_ =
      std::make_shared<const std::vector<AlignmentReferenceDataSet>>();
  std::atomic<bool> alignmentSuccess_{false};
  std::atomic<std::size_t> numberOfWorkers_{0};
  ProcessServices services_;
  SubOperationGroup workers_{SubOperationTiming{std::chrono::milliseconds(1000), std::nullopt, {}}};
};

}  // namespace tessivane
