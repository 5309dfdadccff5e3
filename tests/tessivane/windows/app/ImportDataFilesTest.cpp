// File > Import Data Files... from start to end, with the real MS data import service: the chosen
// text spectrum file and mzML file are analysed and listed in the MS data import window, the
// import runs with its progress window, its alert tells what was created, and the viewer lists the
// new run beside the data collection the action made.
//
// On a real X server (the xvfb run) the import window and the viewer are kept as pictures.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMainWindow>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "foundations/protocols/MassDataFileDictionary.h"
#include "numerics/spectrum/SpectrumModelFile.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ConnectionSet.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/SpectrumSingle.h"
#include "stored/StoredObject.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/ApplicationControl.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/app/ApplicationControlGUI.h"
#include "tessivane/windows/import/MassDataImportController.h"
#include "tessivane/windows/import/PreviewTextView.h"
#include "tessivane/windows/import/ScriptedImportPanels.h"
#include "tessivane/windows/library/LibraryListViewController.h"
#include "tessivane/windows/library/LibraryWindowController.h"
#include "tessivane/windows/library/TableOfContentController.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using Keys = MassDataFileDictionary;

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

// The picture run on a real X server names its suite apart from the offscreen run.
#ifndef TESSIVANE_IMPORT_DATA_FILES_SUITE
#define TESSIVANE_IMPORT_DATA_FILES_SUITE ImportDataFiles
#endif

class TESSIVANE_IMPORT_DATA_FILES_SUITE : public ::testing::Test {
protected:
  TESSIVANE_IMPORT_DATA_FILES_SUITE() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  ~TESSIVANE_IMPORT_DATA_FILES_SUITE() override {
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
    services.spectrumDescriptionsFolder = TESSIVANE_SPECTRUM_DESCRIPTIONS_DIR;
    services.connectToRawforge = [](ConnectionConfiguration configuration) {
      return ServiceConnection::launch({"rawforge", TESSIVANE_RAWFORGE_DIR}, std::move(configuration));
    };
    gui = std::make_unique<ApplicationControlGUI>(services);
    control = std::make_unique<ApplicationControl>(*gui, tessivaneModel(), defaults, MainQueue::shared());
    gui->setApplicationControl(control.get());
    control->init();
    ASSERT_TRUE(QTest::qWaitFor([this] { return viewer() != nullptr && viewer()->isVisible(); }, testing::guiWaitLimitMs));
  }

  QMainWindow* viewer() const {
    return gui && gui->libraryWindowController() ? gui->libraryWindowController()->window() : nullptr;
  }

  // The names in the library window's list of runs (shown for this).
  QStringList listedRuns() const {
    LibraryWindowController* library = gui->libraryWindowController();
    library->tableOfContentController().setSelectionPath({0, 1});
    LibraryListViewController* runs = library->windowContentViewController().listViewControllerOf("Chromatograms");
    QStringList names;
    for (std::size_t row = 0; runs != nullptr && row < runs->libraryListTableController().count(); ++row)
      if (const auto* run = runs->libraryListTableController().objectAtArrangedIndex(row).as<StoredObject>())
        names << QString::fromStdString(run->objectName());
    return names;
  }

  // File > Import Data Files... with the files chosen in its panel: the import window it opens.
  std::shared_ptr<MassDataImportController> importWindowWith(const std::vector<fs::path>& files) {
    panels->answerNextOpenPanel(files);
    gui->mainMenu().action(MainMenu::importDataFilesSelector)->trigger();
    if (!QTest::qWaitFor([&] { return !gui->importWindowControllers().empty(); }, testing::guiWaitLimitMs))
      return nullptr;
    return std::static_pointer_cast<MassDataImportController>(*gui->importWindowControllers().begin());
  }

  // A click on the window's Import button, and the alert that ends the import.
  std::optional<AlertRequest> importedAlert(MassDataImportController& window) {
    panels->alerts.clear();
    auto* import = qobject_cast<QAbstractButton*>(findByTag(window.window(), DataImportController::importTag));
    if (import == nullptr) return std::nullopt;
    import->click();
    if (!QTest::qWaitFor([&] { return !panels->alerts.empty(); }, testing::guiWaitLimitMs)) return std::nullopt;
    return panels->alerts.front().alert;
  }

  int listedCollections() const {
    const TableOfContentController& model = gui->libraryWindowController()->tableOfContentController();
    return model.rowCount(model.indexOfPath({1}));
  }

