// The export actions started for real on the application's store: a run imported by the MS data
// import service is exported as mzML through the save panel with its check box and the progress
// window, and the file imports again with as many spectra; an ion group of the run is exported as
// text and read back byte for byte. The panels are Qt's own, answered by the test as a user would.
//
// On a real X server (the xvfb run) the panel, the progress window and the result alert are kept
// as pictures.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/ipc/ConnectionSet.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/IonGroup.h"
#include "stored/TessivaneModel.h"
#include "stored/ions/ChromatographicIon.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/ApplicationControl.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/windows/app/ApplicationControlGUI.h"
#include "tessivane/windows/app/ApplicationExportActions.h"
#include "tessivane/windows/app/ExportPanels.h"
#include "tessivane/windows/import/MassDataImportController.h"
#include "tessivane/windows/import/ScriptedImportPanels.h"
#include "tessivane/windows/library/LibraryWindowController.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Qt names its X11 platform plugin "xcb". Under another plugin, such as offscreen, this is false:
// no picture is kept, while the checks of the test run all the same.
bool exportOnRealScreen() {
  return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// QTest::qWait runs the event loop, so a caller in the middle of handling an update passes settle
// as false to keep other events from running in between.
void keepExportPicture(const char* name, bool settle = true) {
  if (!exportOnRealScreen()) return;
  if (settle) QTest::qWait(200);  // let the window manager map and paint what was just shown
  testing::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), name);
}

// Answers the next save panel as a user would once it is up: use works the panel (its accessory
// view), then the file is typed in and the panel accepted.
void answerSavePanel(const fs::path& file, std::function<void(QFileDialog&)> use = {}) {
  // Call this before the export that opens the panel. The panel does not exist yet, so a timer
  // looks for it from whichever event loop is running, one run by the panel itself included.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, file, use] {
    // The cast gives null when no modal widget is up or when it is something other than a file
    // dialog; the timer then simply looks again 20 ms later.
    auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (panel == nullptr || !panel->isVisible()) return;
    // Stopped before use runs, because use may itself wait in the event loop (keepExportPicture
    // does) and a running timer would then answer the same panel a second time.
    poll->stop();
    poll->deleteLater();
    if (use) use(*panel);
    panel->setDirectory(QString::fromStdString(file.parent_path().string()));
    // Typed over the proposed name, as a user does.
    if (auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      name->setText(QString::fromStdString(file.filename().string()));
    // accept is a protected slot of QFileDialog, so it is reached by name through the meta-object.
    // The direct connection runs it before this call returns.
    QMetaObject::invokeMethod(panel, "accept", Qt::DirectConnection);
  });
  poll->start(20);
}

// The real progress window, kept as a picture just before the export closes it.
class PicturedProgressWindow final : public ProgressManager {
public:
  PicturedProgressWindow() : window_(ProgressWindowManager::make()) {}
  // Turns true once a close update has been forwarded and stays so. The flag is atomic because
  // updates may arrive outside the main thread, while the test reads it from its own.
  bool closed() const { return closed_; }

protected:
  // Passes an update on to the real window by its kind. The text kinds use update.text, the
  // numeric ones share update.number, and the accumulated state is not needed because the window
  // keeps its own.
  void present(const ProgressUpdate& update, const ProgressState&) override {
    using Kind = ProgressUpdate::Kind;
    switch (update.kind) {
      case Kind::messageText:
        window_->setMessageText(update.text);
        break;
      case Kind::infoText:
        window_->setInfoText(update.text);
        break;
      case Kind::maximumIndicatorValue:
        window_->setMaximumIndicatorValue(update.number);
        break;
      case Kind::indicatorValue:
        window_->setIndicatorValue(update.number);
        break;
      case Kind::incrementIndicator:
        window_->incrementProgressbarBy(update.number);
        break;
      case Kind::counter1:
        window_->setCounter1(static_cast<std::int64_t>(update.number));
        break;
      case Kind::counter2:
        window_->setCounter2(static_cast<std::int64_t>(update.number));
        break;
      case Kind::incrementCounter1:
        window_->incrementCounter1By(static_cast<std::int64_t>(update.number));
        break;
      case Kind::incrementCounter2:
        window_->incrementCounter2By(static_cast<std::int64_t>(update.number));
        break;
      case Kind::show:
        window_->showWindow();
        break;
      case Kind::close:
        // Taken before closeWindow, as there is nothing left to picture afterwards. The screen is
        // grabbed on the main thread only, and without settling, so that no other event runs
        // inside the update.
        if (MainQueue::shared().isMainThread()) keepExportPicture("export-mzml-progress", false);
        window_->closeWindow();
        closed_ = true;
        break;
    }
  }

private:
  std::shared_ptr<ProgressWindowManager> window_;
  std::atomic<bool> closed_{false};
};

