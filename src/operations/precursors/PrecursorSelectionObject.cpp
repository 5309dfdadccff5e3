// PrecursorSelectionObject - the simulated precursor selection over the largest run of another
// store file, opened read-only.
#include "operations/precursors/PrecursorSelectionObject.h"

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/TessivaneModel.h"
#include "stored/quantification/LinkActionLaunch.h"
#include "operations/OperationContext.h"
#include "operations/precursors/PrecursorSelectionEnd.h"
#include "operations/precursors/PrecursorSelectionFiles.h"
#include "operations/precursors/RunPrecursorSelection.h"
#include "operations/precursors/StoredRunSelectionSpectra.h"

namespace tessivane {
namespace {

// The run of the store with the most MS1 spectra (the first met of equals); nothing without runs.
struct LargestRun {
  std::optional<ManagedObjectID> run;
  // Counts the chromatograms met, so that the caller can warn when there was a choice.
  std::size_t runs = 0;
};

// Measures each run by the size of its spectrum time index. The block returns nothing, so errors
// met inside it leave through largest, and one unreadable run fails the whole search.
Expected<LargestRun> largestRunOfStore(ManagedObjectContext& context) {
  Expected<LargestRun> largest = LargestRun{};
  Expected<void> performed = context.performAndWait([&] {
    Expected<ObjectList> runs = context.executeFetchRequest(Chromatogram::fetchRequest());
    if (!runs) {
      largest = unexpected(runs.error());
      return;
    }
    std::size_t most = 0;
    for (ManagedObject* object : *runs) {
      auto* run = dynamic_cast<Chromatogram*>(object);
      if (run == nullptr) continue;
      ++largest->runs;
      Expected<SpectrumTimeIndex> spectra = StoredRunSelectionSpectra::fetchIndex(*run);
      if (!spectra) {
        largest = unexpected(spectra.error());
        return;
      }
      // The first run is taken even with no spectra, so a store with runs always yields one. After
      // that only a larger count wins: sizes 0, 120, 120 select the second run.
      if (!largest->run || spectra->size() > most) {
        largest->run = run->objectID();
        most = spectra->size();
      }
    }
    // The result holds an object ID and no object pointer, so it stays usable after the reset.
    context.reset();
  });
  if (!performed) return unexpected(performed.error());
  return largest;
}

// A single error is wrapped under the simulation code, several are summarised in one. An empty
// list also takes the second branch, where an empty summary presents nothing.
void presentSimulationErrors(const std::vector<Error>& errors) {
  if (errors.size() == 1) {
    presentErrorWithMessage(
        customErrorWithDomainCodeErrorMessage(errors.front(), std::string(tessivaneErrorDomain),
                                              PrecursorSelectionObject::simulationErrorCode,
                                              "An error occurred when simulating precursor selection."),
        std::nullopt);
  } else if (std::optional<Error> summary = customErrorFromErrorsCodeErrorMessage(
                 errors, PrecursorSelectionObject::simulationErrorCode,
                 "Errors occurred when simulating precursor selection.")) {
    presentErrorWithMessage(*summary, std::nullopt);
  }
}

}  // namespace

// The panels are taken here, once: a later install does not reach this object, only setFiles does.
PrecursorSelectionObject::PrecursorSelectionObject(ProcessServices services)
    : files_(PrecursorSelectionFiles::installed()), services_(std::move(services)) {}

// Returns a copy made under the lock, so the main thread can go through it while the worker may
// still add errors.
std::vector<Error> PrecursorSelectionObject::errors() const {
  std::lock_guard lock(errorsMutex_);
  return errors_;
}

void PrecursorSelectionObject::addError(Error error) {
  std::lock_guard lock(errorsMutex_);
  errors_.push_back(std::move(error));
}

Expected<std::shared_ptr<PersistentStoreCoordinator>> PrecursorSelectionObject::openStoreReadOnly(
    const std::filesystem::path& storeFile, const ProcessServices& services) {
  auto coordinator = std::make_shared<PersistentStoreCoordinator>(tessivaneModel());
  Expected<PersistentStore*> store = coordinator->addPersistentStore({.url = storeFile, .readOnly = true});
  if (!store) return unexpected(store.error());
  services.lendTo(*coordinator);
  return coordinator;
}

// For "run.tessivane" the names tried are "run-PrecSelec.txt", then "run-PrecSelec_0.txt" and so
// on, up to "_9999" with the default limit. A limit of 0 tries the plain name alone.
Expected<std::filesystem::path> PrecursorSelectionObject::resultFileBesideStore(const std::filesystem::path& storeFile,
                                                                               std::int64_t limit) {
  const std::filesystem::path folder = storeFile.parent_path();
  const std::string stem = storeFile.stem().string() + resultNameSuffix;
  std::error_code error;
  std::filesystem::path candidate = folder / (stem + ".txt");
  // symlink_status does not follow links, so a link whose target is gone still counts as a taken
  // name.
  if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) return candidate;
  for (std::int64_t number = 0; number < limit; ++number) {
    candidate = folder / fmt::format("{}_{}.txt", stem, number);
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) return candidate;
  }
  return unexpected(Error::limitExceeded(fmt::format("{}: {}.txt and the {} numbered names after it are all taken",
                                                     folder.string(), stem, limit)));
}

