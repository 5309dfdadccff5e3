// FraChroCorrelationOperation - finds, in chromatograms recorded with parallel fragmentation, the
// intact ions whose fragments are those of a marker fragment group, and stores the ranked
// candidates as a new precursor list group per chromatogram.
//
// The frame: for every chosen chromatogram recorded with parallel fragmentation it determines the
// time axis, then runs the stages (CorrelationStages) in order: stage 1 on the default queue, a
// save of the main context, stage 2 on the default queue, the candidate selection and stage 3 on
// its own thread, stage 4 on the default queue, then saves of its own context and of the main
// context. A chromatogram without correlation is a warning (165) and the next one follows. Once
// any stage 1 has run, the run ends with the clean-up, which removes the chromatogram data that
// its stage 1 attached to the marker fragments (those caches only) and saves its context; the run
// waits for it, so that its errors are in errors() when the operation has finished.
//
// Contexts: store <- the process's main context <- mainObjectContext() <- one working context per
// worker thread (makeThreadContext), handed to what reads in it;
// stage 1 may hand its caches on through short-lived children of the main context beside
// mainObjectContext().
// Stored objects never leave their context; the stages pass object IDs and value records.
//
// Cancellation is looked at after stage 1 and after stage 4 of each chromatogram; then the run goes
// straight to the clean-up. Every failure becomes an entry of errors(); nothing is thrown.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "foundations/ProcessServices.h"
#include "operations/ErrorCodes.h"
#include "operations/correlation/CorrelationStages.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/markers/FragmentPrecursorCorrelation.h"

namespace tessivane {

class ManagedObjectContext;
class OperationQueue;

class FraChroCorrelationOperation final : public FragmentPrecursorCorrelation {
public:
  static constexpr std::int64_t missingFragmentGroupCode = OperationsErrorCodes::code("fragmentGroupNotFound");
  static constexpr std::int64_t cleanUpSaveCode = OperationsErrorCodes::code("correlationCleanUpNotSaved");
  static constexpr std::int64_t fragmentChromatogramsSaveCode =
      OperationsErrorCodes::code("fragmentChromatogramsNotSaved");
  static constexpr std::int64_t precursorListsSaveCode = OperationsErrorCodes::code("precursorListsNotSaved");
  static constexpr std::string_view missingFragmentGroupText =
      "Error when characterising fragments. The fragment group could not be found in the saved store.";
  static constexpr std::string_view cleanUpSaveText =
      "Error when cancelling the operation. The store could not be properly cleaned up.";
  static constexpr std::string_view noCorrelationText = "No fragment chromatogram correlations could be found.";
  static constexpr std::string_view fragmentChromatogramsSaveText =
      "Error when trying to save the fragment chromatograms. Reason: ";
  static constexpr std::string_view precursorListsSaveText =
      "Error when trying to save the determined precursor lists. Reason: ";

  // The time grid on which the fragment chromatograms of the chromatogram in hand are extracted.
  struct ChromatogramAxisParameters {
    double startX = 0;
    double endX = 100;
    double deltaX = 0.1;
    friend bool operator==(const ChromatogramAxisParameters&, const ChromatogramAxisParameters&) = default;
  };

  // Makes its progress window and its context (a child of the services' main context). stages
  // null: the standard stages.
  FraChroCorrelationOperation(ProcessServices services, FragmentPrecursorCorrelationRequest request,
                              std::shared_ptr<CorrelationStages> stages = nullptr);
  ~FraChroCorrelationOperation() override;

  // Closes the progress window first, then cancels. A running stage goes on to its end.
  void cancel() override;

  // ---- for the stages (any thread) -----------------------------------------------------------
  // What the program lent the operation: its queue for the stages' work, its thread count.
  const ProcessServices& services() const { return services_; }
  // The operation's own context.
  ManagedObjectContext* mainObjectContext() const { return mainObjectContext_.get(); }
  // The chosen chromatograms recorded with parallel fragmentation; set before the first stage.
  const std::set<ManagedObjectID>& parallelFragChromatogramIDs() const { return parallelFragChromatogramIDs_; }
  ChromatogramAxisParameters chromatogramAxisParameters() const;
  void setChromatogramAxisParameters(ChromatogramAxisParameters parameters);
  std::int64_t numberOfPrecursorSelections() const { return numberOfPrecursorSelections_.load(); }
  void setNumberOfPrecursorSelections(std::int64_t count) { numberOfPrecursorSelections_.store(count); }

  // A new working context, a private child of mainObjectContext(), kept for the calling thread; work
  // in it inside its performAndWait on this thread and hand it to what reads in it. Replaces the
  // thread's earlier one. Requires: mainObjectContext().
  ManagedObjectContext& makeThreadContext();
  // Lets the calling thread's working context go. Every worker that made one calls it when it ends.
  void clearThreadContext();
  // Calls clearThreadContext when it goes out of scope, on every way out of a worker.
  class ThreadContextClearing {
  public:
    explicit ThreadContextClearing(FraChroCorrelationOperation& operation) : operation_(operation) {}
    ~ThreadContextClearing() { operation_.clearThreadContext(); }
    ThreadContextClearing(const ThreadContextClearing&) = delete;
    ThreadContextClearing& operator=(const ThreadContextClearing&) = delete;

  private:
    FraChroCorrelationOperation& operation_;
  };

  // Saves context (call inside its performAndWait); a failure becomes an error of code whose text
  // is errorMessage followed by the failure's.
  void saveContext(ManagedObjectContext& context, std::string_view errorMessage, std::int64_t code);
  void saveFragmentChromatograms(ManagedObjectContext& context);
  // The error of a failed save of the fragment chromatograms made elsewhere (560).
  void noteFragmentChromatogramsSaveFailure(const Error& failure);
  void saveDeterminedPrecursorLists(ManagedObjectContext& context);

  // The chromatogram data caches stage 1 attached to marker fragments, for the clean-up.
  void noteAddedFragmentDataCaches(const std::vector<ManagedObjectID>& cacheIDs);
  std::set<ManagedObjectID> addedFragmentDataCaches() const;

protected:
  void main() override { runStages(); }

private:
  void addSaveError(const Error& failure, std::string_view errorMessage, std::int64_t code);
  void runStages();
  // False (with an error) when the fragment group cannot be read or is of another entity.
  bool fetchFragmentGroup();
  std::set<ManagedObjectID> isParallelFragmentation(const std::set<ManagedObjectID>& chromatogramIDs);
  // The stages of one chromatogram after its axis; false when the run was cancelled.
  bool runStagesOfChromatogram(const ManagedObjectID& chromatogramID, OperationQueue& queue,
                               ManagedObjectContext& mainContext);
  void cleanUpFragmentChromatogramData();
  void endRun();

  ProcessServices services_;
  const std::shared_ptr<CorrelationStages> stages_;
  std::unique_ptr<ManagedObjectContext> mainObjectContext_;
  std::set<ManagedObjectID> parallelFragChromatogramIDs_;
  std::atomic<std::int64_t> numberOfPrecursorSelections_{0};
  mutable std::mutex axisMutex_;
  ChromatogramAxisParameters axis_;
  mutable std::mutex cachesMutex_;
  std::set<ManagedObjectID> addedCaches_;
  // Declared last: the working contexts go before their parent.
  std::mutex threadContextsMutex_;
  std::map<std::thread::id, std::unique_ptr<ManagedObjectContext>> threadContexts_;
};

}  // namespace tessivane
