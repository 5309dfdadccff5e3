// PrecursorSelectionOperation - the simulated data-dependent precursor selection over a run of the
// application's store, started from the precursor selection tab of the task panel: asks the user
// for the results file ("<run>-Precursors.txt" proposed), reads the settings from the user
// defaults, walks the run's MS1 spectra, writes the selected precursors, opens the file in its
// default application and reports the counts. Nothing is stored.
//
// Runs on the default operation queue; the save panel runs on the main thread (the operation
// waits for it), the report is sent from the main queue. Errors are kept for the task panel.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "operations/precursors/SelectedPrecursor.h"

namespace tessivane {

class PrecursorSelectionFiles;
class ProgressManager;

class PrecursorSelectionOperation final : public Operation {
public:
  static constexpr const char* progressMessage = "Simulating Dynamic Precursor Selection";
  static constexpr const char* savePanelMessage = "Determine the location to save the result file to:";
  static constexpr const char* proposedNameSuffix = "-Precursors.txt";

  explicit PrecursorSelectionOperation(ProcessServices services);

  void setChromatogramID(std::optional<ManagedObjectID> id) { chromatogramID_ = std::move(id); }
  const std::optional<ManagedObjectID>& chromatogramID() const { return chromatogramID_; }
  void setProgressManager(std::shared_ptr<ProgressManager> progress) { progressManager_ = std::move(progress); }
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }
  // The panels; the process's installed ones unless set.
  void setFiles(std::shared_ptr<PrecursorSelectionFiles> files) { files_ = std::move(files); }

  // Set once the user chose it.
  const std::optional<std::filesystem::path>& resultFileURL() const { return resultFileURL_; }
  // The selections of the run, in order; set when the simulation has ended.
  const std::vector<SelectedPrecursor>& selectedPrecursors() const { return selectedPrecursors_; }

  // Closes the progress window, then cancels.
  void cancel() override;

protected:
  void main() override;

private:
  std::optional<std::string> chromatogramName();
  std::optional<std::filesystem::path> askForResultFile(const std::string& runName);
  void closeProgressWindow();

  std::optional<ManagedObjectID> chromatogramID_;
  std::shared_ptr<ProgressManager> progressManager_;
  std::shared_ptr<PrecursorSelectionFiles> files_;
  std::optional<std::filesystem::path> resultFileURL_;
  std::vector<SelectedPrecursor> selectedPrecursors_;
  ProcessServices services_;
};

}  // namespace tessivane
