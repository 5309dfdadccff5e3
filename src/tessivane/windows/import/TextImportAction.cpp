// TextImportAction - the File menu's imports of text tables.
#include "tessivane/windows/import/TextImportAction.h"

#include <fmt/format.h>

#include "platform/progress/ProgressManager.h"
#include "tessivane/windows/import/ImportPanels.h"
#include "tessivane/windows/import/IonGroupImportController.h"
#include "tessivane/windows/import/MarkerGroupImportController.h"
#include "tessivane/windows/import/ProteinsImportController.h"
#include "textimport/IonGroupImportOperation.h"
#include "textimport/MolecularMarkerImportOperation.h"
#include "textimport/ProteinsImportOperation.h"

namespace tessivane {

OpenPanelRequest TextImportAction::ionGroupsOpenPanelRequest() {
  return OpenPanelRequest{.message = "Open chromatographic ion profile text files.", .allowedFileTypes = {"txt"}};
}

OpenPanelRequest TextImportAction::molecularMarkersOpenPanelRequest() {
  return OpenPanelRequest{.message = "Open Molecular Marker text files.", .allowedFileTypes = {"txt"}};
}

OpenPanelRequest TextImportAction::proteinsOpenPanelRequest() {
  return OpenPanelRequest{.message = "Open Proteins text files.", .allowedFileTypes = {"txt"}};
}

// Only a count of 1 takes the singular; 0 would read "Importing 0 ion profile files."
std::string TextImportAction::ionProfilesMessage(std::size_t count) {
  return count == 1 ? "Importing an ion profile file." : fmt::format("Importing {} ion profile files.", count);
}

// Here 0 takes the singular as well, unlike in the other two messages. The count passed in is that
// of the analysed files, which can be 0 even though files were chosen.
std::string TextImportAction::markerProfilesMessage(std::size_t count) {
  return count < 2 ? "Importing a marker profile file." : fmt::format("Importing {} marker profile files.", count);
}

std::string TextImportAction::proteinFilesMessage(std::size_t count) {
  return count == 1 ? "Importing a protein file." : fmt::format("Importing {} protein files.", count);
}

// An empty result tells the callers to stop, and the library is then left as it was. Otherwise the
// check for a data collection runs before the caller creates its operation.
std::vector<std::filesystem::path> TextImportAction::chooseFiles(const OpenPanelRequest& request) {
  QWidget* library = host_.libraryWindow ? host_.libraryWindow() : nullptr;
  std::vector<std::filesystem::path> chosen = host_.panels->runOpenPanel(request, library);
  if (!chosen.empty() && host_.checkForDataCollections) host_.checkForDataCollections();
  return chosen;
}

// Gives null when the host has no factory or the factory returns nothing, and the callers pass
// that null on to the operation. The message and maximum are set here, but the window is not
// shown.
std::shared_ptr<ProgressManager> TextImportAction::progressWindow(const std::string& message,
                                                                  std::size_t maximum) const {
  std::shared_ptr<ProgressManager> progress = host_.makeProgressManager ? host_.makeProgressManager() : nullptr;
  if (progress == nullptr) return nullptr;
  progress->setMessageText(message);
  progress->setMaximumIndicatorValue(static_cast<double>(maximum));
  return progress;
}

// Shared last step of the three imports. The window is loaded before its table is filled, and is
// shown once the rows, the selection and the host's bookkeeping are in place.
void TextImportAction::openWindow(const std::shared_ptr<DataImportController>& controller,
                                  std::vector<Value::Dictionary> rows) {
  controller->loadWindow();
  // Must be read before rows is moved into the table, since rows cannot be relied on afterwards.
  const bool anyRow = !rows.empty();
  controller->fileTableController().setContent(std::move(rows));
  if (anyRow) controller->fileTableController().setSelectionIndexes({0});  // the first file's preview
  // The callers pass a temporary pointer and nothing here stores it, so the host's list is what
  // keeps the controller after this method returns.
  if (host_.addImportWindowController) host_.addImportWindowController(controller);
  controller->showWindow();
}

// The progress maximum counts the chosen files, not the analysed rows: 5 chosen files of which 4
// give rows show a maximum of 5.
void TextImportAction::importIonGroups() {
  const std::vector<std::filesystem::path> chosen = chooseFiles(ionGroupsOpenPanelRequest());
  if (chosen.empty()) return;
  // The same operation goes to the progress setup and to the controller, so the window later runs
  // the one that was prepared here.
  auto operation = std::make_shared<IonGroupImportOperation>(host_.environment.services);
  std::vector<Value::Dictionary> rows = IonGroupImportController::analyse(chosen);
  operation->setProgressManager(progressWindow(ionProfilesMessage(chosen.size()), chosen.size()));
  openWindow(IonGroupImportController::make(*host_.defaults, host_.panels, host_.environment, operation),
             std::move(rows));
}

void TextImportAction::importMolecularMarkers() {
  const std::vector<std::filesystem::path> chosen = chooseFiles(molecularMarkersOpenPanelRequest());
  if (chosen.empty()) return;
  auto operation = std::make_shared<MolecularMarkerImportOperation>(host_.environment.services);
  std::vector<Value::Dictionary> analysed = MarkerGroupImportController::analyse(chosen);
  operation->setProgressManager(progressWindow(markerProfilesMessage(analysed.size()), analysed.size()));
  // Exactly one row goes to the window. Three analysed files give a progress maximum of 3 and one
  // row, the first; with none analysed the row is an empty dictionary, so openWindow still selects
  // row 0.
  std::vector<Value::Dictionary> rows{analysed.empty() ? Value::Dictionary{} : analysed.front()};
  openWindow(MarkerGroupImportController::make(*host_.defaults, host_.panels, host_.environment, operation),
             std::move(rows));
}

// Follows the same course as the ion groups, with the chosen files as the progress maximum.
// ProteinsImportController::make needs the concrete operation type, which is why the operation is
// created here.
void TextImportAction::importProteins() {
  const std::vector<std::filesystem::path> chosen = chooseFiles(proteinsOpenPanelRequest());
  if (chosen.empty()) return;
  auto operation = std::make_shared<ProteinsImportOperation>(host_.environment.services);
  std::vector<Value::Dictionary> rows = ProteinsImportController::analyse(chosen);
  operation->setProgressManager(progressWindow(proteinFilesMessage(chosen.size()), chosen.size()));
  openWindow(ProteinsImportController::make(*host_.defaults, host_.panels, host_.environment, operation),
             std::move(rows));
}

}  // namespace tessivane