// The returns before termination is disabled have nothing to undo. From there on finish must run,
// either through the completion block or directly when queuing fails. The object must be owned by
// a shared_ptr, or shared_from_this throws.
std::shared_ptr<Operation> PrecursorSelectionObject::openLCRunForPrecursorSelection() {
  if (files_ == nullptr) return nullptr;
  const std::vector<std::filesystem::path> chosen = files_->chooseFilesToOpen({.message = openPanelMessage,
                                                                                .allowedFileTypes = {storeFileType},
                                                                                .allowsMultipleSelection = false,
                                                                                .canChooseDirectories = false});
  if (chosen.size() != 1) return nullptr;
  Expected<std::shared_ptr<PersistentStoreCoordinator>> store = openStoreReadOnly(chosen.front(), services_);
  if (!store) {
    logError(operationsLogCategory,
             fmt::format("Failed to open the selected store. Reason: {}", store.error().description()));
    presentErrorWithMessage(store.error(), "Failed to open the selected store.");
    return nullptr;
  }
  {
    // Errors of an earlier run on this object would otherwise be presented again by finish.
    std::lock_guard lock(errorsMutex_);
    errors_.clear();
  }
  auto operation = std::make_shared<BlockOperation>(
      [self = shared_from_this(), store = *store] { self->threadedSimulatePrecursorSelectionUsingStore(store); });
  // finish closes the window and presents errors, so it is posted to the main queue instead of
  // running where the operation completes.
  operation->setCompletionBlock([self = shared_from_this()] {
    MainQueue::shared().post([self] { self->finish(); });
  });
  // finish enables termination again under the same reason, so the two calls must keep using one
  // string.
  services_.delegate().disableSuddenAndAutomaticTermination(terminationReason);
  // The display made here stays in the member and serves later runs too. There may still be none,
  // hence the second test.
  if (progressManager_ == nullptr)
    progressManager_ =
        LinkActionLaunch::progressDisplay(services_, std::string(PrecursorSelectionObject::progressMessage));
  if (progressManager_ != nullptr) {
    progressManager_->setMessageText(progressMessage);
    progressManager_->showWindow();
  }
  if (Expected<void> added = services_.defaultQueue().addOperation(operation); !added) {
    // The operation was not queued, so finish is called here to close the window, show the error
    // and enable termination again.
    addError(added.error());
    finish();
    return nullptr;
  }
  return operation;
}

void PrecursorSelectionObject::finish() {
  closeProgressWindow();
  presentSimulationErrors(errors());
  services_.delegate().enableSuddenAndAutomaticTermination(terminationReason, finishedReason);
}

void PrecursorSelectionObject::threadedSimulatePrecursorSelectionUsingStore(
    std::shared_ptr<PersistentStoreCoordinator> store) {
  if (store == nullptr || store->persistentStore() == nullptr) return;
  const std::filesystem::path storeFile = store->persistentStore()->path();
  {
    // The inner scope destroys the context before the store is removed from the coordinator below.
    auto context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
    context->setPersistentStoreCoordinator(store);
    simulateOnStore(*context, storeFile);
  }
  // The store file is let go with the run.
  if (Expected<void> closed = store->removePersistentStore(); !closed)
    logError(operationsLogCategory, closed.error().description());
}

