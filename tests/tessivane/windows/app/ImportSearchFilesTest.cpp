// File > Import Database Search Files... from start to end, with the real search result import
// service: a Mascot XML file, an mzIdentML file and a MaxQuant result folder are analysed in one
// go, the search result window lists the files and the MaxQuant window the folder, both on one
// connection; each imports with the service's progress window, its alert tells what was made, and
// the library's Database Searches list shows the new search results.
//
// On a real X server (the xvfb run) the windows, the MaxQuant preview, the progress window and the
// summary alert are kept as pictures.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QSlider>
#include <string>

#include "foundations/protocols/SearchResultFileDictionary.h"
#include "platform/ipc/ConnectionSet.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/settings/UserDefaults.h"
#include "stored/StoredObject.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/ApplicationControl.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/app/ApplicationControlGUI.h"
#include "tessivane/windows/import/MaxQuantSearchImportController.h"
#include "tessivane/windows/import/PreviewTextView.h"
#include "tessivane/windows/import/ScriptedImportPanels.h"
#include "tessivane/windows/import/SearchImportConnection.h"
#include "tessivane/windows/import/XMLSearchImportController.h"
#include "tessivane/windows/library/LibraryListViewController.h"
#include "tessivane/windows/library/LibraryWindowController.h"
#include "tessivane/windows/library/TableOfContentController.h"
#include "tessivane/windows/progress/ProgressWindow.h"

// A namespace of its own: the files of this test executable are compiled together.
namespace tessivane::import_search_files_test {
namespace {

namespace fs = std::filesystem;
using Keys = SearchResultFileDictionary;

std::string rowText(const Value::Dictionary& row, std::string_view key) {
  auto found = row.find(key);
  return found != row.end() && found->second.stringValue() != nullptr ? *found->second.stringValue() : std::string();
}

// The whole screen on a real X server; nothing offscreen.
void keepPicture(const char* name) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
  QTest::qWait(200);  // let the window manager map and paint what was just shown
  testing::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), name);
}

// The progress window being shown, or nullptr.
QWidget* shownProgressWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (dynamic_cast<ProgressWindow*>(widget) != nullptr && widget->isVisible()) return widget;
  return nullptr;
}

// The picture run on a real X server names its suite apart from the offscreen run.
#ifndef TESSIVANE_IMPORT_SEARCH_FILES_SUITE
#define TESSIVANE_IMPORT_SEARCH_FILES_SUITE ImportSearchFiles
#endif

class TESSIVANE_IMPORT_SEARCH_FILES_SUITE : public ::testing::Test {
protected:
  TESSIVANE_IMPORT_SEARCH_FILES_SUITE() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  ~TESSIVANE_IMPORT_SEARCH_FILES_SUITE() override {
    if (control) {
      if (auto operation = control->storeOperation()) (void)operation->waitUntilFinished();
      if (auto operation = control->tidekeeperLaunchOperation()) (void)operation->waitUntilFinished();
    }
    gui.reset();
    control.reset();
  }

