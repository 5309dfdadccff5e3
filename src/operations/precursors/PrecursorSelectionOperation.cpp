// PrecursorSelectionOperation - the simulated precursor selection over a run of the application's
// store, with the results file chosen by the user.
#include "operations/precursors/PrecursorSelectionOperation.h"

#include <fmt/format.h>

#include <chrono>

#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/extraction/ExistingObject.h"
#include "operations/OperationContext.h"
#include "operations/precursors/PrecursorSelectionEnd.h"
#include "operations/precursors/PrecursorSelectionFiles.h"
#include "operations/precursors/RunPrecursorSelection.h"

namespace tessivane {

// Carries one precursor selection from the store to a results file. main() looks up the run's
// name, has the user choose a file, simulates over a context made for that step, saves the
// selections, has the file opened and sends the end report. The order matters: the name goes into
// the proposed file name, and no simulation starts without a chosen file. The progress window's
// handler can call cancel() while main() works, and the simulation is handed a check of
// isCancelled() to ask along the way.
PrecursorSelectionOperation::PrecursorSelectionOperation(ProcessServices services)
    : files_(PrecursorSelectionFiles::installed()), services_(std::move(services)) {}

void PrecursorSelectionOperation::cancel() {
  closeProgressWindow();
  Operation::cancel();
}

void PrecursorSelectionOperation::closeProgressWindow() {
  if (progressManager_ == nullptr) return;
  // The handler goes first, so that closing the window cannot lead back into cancel() through it.
  progressManager_->setCancellationHandler(nullptr);
  progressManager_->closeWindow();
}

void PrecursorSelectionOperation::main() {
  if (isCancelled() || !chromatogramID_) return;
  const std::optional<std::string> runName = chromatogramName();
  if (!runName) return;
  resultFileURL_ = askForResultFile(*runName);
  // Cancellation is checked again because the wait for the save panel can be long. Returns up to
  // this point send no end report.
  if (!resultFileURL_ || isCancelled()) return;

  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());
  if (context == nullptr) return;
  PrecursorSelectionSettings settings;
  settings.readUserDefaults(UserDefaults::standard());
  if (progressManager_ != nullptr) {
    // The operation shares ownership of the progress manager, which holds this handler; a strong
    // pointer here would close a cycle and keep both alive.
    progressManager_->setCancellationHandler([weak = weak_from_this()] {
      if (std::shared_ptr<Operation> operation = weak.lock()) operation->cancel();
    });
    progressManager_->showWindow();
  }
  const auto started = std::chrono::steady_clock::now();
  Expected<RunPrecursorSelection> simulated = RunPrecursorSelection::simulate(
      *context, *chromatogramID_, std::move(settings), progressManager_.get(), [this] { return isCancelled(); });
  const auto elapsed = std::chrono::steady_clock::now() - started;
  closeProgressWindow();
  // After a failed simulation this default run stands in, so that the save and the end report
  // below still take place.
  RunPrecursorSelection run;
  if (simulated) {
    run = std::move(*simulated);
  } else {
    addError(simulated.error());
  }
  for (Error& error : run.errors) addError(std::move(error));
  selectedPrecursors_ = std::move(run.selectedPrecursors);

  if (Expected<void> saved = savePrecursorSelectionResults(*resultFileURL_, selectedPrecursors_); !saved) {
    addError(saved.error());
  } else if (std::error_code ignored; std::filesystem::is_regular_file(*resultFileURL_, ignored) && files_ != nullptr) {
    // The block owns copies of the panels and the path, as the operation may be gone when the main
    // queue gets to it.
    MainQueue::shared().post([files = files_, file = *resultFileURL_] { files->openInDefaultApplication(file); });
  }
  // The elapsed time covers the simulation alone, without the wait for the panel or the writing of
  // the file.
  reportOnMainQueue(precursorSelectionEndReport(isCancelled(), run.spectraInvestigated, selectedPrecursors_.size(),
                                                std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)));
}

std::optional<std::string> PrecursorSelectionOperation::chromatogramName() {
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());
  if (context == nullptr) return std::nullopt;
  std::optional<std::string> name;
  Expected<void> performed = context->performAndWait([&] {
    if (auto* run = existingObject<Chromatogram>(*context, chromatogramID_)) name = run->name();
  });
  // A lookup that ran and gave no name is reported here; main() ends on the empty result.
  if (performed && !name)
    addError(Error::notFound(fmt::format("{}: the chromatogram for the precursor selection is not in the store",
                                         chromatogramID_->uriRepresentation())));
  return name;
}

std::optional<std::filesystem::path> PrecursorSelectionOperation::askForResultFile(const std::string& runName) {
  if (files_ == nullptr) return std::nullopt;
  const SaveFileRequest request{.message = savePanelMessage,
                                .allowedFileTypes = {"txt"},
                                .canSelectHiddenExtension = true,
                                .proposedName = runName + proposedNameSuffix};
  // The block fills this local by reference, which holds because performAndWait returns after the
  // block is done.
  std::optional<std::filesystem::path> chosen;
  if (Expected<void> asked = MainQueue::shared().performAndWait([&] { chosen = files_->chooseFileToSave(request); });
      !asked)
    addError(asked.error());
  return chosen;
}

}  // namespace tessivane
