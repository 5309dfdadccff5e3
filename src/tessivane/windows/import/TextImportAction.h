// TextImportAction - File > Import Ion Groups..., Import Molecular Markers... and Import
// Proteins...: the user chooses text tables, the library is given a data collection when it has
// none, the import operation analyses the files at once (on the main thread), a progress window is
// prepared for the operation (shown when it runs), and the import window opens with one row per
// analysed file. The window starts the import (TextTableImportController).
//
// Importing molecular markers lists only the first analysed file, and counts the analysed files,
// not the chosen ones, for the progress window. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "tessivane/windows/import/TextTableImportController.h"

class QWidget;

namespace tessivane {

class DataImportController;
class ImportPanels;
class ProgressManager;
class UserDefaults;

class TextImportAction {
public:
  struct Host {
    std::shared_ptr<ImportPanels> panels;
    UserDefaults* defaults = nullptr;
    TextTableImportController::Environment environment;
    // The library window, over which the open panel appears; nullptr: none.
    std::function<QWidget*()> libraryWindow{};
    // Makes sure the library holds a data collection.
    std::function<void()> checkForDataCollections{};
    // A new progress window, not shown yet.
    std::function<std::shared_ptr<ProgressManager>()> makeProgressManager{};
    // Keeps the new window's controller among the application's import windows.
    std::function<void(std::shared_ptr<DataImportController> controller)> addImportWindowController{};
  };

  static OpenPanelRequest ionGroupsOpenPanelRequest();
  static OpenPanelRequest molecularMarkersOpenPanelRequest();
  static OpenPanelRequest proteinsOpenPanelRequest();
  // The progress window's message for count files.
  static std::string ionProfilesMessage(std::size_t count);
  static std::string markerProfilesMessage(std::size_t count);
  static std::string proteinFilesMessage(std::size_t count);

  explicit TextImportAction(Host host) : host_(std::move(host)) {}

  void importIonGroups();
  void importMolecularMarkers();
  void importProteins();

private:
  // The files chosen in the panel, after the library has been given a data collection; none when
  // the user cancelled.
  std::vector<std::filesystem::path> chooseFiles(const OpenPanelRequest& request);
  std::shared_ptr<ProgressManager> progressWindow(const std::string& message, std::size_t maximum) const;
  void openWindow(const std::shared_ptr<DataImportController>& controller, std::vector<Value::Dictionary> rows);

  Host host_;
};

}  // namespace tessivane
