// PrecursorSelectionObject - the simulated data-dependent precursor selection over the run of
// another store file: the user chooses a ".tessivane" store file, which is opened read-only in a
// store stack of its own (never joined to the application's store, never migrated, closed after
// the run); the run with the most MS1 spectra is simulated with the settings of the user
// defaults, and the selected precursors are written beside the store file as
// "<store>-PrecSelec.txt" ("_0", "_1", ... when taken) and opened in their default application.
//
// Made and started on the main thread; the simulation runs on the default operation queue and
// every report is sent from the main queue. The object stays alive until its run has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundations/ProcessServices.h"
#include "operations/ErrorCodes.h"
#include "platform/core/Error.h"
#include "operations/precursors/SelectedPrecursor.h"
#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;
class Operation;
class PersistentStoreCoordinator;
class PrecursorSelectionFiles;
class ProgressManager;

class PrecursorSelectionObject final : public std::enable_shared_from_this<PrecursorSelectionObject> {
public:
  static constexpr std::int64_t simulationErrorCode = OperationsErrorCodes::code("precursorSelectionNotSimulated");
  static constexpr const char* progressMessage = "Simulating Dynamic Precursor Selection";
  static constexpr const char* openPanelMessage = "Choose a LC run for Precursor Selection Simulation.";
  static constexpr const char* storeFileType = "tessivane";
  static constexpr const char* resultNameSuffix = "-PrecSelec";
  // How many numbered result names are tried before the folder counts as full.
  static constexpr std::int64_t resultNameLimit = 10000;
  static constexpr const char* terminationReason = "Simulating precursor selection";
  static constexpr const char* finishedReason = "Simulation of precursor selection finished";

  explicit PrecursorSelectionObject(ProcessServices services);

  // The panels; the process's installed ones unless set.
  void setFiles(std::shared_ptr<PrecursorSelectionFiles> files) { files_ = std::move(files); }
  // The progress window; without one a new progress display is made at the start.
  void setProgressManager(std::shared_ptr<ProgressManager> progress) { progressManager_ = std::move(progress); }
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }

  // Lets the user choose one store file and starts the simulation on it; the operation started,
  // or null when none was (no single file chosen, a store that cannot be opened: reported).
  std::shared_ptr<Operation> openLCRunForPrecursorSelection();

  // The simulation over the store's largest run (run by the operation). Requires: not the main
  // thread.
  void threadedSimulatePrecursorSelectionUsingStore(std::shared_ptr<PersistentStoreCoordinator> store);

  // Orders the progress window out and ends the simulation after the current spectrum.
  void abortTask(ProgressManager* sender);
  bool abort() const { return abort_.load(); }

  std::vector<Error> errors() const;
  const std::optional<std::filesystem::path>& resultFileURL() const { return resultFileURL_; }
  const std::vector<SelectedPrecursor>& selectedPrecursors() const { return selectedPrecursors_; }

  // "<stem>-PrecSelec.txt" beside storeFile, else the first of "<stem>-PrecSelec_0.txt",
  // "_1", ... that names nothing; an error when the first limit numbered names are taken.
  [[nodiscard]] static Expected<std::filesystem::path> resultFileBesideStore(const std::filesystem::path& storeFile,
                                                                             std::int64_t limit = resultNameLimit);
  // A coordinator of the application's model on storeFile, opened read-only, with services lent to
  // it (the run's spectra are read from their data library); an error naming the file for a file
  // that is no store of this model version.
  [[nodiscard]] static Expected<std::shared_ptr<PersistentStoreCoordinator>> openStoreReadOnly(
      const std::filesystem::path& storeFile, const ProcessServices& services);

private:
  void simulateOnStore(ManagedObjectContext& context, const std::filesystem::path& storeFile);
  void addError(Error error);
  void closeProgressWindow();
  void finish();

  std::shared_ptr<PrecursorSelectionFiles> files_;
  std::shared_ptr<ProgressManager> progressManager_;
  std::atomic<bool> abort_{false};
  mutable std::mutex errorsMutex_;
  std::vector<Error> errors_;
  std::optional<std::filesystem::path> resultFileURL_;
  std::vector<SelectedPrecursor> selectedPrecursors_;
  ProcessServices services_;
};

}  // namespace tessivane