// Runs on the operation's thread. Errors are only collected here, for finish to present; notices
// to the user go out as reports through the main queue.
void PrecursorSelectionObject::simulateOnStore(ManagedObjectContext& context, const std::filesystem::path& storeFile) {
  Expected<LargestRun> largest = largestRunOfStore(context);
  if (!largest) return addError(largest.error());
  // This case is reported directly and not added to the errors, so finish does not present it a
  // second time.
  if (!largest->run) {
    closeProgressWindow();
    reportOnMainQueue({.style = ReportStyle::critical,
                       .messageText = "Error. Could not find any chromatogram in the selected store.",
                       .informativeText = "The file should contain at least one chromatogram to simulate the "
                                          "real-time precursor selection.",
                       .error = std::nullopt});
    return;
  }
  if (largest->runs > 1)
    reportOnMainQueue({.style = ReportStyle::informational,
                       .messageText = "Caution. The selected store contains more than one chromatogram. The "
                                      "chromatogram with more spectra will be selected.",
                       .informativeText = {},
                       .error = std::nullopt});
  // The name is settled before the simulation, so a folder with no free name fails at once and not
  // after the whole calculation.
  Expected<std::filesystem::path> resultFile = resultFileBesideStore(storeFile);
  if (!resultFile) return addError(resultFile.error());
  resultFileURL_ = *resultFile;

  PrecursorSelectionSettings settings;
  settings.readUserDefaults(UserDefaults::standard());
  // Cleared before the handler is set: in the other order, a cancellation arriving in between
  // would be lost.
  abort_ = false;
  ProgressManager* progress = progressManager_.get();
  if (progress != nullptr) {
    progress->setMessageText(progressMessage);
    // The handler is stored in the progress manager, which this object owns; a shared pointer to
    // self in it would form a cycle and keep both alive.
    progress->setCancellationHandler([weak = weak_from_this(), progress] {
      if (std::shared_ptr<PrecursorSelectionObject> self = weak.lock()) self->abortTask(progress);
    });
  }
  // The last argument lets the simulation ask for an abort set from another thread, which is why
  // the flag is atomic.
  Expected<RunPrecursorSelection> simulated = RunPrecursorSelection::simulate(
      context, *largest->run, std::move(settings), progress, [this] { return abort_.load(); });
  closeProgressWindow();
  if (!simulated) return addError(simulated.error());
  // These errors came with a usable result, so they are kept for finish while saving goes on.
  for (Error& error : simulated->errors) addError(std::move(error));
  selectedPrecursors_ = std::move(simulated->selectedPrecursors);
  if (Expected<void> saved = savePrecursorSelectionResults(*resultFileURL_, selectedPrecursors_); !saved) {
    // Opened only after a successful save, and only when panels exist. The error code overload
    // answers false instead of throwing. The block holds its own copies of the panels and the
    // path.
    addError(saved.error());
  } else if (std::error_code ignored; std::filesystem::is_regular_file(*resultFileURL_, ignored) && files_ != nullptr) {
    MainQueue::shared().post([files = files_, file = *resultFileURL_] { files->openInDefaultApplication(file); });
  }
  // Sent even when saving failed. The count comes from the member because the result's own vector
  // has been moved from.
  reportOnMainQueue(precursorSelectionEndReport(abort_.load(), simulated->spectraInvestigated,
                                                selectedPrecursors_.size(), simulated->calculationTime));
}

// Only sets the flag and returns, without waiting for the simulation to end. A null sender skips
// the window.
void PrecursorSelectionObject::abortTask(ProgressManager* sender) {
  if (sender != nullptr) sender->closeWindow();
  abort_ = true;
}

void PrecursorSelectionObject::closeProgressWindow() {
  if (progressManager_ == nullptr) return;
  // Taking the handler out first keeps the window from aborting a run that is already over. The
  // worker and finish both come here, so it has to bear repeated calls.
  progressManager_->setCancellationHandler(nullptr);
  progressManager_->closeWindow();
}

}  // namespace tessivane