  void startUp() {
    ApplicationControlGUI::Services services = ApplicationControlGUI::defaultServices();
    services.presentAlert = [this](const AlertRequest& alert, QWidget*, ApplicationShell::AlertCompletion) {
      otherAlerts.push_back(alert.messageText);
    };
    services.exit = [](int) {};
    services.importPanels = panels;
    services.connectToIdforge = [](ConnectionConfiguration configuration) {
      return ServiceConnection::launch({"idforge", TESSIVANE_IDFORGE_DIR}, std::move(configuration));
    };
    gui = std::make_unique<ApplicationControlGUI>(services);
    control = std::make_unique<ApplicationControl>(*gui, tessivaneModel(), defaults, MainQueue::shared());
    gui->setApplicationControl(control.get());
    control->init();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return viewer() != nullptr && viewer()->isVisible(); }, testing::guiWaitLimitMs));
  }

  QMainWindow* viewer() const {
    return gui && gui->libraryWindowController() ? gui->libraryWindowController()->window() : nullptr;
  }

  // The names in the library window's list of database searches (shown for this).
  QStringList listedSearches() const {
    LibraryWindowController* library = gui->libraryWindowController();
    library->tableOfContentController().setSelectionPath({0, 2});
    LibraryListViewController* searches =
        library->windowContentViewController().listViewControllerOf("Database Searches");
    QStringList names;
    for (std::size_t row = 0; searches != nullptr && row < searches->libraryListTableController().count(); ++row)
      if (const auto* search = searches->libraryListTableController().objectAtArrangedIndex(row).as<StoredObject>())
        names << QString::fromStdString(search->objectName());
    names.sort();
    return names;
  }

  template <class Controller>
  std::shared_ptr<Controller> windowOf() const {
    for (const auto& window : gui->importWindowControllers()) {
      if (std::is_same_v<Controller, XMLSearchImportController> &&
          std::dynamic_pointer_cast<MaxQuantSearchImportController>(window))
        continue;
      if (auto found = std::dynamic_pointer_cast<Controller>(window)) return found;
    }
    return nullptr;
  }

  // Waits for the alert after an import. The progress window of a small import is gone within a
  // moment: the first one seen is kept at once, on the screen while it is still there, else on
  // its own.
  bool waitForImportAlert(std::size_t count) {
    return QTest::qWaitFor(
        [&] {
          QWidget* progress = shownProgressWindow();
          if (progress != nullptr && !progressPictured && QGuiApplication::platformName() == QStringLiteral("xcb")) {
            QImage picture = progress->grab().toImage();
            QCoreApplication::processEvents();  // let it paint on the screen
            if (shownProgressWindow() != nullptr) picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            testing::saveScreenshot(picture, "search-import-progress");
            progressPictured = true;
          }
          return panels->alerts.size() >= count;
        },
        testing::guiWaitLimitMs);
  }

  // Shows the alert as the application would, for its picture, and closes it.
  void pictureAlert(const AlertRequest& alert, const char* name) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
    ApplicationControlGUI::defaultServices().presentAlert(alert, nullptr, {});
    keepPicture(name);
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) dialog->reject();
  }

  testing::TemporaryFolder home{"tessivane-search-import"};
  UserDefaults defaults{home.path() / "defaults.json"};
  std::shared_ptr<testing::ScriptedImportPanels> panels = std::make_shared<testing::ScriptedImportPanels>();
  std::unique_ptr<ApplicationControlGUI> gui;
  std::unique_ptr<ApplicationControl> control;
  std::vector<std::string> otherAlerts;
  bool progressPictured = false;
};

