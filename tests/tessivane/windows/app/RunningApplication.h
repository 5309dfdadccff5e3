// RunningApplication - both halves of the application started on a fresh store, as the program
// starts them, with its alerts kept as their message texts and the deletion program counted rather
// than started; imports of search files through the File menu and the real import service, whose
// open panel the test answers; the save panels of the export actions answered by the test; and a collection window that shows the panes of objects put into its
// collection, as a drop does. For the tests that use the application through its menus and panes.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>

#include "platform/ipc/ServiceConnection.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/ApplicationControl.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/windows/app/ApplicationControlGUI.h"
#include "tessivane/windows/app/ScriptedExportPanels.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/collection/DataCollectionWindowController.h"
#include "tessivane/windows/collection/DataCollectionWindowsManager.h"
#include "tessivane/windows/import/ScriptedImportPanels.h"
#include "tessivane/windows/import/XMLSearchImportController.h"
#include "tessivane/windows/library/LibraryWindowController.h"

namespace tessivane::testing {

class RunningApplication : public ::testing::Test {
public:
  // Answers the save or open panel that opens on window next: file typed as a user would.
  static bool answerFilePanel(QWidget& window, const std::filesystem::path& file);

protected:
  RunningApplication() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  ~RunningApplication() override {
    if (control) {
      if (auto operation = control->storeOperation()) (void)operation->waitUntilFinished();
      if (auto operation = control->tidekeeperLaunchOperation()) (void)operation->waitUntilFinished();
      (void)QTest::qWaitFor([this] { return control->defaultOperationQueue().operationCount() == 0; }, guiWaitLimitMs);
    }
    gui.reset();
    control.reset();
  }

  void startUp() {
    ApplicationControlGUI::Services services = ApplicationControlGUI::defaultServices();
    services.presentAlert = [this](const AlertRequest& alert, QWidget*, ApplicationShell::AlertCompletion completion) {
      alerts.push_back(alert.messageText);
      if (completion) completion(1000);
    };
    services.importPanels = importPanels;
    services.exportPanels = exportPanels;
    services.connectToIdforge = [](ConnectionConfiguration configuration) {
      return ServiceConnection::launch({"idforge", TESSIVANE_IDFORGE_DIR}, std::move(configuration));
    };
    gui = std::make_unique<ApplicationControlGUI>(services);
    control = std::make_unique<ApplicationControl>(*gui, tessivaneModel(), defaults, MainQueue::shared());
    gui->setApplicationControl(control.get());
    control->setDeletionProgramLauncher([this] { ++deletionProgramLaunches; });
    control->init();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return gui->libraryWindowController() != nullptr && gui->libraryWindowController()->window()->isVisible(); },
        guiWaitLimitMs));
  }

  ManagedObjectContext& context() { return control->managedObjectContext(); }

  // The search result that File > Import Database Search Files... makes of file (the import window
  // confirmed as its user would); nullptr when the import did not end in success.
  DatabaseSearchResult* importSearchFile(const std::filesystem::path& file) {
    const std::size_t alertsBefore = importPanels->alerts.size();
    const std::vector<DatabaseSearchResult*> before = allOf<DatabaseSearchResult>("DatabaseSearchResult");
    importPanels->answerNextOpenPanel({file});
    gui->mainMenu().action(MainMenu::importDatabaseSearchFilesSelector)->trigger();
    std::shared_ptr<XMLSearchImportController> window;
    if (!QTest::qWaitFor(
            [&] {
              for (const auto& shown : gui->importWindowControllers())
                if ((window = std::dynamic_pointer_cast<XMLSearchImportController>(shown))) return true;
              return false;
            },
            guiWaitLimitMs))
      return nullptr;
    window->importFiles();
    if (!QTest::qWaitFor([&] { return importPanels->alerts.size() > alertsBefore; }, guiWaitLimitMs)) return nullptr;
    if (importPanels->alerts.back().alert.messageText != "Database search files successfully imported.") return nullptr;
    for (DatabaseSearchResult* result : allOf<DatabaseSearchResult>("DatabaseSearchResult"))
      if (std::find(before.begin(), before.end(), result) == before.end()) return result;
    return nullptr;
  }

  template <typename T>
  std::vector<T*> allOf(const char* entity) {
    std::vector<T*> objects;
    Expected<std::vector<ManagedObject*>> fetched = context().executeFetchRequest(FetchRequest{.entityName = entity});
    if (fetched)
      for (ManagedObject* object : *fetched)
        if (auto* typed = dynamic_cast<T*>(object)) objects.push_back(typed);
    return objects;
  }

  template <typename T>
  T* insert(const char* entity, const std::string& name = {}) {
    T* made = context().insertNewObject<T>(entity).value();
    if (!name.empty()) made->setObjectName(name);
    return made;
  }

  // The pane of object (with the view type, empty for none) in the collection window, which is
  // made with the first pane.
  DisplayPane* showInCollectionWindow(ManagedObject& object, const std::string& viewType = {}) {
    Value::Dictionary asked;
    if (!viewType.empty()) asked[std::string(PaneKindRegistry::viewTypeKey)] = Value(viewType);
    const RepresentedObject represented{.storedObject = &object};
    std::shared_ptr<DisplayPane_DisplayManager> manager;
    if (window == nullptr) {
      if (collection == nullptr) collection = insert<DataCollection>("DataCollection", "Panes");
      window = gui->dataCollectionWindowsManager()->addWindowForController(gui->paneEnvironment(), collection, represented,
                                                                           asked);
      if (window == nullptr || window->graphicsViewController() == nullptr) return nullptr;
      DisplayPane* active = window->graphicsViewController()->activeView();
      return active;
    }
    manager = window->graphicsViewController()->arrangement().addViewControllerForDataObject(represented, asked);
    if (manager == nullptr) return nullptr;
    QTest::qWait(20);  // the grid places the new pane from the main queue
    return manager->view();
  }


  TemporaryFolder home{"tessivane-running"};
  UserDefaults defaults{home.path() / "defaults.json"};
  std::unique_ptr<ApplicationControlGUI> gui;
  std::unique_ptr<ApplicationControl> control;
  DataCollection* collection = nullptr;
  DataCollectionWindowController* window = nullptr;
  std::vector<std::string> alerts;
  std::shared_ptr<ScriptedImportPanels> importPanels = std::make_shared<ScriptedImportPanels>();
  std::shared_ptr<ScriptedExportPanels> exportPanels = std::make_shared<ScriptedExportPanels>();
  int deletionProgramLaunches = 0;
};

inline bool RunningApplication::answerFilePanel(QWidget& window, const std::filesystem::path& file) {
  QFileDialog* panel = nullptr;
  const bool opened = QTest::qWaitFor(
      [&] {
        for (QFileDialog* shown : window.findChildren<QFileDialog*>())
          if (shown->isVisible()) panel = shown;
        return panel != nullptr;
      },
      guiWaitLimitMs);
  if (!opened) return false;
  panel->setDirectory(QString::fromStdString(file.parent_path().string()));
  if (auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    name->setText(QString::fromStdString(file.filename().string()));
  else
    panel->selectFile(QString::fromStdString(file.string()));
  QMetaObject::invokeMethod(panel, "accept", Qt::DirectConnection);
  return true;
}

}  // namespace tessivane::testing