  // The fragment spectra of the imported run are centroided and stored with the description file's
  // model: every centroid of the file is a point of its own at its m/z; on the standard 0.01 grid
  // (not exact) a few closer than a step share one.
  void expectCentroidsStored(const fs::path& file, bool exact) {
    const std::string text = [&] {
      std::ifstream in(file, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    std::size_t centroids = 0;
    std::size_t fragmentSpectra = 0;
    for (std::size_t at = text.find("<spectrum "); at != std::string::npos; at = text.find("<spectrum ", at + 1)) {
      const std::string_view element(text.data() + at, text.find("</spectrum>", at) - at);
      if (element.find("name=\"ms level\" value=\"2\"") == std::string_view::npos) continue;
      ++fragmentSpectra;
      const std::size_t length = element.find("defaultArrayLength=\"") + 20;
      centroids += std::stoul(std::string(element.substr(length, element.find('"', length) - length)));
    }
    ASSERT_GT(fragmentSpectra, 0u);
    std::size_t stored = 0;
    std::size_t spectra = 0;
    double lowestMZ = 1e9;
    ManagedObjectContext& context = control->managedObjectContext();
    (void)context.performAndWait([&] {
      context.reset();
      Expected<ObjectList> runs =
          context.executeFetchRequest(FetchRequest{.entityName = std::string(Chromatogram::entityName)});
      ASSERT_TRUE(runs.has_value());
      ASSERT_EQ(runs->size(), 1u);
      for (SpectrumSingle* spectrum : static_cast<Chromatogram*>(runs->front())->fragmentSpectrum()) {
        ++spectra;
        stored += spectrum->dataArray().size();
        for (const XYPoint& point : spectrum->dataArray()) lowestMZ = std::min(lowestMZ, point.x);
      }
    });
    EXPECT_EQ(spectra, fragmentSpectra);
    EXPECT_LE(stored, centroids);
    EXPECT_GE(stored, exact ? centroids : centroids * 98 / 100);
    EXPECT_GT(lowestMZ, 50.0) << "no point collapsed to m/z 0";
  }

  testing::TemporaryFolder home{"tessivane-import"};
  UserDefaults defaults{home.path() / "defaults.json"};
  std::shared_ptr<testing::ScriptedImportPanels> panels = std::make_shared<testing::ScriptedImportPanels>();
  std::unique_ptr<ApplicationControlGUI> gui;
  std::unique_ptr<ApplicationControl> control;
  std::vector<std::string> otherAlerts;
};

TEST_F(TESSIVANE_IMPORT_DATA_FILES_SUITE, TextAndMzMLFilesAreImportedAndTheRunListed) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  QAction* menuItem = gui->mainMenu().action(MainMenu::importDataFilesSelector);
  ASSERT_NE(menuItem, nullptr);
  EXPECT_EQ(menuItem->text(), QStringLiteral("Import Data Files..."));
  EXPECT_TRUE(menuItem->isEnabled());

  const fs::path text = testing::testDataPath("massdata/DTAFile_test.dta");
  const fs::path mzML = testing::testDataPath("massdata/generated-12min.mzML");
  panels->answerNextOpenPanel({text, mzML});
  menuItem->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !gui->importWindowControllers().empty(); }, testing::guiWaitLimitMs));
  auto window = std::static_pointer_cast<MassDataImportController>(*gui->importWindowControllers().begin());
  ASSERT_EQ(window->fileTableController().count(), 2u);
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(0), Keys::typeOfData), "m/z-intensity pairs");
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(1), Keys::typeOfData), "mzML");
  EXPECT_EQ(control->xpcConnections().size(), 1u);
  EXPECT_EQ(listedCollections(), 1) << "a data collection was made";

  // The mzML file's preview, with its type mark in orange, and a description file for both files.
  window->fileTableController().setSelectionIndexes({1});
  EXPECT_FALSE(window->fileTextView()->highlights().empty());
  const SpectrumModel standard = SpectrumModel::standardSpectrumModel();
  const fs::path description = home.path() / "Orbitrap.dataModel";
  ASSERT_TRUE(SpectrumModelFile::write(description, &standard, &standard));
  panels->answerAlertsWith(AlertRequest::firstButtonReturn);  // for all files
  panels->answerNextOpenPanel({description});
  window->selectSpectrumDescriptionFile(1);
  keepPicture("import-mass-data-window");

  panels->alerts.clear();
  window->importFiles();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panels->alerts.empty(); }, testing::guiWaitLimitMs));
  const AlertRequest& result = panels->alerts.front().alert;
  EXPECT_EQ(result.messageText, "Mass data files successfully imported.") << result.informativeText;
  // The text file gives a spectrum of its own, the mzML file a run.
  EXPECT_EQ(result.informativeText, "One chromatogram and one spectrum created.");
  EXPECT_TRUE(gui->importWindowControllers().empty());
  EXPECT_TRUE(control->xpcConnections().isEmpty());
  EXPECT_TRUE(control->terminationActivityCounter().isIdle());

  ASSERT_TRUE(QTest::qWaitFor([&] { return listedRuns() == QStringList{QStringLiteral("generated-12min")}; },
                              testing::guiWaitLimitMs))
      << listedRuns().join(QStringLiteral(", ")).toStdString();
  keepPicture("import-viewer-with-runs");
  EXPECT_TRUE(otherAlerts.empty());
  expectCentroidsStored(mzML, false);
}