// Binary mode keeps tabs and line ends as they were written. A file that cannot be opened gives an
// empty string, so the comparison with the expected text fails instead of throwing.
std::string exportedFileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#ifndef TESSIVANE_EXPORT_PICTURE_SUITE
// A build can define this name beforehand; the class, its constructor and destructor and TEST_F
// all follow it, so the same test can run as a suite of another name.
#define TESSIVANE_EXPORT_PICTURE_SUITE ExportActionsStarted
#endif

// Holds one whole application inside the test process. startUp has to come first: importRun and
// runs use gui and control, which are null until then.
class TESSIVANE_EXPORT_PICTURE_SUITE : public ::testing::Test {
protected:
  // home is already constructed when this body runs, and startUp creates the application later, so
  // the application finds the temporary folder in its environment. The 1 replaces a value set
  // before.
  TESSIVANE_EXPORT_PICTURE_SUITE() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  ~TESSIVANE_EXPORT_PICTURE_SUITE() override {
    // Operations still running on the store are waited for before the objects they work with go.
    // control is null if startUp never got as far as creating it.
    if (control) {
      if (auto operation = control->storeOperation()) (void)operation->waitUntilFinished();
      if (auto operation = control->tidekeeperLaunchOperation()) (void)operation->waitUntilFinished();
    }
    // The actions were built on services of control, and gui holds a pointer to control, so
    // control is destroyed after both.
    actions.reset();
    gui.reset();
    control.reset();
  }

