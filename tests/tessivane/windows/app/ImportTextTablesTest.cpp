// File > Import Proteins... and Import Ion Groups... from start to end in the application with its
// store stack: two protein files, one of them without a sequence column, go through the header-line
// question and the not-importable warning; an ion profile is imported to the end with its summary,
// and the new ion group is listed in the library window.
//
// On a real X server (the xvfb run) the protein window, the header-line question and the ion group
// summary are kept as pictures.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMainWindow>
#include <fstream>
#include <string>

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
#include "tessivane/windows/import/IonGroupImportController.h"
#include "tessivane/windows/import/ProteinsImportController.h"
#include "tessivane/windows/import/ScriptedImportPanels.h"
#include "tessivane/windows/library/LibraryListViewController.h"
#include "tessivane/windows/library/LibraryWindowController.h"
#include "tessivane/windows/library/TableOfContentController.h"
#include "textimport/TextFileDescription.h"

// A namespace of its own: the files of this test executable are compiled together.
namespace tessivane::import_text_tables_test {
namespace {

namespace fs = std::filesystem;
using TextKeys = TextFileDescription::Keys;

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

// Shows the alert as the application would, for its picture, and closes it.
void pictureAlert(const AlertRequest& alert, const char* name) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
  ApplicationControlGUI::defaultServices().presentAlert(alert, nullptr, {});
  keepPicture(name);
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) dialog->reject();
}

// The defaults of a start without the introductory window.
fs::path quietDefaults(const fs::path& home) {
  fs::path file = home / "defaults.json";
  std::ofstream(file) << R"({"showIntroductoryWindow": false})";
  return file;
}

// The picture run on a real X server names its suite apart from the offscreen run.
#ifndef TESSIVANE_IMPORT_TEXT_TABLES_SUITE
#define TESSIVANE_IMPORT_TEXT_TABLES_SUITE ImportTextTables
#endif

class TESSIVANE_IMPORT_TEXT_TABLES_SUITE : public ::testing::Test {
protected:
  TESSIVANE_IMPORT_TEXT_TABLES_SUITE() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  ~TESSIVANE_IMPORT_TEXT_TABLES_SUITE() override {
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

  // The names in the library window's list of ion groups (shown for this).
  QStringList listedIonGroups() const {
    LibraryWindowController* library = gui->libraryWindowController();
    library->tableOfContentController().setSelectionPath({0, 3});
    LibraryListViewController* groups = library->windowContentViewController().listViewControllerOf("Ion Groups");
    QStringList names;
    for (std::size_t row = 0; groups != nullptr && row < groups->libraryListTableController().count(); ++row)
      if (const auto* group = groups->libraryListTableController().objectAtArrangedIndex(row).as<StoredObject>())
        names << QString::fromStdString(group->objectName());
    return names;
  }

  template <class Controller>
  std::shared_ptr<Controller> windowOf() const {
    for (const auto& window : gui->importWindowControllers())
      if (auto found = std::dynamic_pointer_cast<Controller>(window)) return found;
    return nullptr;
  }

  bool waitForAlerts(std::size_t count) {
    return QTest::qWaitFor([&] { return panels->alerts.size() >= count; }, testing::guiWaitLimitMs);
  }

  void trigger(std::string_view selector, const char* title) {
    QAction* item = gui->mainMenu().action(selector);
    ASSERT_NE(item, nullptr) << title;
    EXPECT_EQ(item->text(), QString::fromLatin1(title));
    EXPECT_TRUE(item->isEnabled()) << title;
    item->trigger();
  }

  testing::TemporaryFolder home{"tessivane-text-tables"};
  UserDefaults defaults{quietDefaults(home.path())};
  std::shared_ptr<testing::ScriptedImportPanels> panels = std::make_shared<testing::ScriptedImportPanels>();
  std::unique_ptr<ApplicationControlGUI> gui;
  std::unique_ptr<ApplicationControl> control;
  std::vector<std::string> otherAlerts;
};

TEST_F(TESSIVANE_IMPORT_TEXT_TABLES_SUITE, ProteinsAreAskedAboutAndAnIonProfileIsListed) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());

  // Two protein files, each asked about its header line; the second has no sequences.
  panels->answerNextOpenPanel(
      {testing::testDataPath("text/proteins-utf8.txt"), testing::testDataPath("text/proteins-without-sequence.txt")});
  trigger(MainMenu::importProteinsSelector, "Import Proteins...");
  auto proteins = windowOf<ProteinsImportController>();
  ASSERT_NE(proteins, nullptr);
  ASSERT_EQ(proteins->fileTableController().count(), 2u);
  EXPECT_EQ(rowText(proteins->fileTableController().objectAtArrangedIndex(1), TextKeys::fileIsImportable), "No");
  EXPECT_TRUE(proteins->window()->isVisible());
  proteins->window()->move(60, 60);
  keepPicture("protein-import-window");

  proteins->importFiles();
  ASSERT_EQ(panels->alerts.size(), 1u);
  const AlertRequest question = panels->alerts[0].alert;
  EXPECT_EQ(question.messageText, "Does the file \"proteins-utf8\" has a column header line ?");
  pictureAlert(question, "protein-header-question");
  panels->alerts[0].completion(AlertRequest::firstButtonReturn);
  ASSERT_EQ(panels->alerts.size(), 2u);
  panels->alerts[1].completion(AlertRequest::secondButtonReturn);  // the names' file: no header line
  ASSERT_EQ(panels->alerts.size(), 3u);
  EXPECT_EQ(panels->alerts[2].alert.messageText, "Some files will not be imported.");
  panels->alerts[2].completion(AlertRequest::firstButtonReturn);
  ASSERT_TRUE(waitForAlerts(4));
  EXPECT_EQ(panels->alerts[3].alert.messageText, "Protein group successfully imported");
  EXPECT_TRUE(gui->importWindowControllers().empty());

  // An ion profile to the end: its summary, and the new group in the library's list.
  panels->answerNextOpenPanel({testing::testDataPath("text/ion-profile.txt")});
  trigger(MainMenu::importIonGroupsSelector, "Import Ion Groups...");
  auto ions = windowOf<IonGroupImportController>();
  ASSERT_NE(ions, nullptr);
  ions->importFiles();
  ASSERT_TRUE(waitForAlerts(5));
  const AlertRequest summary = panels->alerts[4].alert;
  EXPECT_EQ(summary.messageText, "Ion group successfully imported");
  EXPECT_EQ(summary.informativeText, "250 ions imported.");
  EXPECT_TRUE(control->terminationActivityCounter().isIdle());
  ASSERT_TRUE(QTest::qWaitFor([&] { return listedIonGroups().contains(QStringLiteral("ion-profile")); },
                              testing::guiWaitLimitMs))
      << listedIonGroups().join(QStringLiteral(", ")).toStdString();
  viewer()->raise();
  viewer()->activateWindow();
  pictureAlert(summary, "ion-group-import-summary");
  EXPECT_TRUE(otherAlerts.empty());
}

}  // namespace
}  // namespace tessivane::import_text_tables_test