TEST_F(TESSIVANE_IMPORT_SEARCH_FILES_SUITE, SearchFilesAndAMaxQuantFolderAreImportedAndListed) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  QAction* menuItem = gui->mainMenu().action(MainMenu::importDatabaseSearchFilesSelector);
  ASSERT_NE(menuItem, nullptr);
  EXPECT_EQ(menuItem->text(), QStringLiteral("Import Database Search Files..."));
  EXPECT_TRUE(menuItem->isEnabled());

  const fs::path mascot = testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML");
  const fs::path mzid = testing::testDataPath("mzid/mascot_like_1_1.mzid");
  const fs::path maxQuant = testing::testDataPath("maxquant/TMT_complete");
  panels->answerNextOpenPanel({mascot, mzid, maxQuant});
  menuItem->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gui->importWindowControllers().size() == 2; }, testing::guiWaitLimitMs));
  auto files = windowOf<XMLSearchImportController>();
  auto folders = windowOf<MaxQuantSearchImportController>();
  ASSERT_NE(files, nullptr);
  ASSERT_NE(folders, nullptr);
  ASSERT_EQ(files->fileTableController().count(), 2u);
  EXPECT_EQ(rowText(files->fileTableController().objectAtArrangedIndex(0), Keys::typeOfData), "Mascot xml");
  EXPECT_EQ(rowText(files->fileTableController().objectAtArrangedIndex(1), Keys::typeOfData), "MZIdentML xml");
  ASSERT_EQ(folders->fileTableController().count(), 1u);
  EXPECT_EQ(rowText(folders->fileTableController().objectAtArrangedIndex(0), Keys::importable), "Yes");
  EXPECT_EQ(files->searchImportConnection(), folders->searchImportConnection());
  EXPECT_EQ(control->xpcConnections().size(), 1u);
  // The Mascot file's preview with its type mark in orange.
  EXPECT_FALSE(files->fileTextView()->highlights().empty());
  EXPECT_TRUE(files->fileTextView()->text().startsWith(QStringLiteral("<?xml")));
  files->window()->move(20, 40);
  folders->window()->move(260, 260);
  keepPicture("search-import-windows");

  // The folder's report, then the preview of its peptides table with the slider at its middle.
  EXPECT_FALSE(folders->fileTextView()->text().isEmpty());
  ASSERT_GE(folders->textFileController().count(), 3u);
  std::optional<std::size_t> peptides;
  for (std::size_t index = 0; index < folders->textFileController().count(); ++index)
    if (rowText(folders->textFileController().objectAtArrangedIndex(index), Keys::fileName) == "peptides.txt")
      peptides = index;
  ASSERT_TRUE(peptides.has_value());
  folders->textFileController().setSelectionIndexes({*peptides});
  const std::uint64_t size = fs::file_size(maxQuant / "peptides.txt");
  EXPECT_EQ(folders->endByteLocation(), size);
  EXPECT_EQ(folders->fileLocationSlider()->value(), static_cast<int>(size / 2));
  EXPECT_TRUE(folders->fileTextView()->text().startsWith(QStringLiteral("Sequence")));
  folders->window()->raise();
  folders->window()->activateWindow();
  keepPicture("maxquant-preview");

  // The search files first; the shared connection stays for the MaxQuant window.
  files->importFiles();
  ASSERT_TRUE(waitForImportAlert(1));
  const AlertRequest first = panels->alerts[0].alert;
  EXPECT_EQ(first.messageText, "Database search files successfully imported.") << first.informativeText;
  EXPECT_EQ(first.informativeText.substr(0, 23), "2 searches with 6 pepti") << first.informativeText;
  EXPECT_TRUE(folders->searchImportConnection()->isOpen());
  EXPECT_EQ(control->xpcConnections().size(), 1u);

  folders->importFiles();
  ASSERT_TRUE(waitForImportAlert(2));
  const AlertRequest second = panels->alerts[1].alert;
  // Most raw files of the folder keep no identification: a note names them.
  EXPECT_EQ(second.messageText, "Database search files imported with a note.") << second.informativeText;
  EXPECT_EQ(second.informativeText.substr(0, 13), "13 searches w") << second.informativeText;
  EXPECT_NE(second.informativeText.find("\rNote: The MaxQuant search results of 11 of the 13 raw files"),
            std::string::npos)
      << second.informativeText;
  EXPECT_TRUE(gui->importWindowControllers().empty());
  EXPECT_TRUE(control->xpcConnections().isEmpty());
  EXPECT_TRUE(control->terminationActivityCounter().isIdle());

  ASSERT_TRUE(QTest::qWaitFor([&] { return listedSearches().size() == 15; }, testing::guiWaitLimitMs))
      << listedSearches().join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(listedSearches().contains(QStringLiteral("MascotXMLFile_test_1")));
  EXPECT_TRUE(listedSearches().contains(QStringLiteral("mascot_like_1_1")));
  viewer()->raise();
  viewer()->activateWindow();
  pictureAlert(second, "search-import-summary");
  EXPECT_TRUE(otherAlerts.empty());
}

}  // namespace
}  // namespace tessivane::import_search_files_test