  void startUp() {
    ApplicationControlGUI::Services services = ApplicationControlGUI::defaultServices();
    // Alerts outside the export are only recorded, never shown or completed. The test ends by
    // expecting none.
    services.presentAlert = [this](const AlertRequest& alert, QWidget*, ApplicationShell::AlertCompletion) {
      otherAlerts.push_back(alert.messageText);
    };
    // Leaving the application must not end the test process.
    services.exit = [](int) {};
    services.importPanels = importPanels;
    services.spectrumDescriptionsFolder = TESSIVANE_SPECTRUM_DESCRIPTIONS_DIR;
    services.connectToRawforge = [](ConnectionConfiguration configuration) {
      return ServiceConnection::launch({"rawforge", TESSIVANE_RAWFORGE_DIR}, std::move(configuration));
    };
    // The two refer to each other: control takes gui in its constructor, gui gets its pointer to
    // control afterwards, and init runs only once both links stand.
    gui = std::make_unique<ApplicationControlGUI>(services);
    control = std::make_unique<ApplicationControl>(*gui, tessivaneModel(), defaults, MainQueue::shared());
    gui->setApplicationControl(control.get());
    control->init();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
          return gui->libraryWindowController() != nullptr && gui->libraryWindowController()->window() != nullptr &&
                 gui->libraryWindowController()->window()->isVisible();
        },
        testing::guiWaitLimitMs));
    // The application's actions over real panels; the result alerts are real alerts, kept.
    auto panels = std::make_shared<ExportPanels>(
        [this](const AlertRequest& alert, QWidget* window, ExportPanels::AlertCompletion completion) {
          // Recorded before the real alert is shown, so the entry is there by the time shownAlert
          // finds the window. The default service is used here, not the recording one given to gui
          // above.
          exportAlerts.push_back(alert);
          ApplicationControlGUI::defaultServices().presentAlert(alert, window, std::move(completion));
        });
    actions = std::make_unique<ApplicationExportActions>(
        control->services(), ApplicationExportActions::Host{
                                 .panels = panels, .mainQueue = &MainQueue::shared(), .makeProgressWindow = [this] {
                                   // The fixture keeps a share of the window so that the test can
                                   // still ask closed() when the export has let go of its own.
                                   progress = std::make_shared<PicturedProgressWindow>();
                                   return std::shared_ptr<ProgressManager>(progress);
                                 }});
  }

  // Imports file through the MS data import window with the standard description file; answers
  // when the import's alert came.
  void importRun(const fs::path& file) {
    // Alerts of an earlier import would end the wait below at once, and this runs twice in the
    // test.
    importPanels->alerts.clear();
    importPanels->answerNextOpenPanel({file});
    gui->importDataFiles();
    // An alert ends the wait as well as a window does, so a refused file fails right away with the
    // alert's text and not after the time limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gui->importWindowControllers().empty() || !importPanels->alerts.empty(); },
                                testing::guiWaitLimitMs))
        << "open panels " << importPanels->openPanels.size() << ", sheets " << importPanels->sheetsBegun << "/"
        << importPanels->sheetsEnded << ", connections " << !control->xpcConnections().isEmpty();
    ASSERT_TRUE(importPanels->alerts.empty()) << importPanels->alerts.front().alert.messageText << ": "
                                              << importPanels->alerts.front().alert.informativeText;
    auto window = std::static_pointer_cast<MassDataImportController>(*gui->importWindowControllers().begin());
    importPanels->answerAlertsWith(AlertRequest::firstButtonReturn);
    importPanels->answerNextOpenPanel(
        {fs::path(TESSIVANE_SPECTRUM_DESCRIPTIONS_DIR) / "Standard spectrum model.dataModel"});
    window->selectSpectrumDescriptionFile(0);
    // Cleared once more so that front() below is the first alert raised after the import began,
    // not one from choosing the description.
    importPanels->alerts.clear();
    window->importFiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !importPanels->alerts.empty(); }, testing::guiWaitLimitMs));
    ASSERT_EQ(importPanels->alerts.front().alert.messageText, "Mass data files successfully imported.")
        << importPanels->alerts.front().alert.informativeText;
    importPanels->answerAlertsWith(std::nullopt);
  }

  // A failed fetch and an empty store both give an empty vector. The request sets no sort order,
  // so callers must not rely on positions.
  std::vector<Chromatogram*> runs() {
    Expected<ObjectList> fetched = control->managedObjectContext().executeFetchRequest(
        FetchRequest{.entityName = std::string(Chromatogram::entityName)});
    std::vector<Chromatogram*> found;
    if (fetched)
      for (ManagedObject* object : *fetched) found.push_back(static_cast<Chromatogram*>(object));
    return found;
  }

  // The visible alert the application shows, or nullptr.
  static Alert* shownAlert() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* alert = dynamic_cast<Alert*>(widget); alert != nullptr && alert->isVisible()) return alert;
    return nullptr;
  }

  // Declared first because defaults takes its path from it; members are destroyed in reverse, so
  // the folder also outlives the rest.
  testing::TemporaryFolder home{"tessivane-export"};
  UserDefaults defaults{home.path() / "defaults.json"};
  std::shared_ptr<testing::ScriptedImportPanels> importPanels = std::make_shared<testing::ScriptedImportPanels>();
  std::unique_ptr<ApplicationControlGUI> gui;
  std::unique_ptr<ApplicationControl> control;
  std::unique_ptr<ApplicationExportActions> actions;
  std::shared_ptr<PicturedProgressWindow> progress;
  std::vector<AlertRequest> exportAlerts;
  std::vector<std::string> otherAlerts;
};