// A centroided run is proposed the shipped centroided description file, and the window says what
// that keeps: Import stores the run at once, every centroid of the file on a point of its own.
TEST_F(TESSIVANE_IMPORT_DATA_FILES_SUITE, ACentroidedRunImportsWithTheProposedShippedDescriptionFile) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  std::shared_ptr<MassDataImportController> window =
      importWindowWith({testing::testDataPath("massdata/generated-12min.mzML")});
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->fileTableController().count(), 1u);
  const Value::Dictionary& row = window->fileTableController().objectAtArrangedIndex(0);
  EXPECT_EQ(rowText(row, Keys::isMSCentroided), "No");
  EXPECT_EQ(rowText(row, Keys::isMSMSCentroided), "Yes");
  EXPECT_EQ(window->shippedDescriptionsFolder(), fs::path(TESSIVANE_SPECTRUM_DESCRIPTIONS_DIR));
  EXPECT_EQ(rowText(row, "spectrumModelFileName"), "Centroided spectrum model");
  ArrayControllerModel* model = window->fileTableModel();
  const int changes = model->columnIndex(std::string(MassDataImportController::importChangesColumn));
  EXPECT_EQ(model->index(0, changes).data(Qt::DisplayRole).toString(),
            QStringLiteral("MS: profile resampled; MS/MS: centroids kept within 1 ppm"));
  keepPicture("import-mass-data-window-proposed");

  auto* import = qobject_cast<QAbstractButton*>(findByTag(window->window(), DataImportController::importTag));
  ASSERT_NE(import, nullptr);
  import->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panels->alerts.empty(); }, testing::guiWaitLimitMs));
  const AlertRequest& result = panels->alerts.back().alert;
  EXPECT_EQ(result.messageText, "Mass data files successfully imported.") << result.informativeText;
  EXPECT_TRUE(control->xpcConnections().isEmpty());
  EXPECT_TRUE(otherAlerts.empty());
  expectCentroidsStored(testing::testDataPath("massdata/generated-12min.mzML"), true);
}

// A home named relative to the working folder, as a user writes TESSIVANE_HOME=homes/h: the
// spectra the service stores read back with their points.
TEST_F(TESSIVANE_IMPORT_DATA_FILES_SUITE, ARelativeHomeKeepsTheStoredSpectraReadable) {
  const fs::path workingFolder = fs::current_path();
  fs::create_directories(home.path() / "homes" / "h");
  fs::current_path(home.path());
  ::setenv("TESSIVANE_HOME", "homes/h", 1);
  struct Restore {
    fs::path folder;
    ~Restore() { fs::current_path(folder); }
  } restore{workingFolder};
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  std::shared_ptr<MassDataImportController> window =
      importWindowWith({testing::testDataPath("massdata/DTAFile_test.dta")});
  ASSERT_NE(window, nullptr);
  const std::optional<AlertRequest> result = importedAlert(*window);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->messageText, "Mass data files successfully imported.") << result->informativeText;
  ManagedObjectContext& context = control->managedObjectContext();
  (void)context.performAndWait([&] {
    context.reset();
    Expected<ObjectList> spectra =
        context.executeFetchRequest(FetchRequest{.entityName = std::string(SpectrumSingle::entityName)});
    ASSERT_TRUE(spectra.has_value());
    ASSERT_EQ(spectra->size(), 1u);
    EXPECT_GT(static_cast<SpectrumSingle*>(spectra->front())->dataArray().size(), 4u);
  });
}

// A usable run too short for its separation to be characterised imports, and the alert tells it as
// a success with a note that says why, not as an error.
TEST_F(TESSIVANE_IMPORT_DATA_FILES_SUITE, AShortRunImportsWithANoteNotAnError) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  std::shared_ptr<MassDataImportController> window =
      importWindowWith({testing::testDataPath("massdata/generated-5min.mzML")});
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->fileTableController().count(), 1u);
  const SpectrumModel standard = SpectrumModel::standardSpectrumModel();
  const fs::path description = home.path() / "Orbitrap.dataModel";
  ASSERT_TRUE(SpectrumModelFile::write(description, &standard, &standard));
  panels->answerNextOpenPanel({description});
  window->selectSpectrumDescriptionFile(0);

  const std::optional<AlertRequest> alert = importedAlert(*window);
  ASSERT_TRUE(alert.has_value());
  const AlertRequest& result = *alert;
  EXPECT_EQ(result.style, ReportStyle::informational);
  EXPECT_EQ(result.messageText, "Mass data files imported with a note.") << result.informativeText;
  EXPECT_EQ(result.informativeText.rfind("One chromatogram created.\rNote: The chromatographic "
                                         "separation of chromatogram \"generated-5min\" could not be characterized",
                                         0),
            0u)
      << result.informativeText;
  EXPECT_NE(result.informativeText.find("the run is too short"), std::string::npos) << result.informativeText;
  EXPECT_TRUE(otherAlerts.empty());
}

}  // namespace
}  // namespace tessivane
