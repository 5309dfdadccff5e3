// RetentionTimeDeterminationOperation - finds, for each peptide of a list, the retention time at
// which its ion signal in one chromatogram is largest, and stores it as the peptide's measured
// elution time. The peptides are all protein group peptides ("Peptide") or all identifications
// ("PeptideID"); the first one decides.
//
// The list is cut into parallel slices of at least two peptides, no more than the process allows
// threads. A slice only reads, on a read-only coordinator taken from the store container's pool,
// so it sees what is saved in the store file; object identities reach it as URI representations.
// It takes its peptides in batches: one read of the whole run finds the largest peak of every
// peptide of a batch, then each time is made precise on its own.
// After all slices the operation writes every time in one block on its own context, a child of
// the main context, and saves into the main context; the caller saves the main context. Protein
// group peptides lose the ion volumes recorded for them. A cancelled run writes nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ProcessServices.h"
#include "operations/ErrorCodes.h"
#include "operations/SubOperationGroup.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/quantification/ChromatogramRetentionTimes.h"

namespace tessivane {

class ManagedObjectContext;
class ProgressManager;

// What to determine: the times of the peptides in the chromatogram (none: each peptide's own
// run), with the progress window to report to (null: to nobody).
struct RetentionTimeDeterminationRequest {
  std::optional<ManagedObjectID> chromatogramID;
  std::vector<ManagedObjectID> peptideIDs;
  std::shared_ptr<ProgressManager> progressManager;
  // Protein group peptides only: look for the ion of the peptide as labelled to the degree of its
  // own protein group.
  bool consider18OLabel = false;
};

class RetentionTimeDeterminationOperation final : public Operation {
public:
  static constexpr std::int64_t chromatogramNotFoundErrorCode =
      OperationsErrorCodes::code("retentionTimeChromatogramNotFound");
  static constexpr std::int64_t noChromatogramErrorCode = OperationsErrorCodes::code("retentionTimeNoChromatogram");
  static constexpr std::int64_t savingFailedErrorCode = OperationsErrorCodes::code("retentionTimesNotSaved");
  static constexpr std::int64_t notPeptidesErrorCode = OperationsErrorCodes::code("retentionTimeNotPeptides");
  static constexpr std::size_t minimumPeptidesPerSlice = 2;
  // A slice reads the whole run once for this many of its peptides.
  static constexpr std::size_t peptidesPerRunRead = 32;
  static constexpr std::chrono::milliseconds pollPeriod{2000};

  enum class PeptideKind { peptide, peptideIdentification };

  // The share of one slice: its peptides, in list order, and the chromatogram, by URI.
  struct Work {
    PeptideKind kind = PeptideKind::peptide;
    std::vector<std::string> peptideURIs;
    std::string chromatogramURI;
  };
  // The time found for one peptide: that of the signal's maximum, 0 when there is none.
  struct Result {
    std::string peptideURI;
    double retentionTime = 0;
  };

  RetentionTimeDeterminationOperation(ProcessServices services, RetentionTimeDeterminationRequest request);

  const std::optional<ManagedObjectID>& chromatogramID() const { return chromatogramID_; }
  const std::vector<ManagedObjectID>& peptideIDs() const { return peptideIDs_; }
  bool consider18OLabel() const { return consider18OLabel_; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }

  // The peptides whose time was determined (0 counts); set at the end of a run that was not cancelled.
  std::uint64_t numberOfProcessedPeptides() const { return numberOfProcessedPeptides_.load(); }
  // How long the slices waited, together, for read-only coordinators.
  std::chrono::nanoseconds readOnlyPoolWait() const { return std::chrono::nanoseconds(poolWaitNanoseconds_.load()); }

  // The kind of peptide the entity of id names; nullopt for any other entity.
  static std::optional<PeptideKind> peptideKindOf(const ManagedObjectID& id);

  // Closes the progress window first, then cancels.
  void cancel() override;

  // The worker of one slice: an entry for each peptide and chromatogram found, in work's order.
  std::vector<Result> retentionTimeDetermination(const Work& work);

  // For tests: where the slices run (the process's default queue unless set).
  void setSubOperationQueue(OperationQueue* queue) { subOperations_.setQueue(queue); }

protected:
  void main() override;

private:
  void determine(PeptideKind kind);
  std::vector<std::vector<Result>> runSlices(PeptideKind kind);
  // Determines the times of a batch of a slice's peptides on its context, in order, into results.
  void determineBatch(ManagedObjectContext& context, const ManagedObjectID& chromatogramID, PeptideKind kind,
                      std::span<const std::string> peptideURIs, std::vector<Result>& results);
  // The ion of one peptide as its time is looked for; nullopt when it is not found.
  std::optional<PeptideIonToFind> peptideIonToFind(ManagedObjectContext& context, PeptideKind kind,
                                                   const ManagedObjectID& peptide) const;
  void writeResults(ManagedObjectContext& context, PeptideKind kind, const std::vector<std::vector<Result>>& found);
  void closeProgressWindow();

  std::optional<ManagedObjectID> chromatogramID_;
  std::vector<ManagedObjectID> peptideIDs_;
  bool consider18OLabel_ = false;
  std::shared_ptr<ProgressManager> progressManager_;
  std::atomic<std::uint64_t> numberOfProcessedPeptides_{0};
  std::atomic<std::int64_t> poolWaitNanoseconds_{0};
  ProcessServices services_;
  SubOperationGroup subOperations_{SubOperationTiming{pollPeriod, std::nullopt, {}}};
};

}  // namespace tessivane