TEST_F(TESSIVANE_EXPORT_PICTURE_SUITE, ARunExportedAsMzMLImportsAgainAndAnIonGroupReadsBack) {
  startUp();
  // A failed ASSERT inside startUp or importRun returns from that function only, so the test has
  // to ask and stop itself.
  ASSERT_FALSE(HasFatalFailure());
  importRun(testing::testDataPath("massdata/generated-12min.mzML"));
  ASSERT_FALSE(HasFatalFailure());
  std::vector<Chromatogram*> imported = runs();
  ASSERT_EQ(imported.size(), 1u);
  Chromatogram* run = imported.front();

  const fs::path exported = home.path() / "generated-12min-again.mzML";
  bool checkBoxOffered = false;
  // The finding is stored and checked later, since an ASSERT in this lambda would leave only the
  // lambda and the panel would still be accepted.
  answerSavePanel(exported, [&](QFileDialog& panel) {
    auto* checkBox = panel.findChild<QCheckBox*>();
    checkBoxOffered = checkBox != nullptr && checkBox->isVisible() && !checkBox->isChecked();
    keepExportPicture("export-mzml-panel");
  });
  actions->exportChromatogramInMZMLFormat(run);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownAlert() != nullptr; }, testing::guiWaitLimitMs));
  EXPECT_TRUE(checkBoxOffered);
  ASSERT_TRUE(progress && progress->closed()) << "closed before the alert";
  keepExportPicture("export-result-alert");
  ASSERT_EQ(exportAlerts.size(), 1u);
  EXPECT_EQ(exportAlerts[0].messageText, "Chromatogram\r\"generated-12min\"\rsuccessfully exported as mzML file.")
      << exportAlerts[0].informativeText;
  shownAlert()->done(0);
  ASSERT_TRUE(fs::is_regular_file(exported));
  const std::size_t spectra = run->spectrum().size();
  const std::size_t fragmentSpectra = run->fragmentSpectrum().size();
  // Built from the stored run, not from the file: 3 spectra and 2 fragment spectra would have to
  // read "3 spectra and 2 fragment spectra exported".
  EXPECT_EQ(exportAlerts[0].informativeText,
            std::to_string(spectra) + " spectra and " + std::to_string(fragmentSpectra) + " fragment spectra exported");

  importRun(exported);
  ASSERT_FALSE(HasFatalFailure());
  Chromatogram* again = nullptr;
  // Tells the new run by pointer, which relies on the context handing out the same object for the
  // first run in both fetches.
  for (Chromatogram* candidate : runs())
    if (candidate != run) again = candidate;
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->spectrum().size(), spectra);
  EXPECT_EQ(again->fragmentSpectrum().size(), fragmentSpectra);

  // An ion group of the run with its quantities there, as text.
  auto* group = *control->managedObjectContext().insertNewObject<IonGroup>("IonGroup");
  group->setIonGroupName("Two ions");
  auto charged = std::make_shared<ChromatographicIon>(445.25, 2, 3.5);
  // Charge 0 stands for no known charge here: its field in the exported text is expected to be
  // empty, not "0".
  auto uncharged = std::make_shared<ChromatographicIon>(512.125, 0, 1.25);
  group->addIons({charged, uncharged});
  ASSERT_TRUE(charged->setIonVolumeWithValue(1500.0, 2, *run).has_value());
  ASSERT_TRUE(uncharged->setIonVolumeWithValue(2500000.0, 2, *run).has_value());
  ASSERT_TRUE(control->managedObjectContext().save().has_value());
  const fs::path text = home.path() / "Two ions.txt";
  // Typed without an extension, yet the text is read from "Two ions.txt", so the export has to add
  // it.
  answerSavePanel(home.path() / "Two ions");
  actions->exportIonGroupInTextFormat(group);
  // Read without waiting, so the export must have finished when its call returns. The ion added
  // second comes first, and quantities are grouped in threes: 2500000.0 becomes "2 500 000".
  EXPECT_EQ(exportedFileText(text),
            "Precursor m/z\tRetention Time\tCharge State\tgenerated-12min\t\n"
            "512.125\t1.25\t\t2 500 000\t\n"
            "445.25\t3.5\t2\t1 500\t\n")
      << "the extension the panel hides is added";
  EXPECT_TRUE(otherAlerts.empty());
}

}  // namespace
}  // namespace tessivane
