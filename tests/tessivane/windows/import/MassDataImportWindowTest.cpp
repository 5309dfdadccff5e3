// The MS data import window and the action that opens it, against an MS data import service in the
// test process: the analysis and the window, failures of the service, the import and its alert,
// spectrum description files, the preview and the tool tips.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>

#include <QtGui/QResizeEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QWidget>
#include <QtTest/QTest>

#include "foundations/DataLibrary.h"
#include "foundations/ImportMark.h"
#include "foundations/protocols/MassDataFileDictionary.h"
#include "numerics/spectrum/SpectrumModelFile.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ConnectionSet.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataLibraryChanged.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/windows/import/MassDataImportAction.h"
#include "tessivane/windows/import/MassDataImportController.h"
#include "tessivane/windows/import/PreviewTextView.h"
#include "tessivane/windows/import/rules/SpectrumDescriptionCheck.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"

#include "InProcessImportService.h"
#include "ScriptedImportPanels.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using Keys = MassDataFileDictionary;

// Drives the MS data import from the menu action to the final alert, with a scripted service
// behind a real connection and scripted panels in place of dialogs. The fixture's host() wires the
// action to the test's store, defaults, connection set and panels. openWindowFor() queues the
// chosen files, runs the action and waits for the window that the analysis reply opens. Replies
// arrive asynchronously, so the tests queue panel answers before the call that asks for them and
// then wait on a condition with a limit. Teardown ends the service and waits for its consequences
// before the store goes.
Value referenceTo(const fs::path& file) { return FileReference::toFile(file)->toValue(); }

// Binary mode and an explicit length write the bytes as they are, zero bytes included. The preview
// test relies on this, as it compares positions in the file with positions in the text.
void writeFile(const fs::path& file, std::string_view bytes) {
  std::ofstream stream(file, std::ios::binary);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A row as the service's analysis makes it.
Value::Dictionary analysedRow(const Value& reference, std::string fileName, std::string type = "m/z-intensity pairs",
                              std::int64_t typePosition = -1, std::string centroided = "No",
                              std::int64_t centroidedPosition = -1) {
  // The MS/MS mark is fixed to "No" here; a test that needs centroided fragment spectra overwrites
  // the entry in the returned row.
  return {{std::string(Keys::fileURLData), reference},
          {std::string(Keys::fileName), std::move(fileName)},
          {std::string(Keys::typeOfData), std::move(type)},
          {std::string(Keys::typeOfDataPosition), typePosition},
          {std::string(Keys::isMSCentroided), centroided},
          {std::string(Keys::isMSMSCentroided), "No"},
          {std::string(Keys::centroidedPosition), centroidedPosition}};
}

// A spectrum model that holds a peak shape.
SpectrumModel modelWithPeakShape() {
  // The peak shape is what makes a model count as present: a file written from default-constructed
  // models is refused as containing no spectrum model, as the description file test shows.
  PeakDescription shape;
  shape.yEigenPeak = {0.25, 1.0, 0.25};
  SpectrumModel model;
  model.setPeakDescription(shape);
  return model;
}

// A missing key, a value that is not a string and an empty string all read as "". Where the
// difference matters, a test also asks the row whether it contains the key.
std::string rowText(const Value::Dictionary& row, std::string_view key) {
  auto found = row.find(key);
  return found != row.end() && found->second.stringValue() != nullptr ? *found->second.stringValue() : std::string();
}

// Stands in for the application around the import action. It keeps the import windows as the
// application would, in a set that a window leaves when it closes, and it lends the action its
// store, settings, connections and panels.
class MassDataImportWindow : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    defaults.registerDefaults(RegisteredDefaults::dictionary());
    // The analysis names each file it was given.
    service.setAnalysisAnswer([](const Value::Array& request) -> std::optional<Value::Array> {
      std::vector<Value::Dictionary> rows;
      for (const Value& reference : *request.at(0).arrayValue()) {
        fs::path path = FileReference::fromValue(reference)->canonicalPath();
        rows.push_back(analysedRow(reference, path.stem().string()));
      }
      return testing::InProcessRawforge::analysisReply(std::move(rows));
    });
  }

  void TearDown() override {
    // The handler that host() installs erases the window from this very set. Taking it off first
    // keeps a window that closes while it is destroyed from changing the set in the middle of
    // clear().
    for (const auto& window : windows) window->setCloseHandler({});
    windows.clear();
    service.die();
    // The service's end reaches each open connection's handlers on the connection's own thread,
    // and they remove it from the set: wait for that before the set goes with this test.
    EXPECT_TRUE(connections->waitUntilEmpty(std::chrono::milliseconds(testing::guiWaitLimitMs)));
    testing::InProcessImportService::finishSettlingOfEndedService(delegate.services());
  }

  // Built anew for each action. It holds the addresses of fixture members and lambdas that capture
  // the fixture, so an action made from it must not outlive the test.
  MassDataImportAction::Host host() {
    return MassDataImportAction::Host{
        .panels = panels,
        .defaults = &defaults,
        .connections = connections,
        .libraryWindow = [this] { return &library; },
        .checkForDataCollections = [this] { ++dataCollectionChecks; },
        .connect = service.connector(),
        .makeProgressManager = [] { return ProgressWindowManager::make(ProgressWindowManager::Options::forConnection()); },
        .storeFile = [this] { return delegate.URLForStore(); },
        .services = delegate.services(),
        .addImportWindowController =
            [this](std::shared_ptr<DataImportController> controller) {
              // Installed before the pointer is moved into the set. The handler finds the window
              // by address and does not capture the shared pointer, which would make the
              // controller own itself through its own handler.
              controller->setCloseHandler([this](DataImportController& closed) {
                // This may drop the last reference to the controller. Tests that look at a window
                // after it has closed therefore hold a shared pointer of their own.
                std::erase_if(windows, [&closed](const auto& held) { return held.get() == &closed; });
              });
              windows.insert(std::move(controller));
            },
        .mainQueue = &MainQueue::shared(),
    };
  }

  // The scripted analysis does not depend on the contents, but the file must exist: a path without
  // a file yields no reference and is left out of the request.
  fs::path textFile(const std::string& name, std::string_view bytes = "100.5\t2000\n101.5\t3000\n") {
    fs::path file = folder.path() / name;
    writeFile(file, bytes);
    return file;
  }

  // Runs the action with files chosen and waits for its window.
  std::shared_ptr<MassDataImportController> openWindowFor(std::vector<fs::path> files) {
    // The answer is queued first because the action asks for files at once. The set must be empty
    // before the call: a window left from earlier would end the wait immediately and be returned
    // in place of the new one. On a timeout the result is null, so callers assert on it before
    // they use it.
    panels->answerNextOpenPanel(std::move(files));
    MassDataImportAction(host()).importDataFiles();
    if (!QTest::qWaitFor([&] { return !windows.empty(); }, testing::guiWaitLimitMs)) return nullptr;
    return std::static_pointer_cast<MassDataImportController>(*windows.begin());
  }

  // Counts the alerts since the list was last cleared, not since this call, so a second import in
  // one test waits for 2. More alerts than asked for also end the wait; tests that allow exactly
  // one compare the size afterwards.
  bool waitForAlerts(std::size_t count) {
    return QTest::qWaitFor([&] { return panels->alerts.size() >= count; }, testing::guiWaitLimitMs);
  }

  // Members are destroyed in reverse order, so the windows go first and the delegate, which owns
  // the store, goes last.
  testing::TestProcessDelegate delegate;
  testing::TemporaryFolder folder{"mass-data-import"};
  UserDefaults defaults{folder.path() / "defaults.json"};
  std::shared_ptr<ConnectionSet> connections = std::make_shared<ConnectionSet>();
  std::shared_ptr<testing::ScriptedImportPanels> panels = std::make_shared<testing::ScriptedImportPanels>();
  testing::InProcessRawforge service;
  QWidget library;
  int dataCollectionChecks = 0;
  std::set<std::shared_ptr<DataImportController>> windows;
};

// ---- The action ----------------------------------------------------------------------------------

TEST_F(MassDataImportWindow, ChosenFilesAreAnalysedAndListedInTheWindow) {
  const fs::path first = textFile("first.txt");
  const fs::path vanished = textFile("vanished.txt");
  const fs::path second = textFile("second.txt");
  // The file is deleted after its path was taken, so the panel returns three paths while a
  // reference can be made for two of them. The request and the table must both show two files,
  // still in the order chosen.
  fs::remove(vanished);
  std::shared_ptr<MassDataImportController> window = openWindowFor({first, vanished, second});
  ASSERT_NE(window, nullptr);

  ASSERT_EQ(panels->openPanels.size(), 1u);
  EXPECT_EQ(panels->openPanels[0],
            (OpenPanelRequest{"Select ASCII files for import.", {"txt", "mzXML", "xml", "mzML", "mzData"}, true}));
  EXPECT_EQ(ImportPanels::nameFilters(panels->openPanels[0]),
            (QStringList{"Importable files (*.txt *.mzXML *.xml *.mzML *.mzData)", "All files (*)"}));
  ASSERT_EQ(service.analysisRequests().size(), 1u);
  EXPECT_EQ(service.analysisRequests()[0].at(0), Value(Value::Array{referenceTo(first), referenceTo(second)}))
      << "a file without a reference is left out";
  EXPECT_EQ(dataCollectionChecks, 1);
  EXPECT_EQ(panels->sheetsBegun, 1);
  EXPECT_EQ(panels->sheetsEnded, 1);
  EXPECT_EQ(window->fileTableController().count(), 2u);
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(1), Keys::fileName), "second");
  EXPECT_TRUE(window->window()->isVisible());
  EXPECT_EQ(window->window()->objectName(), QStringLiteral("MassDataImportWindow"));
  // The analysis sheet has ended, yet the connection stays in the set, since the later import goes
  // over the same one.
  EXPECT_EQ(connections->size(), 1u) << "the window keeps the connection";
  EXPECT_NE(window->msImportConnection(), nullptr);
  EXPECT_EQ(window->fileTableController().singleSelectionIndex(), 0u);
  EXPECT_TRUE(panels->alerts.empty());
}

// Two ways to end up without a file: a cancelled panel, and a chosen path that does not exist. The
// counters run over both attempts, so zeros at the end mean that neither got as far as a
// connection, a sheet or the check for data collections.
TEST_F(MassDataImportWindow, NothingHappensWithoutAChosenFile) {
  MassDataImportAction(host()).importDataFiles();  // the panel is cancelled
  const fs::path gone = folder.path() / "gone.txt";
  panels->answerNextOpenPanel({gone});
  MassDataImportAction(host()).importDataFiles();
  EXPECT_EQ(service.connectionsMade(), 0);
  EXPECT_EQ(panels->sheetsBegun, 0);
  EXPECT_EQ(dataCollectionChecks, 0);
}

TEST_F(MassDataImportWindow, EmptyAnalysisShowsTheFailureSheetAndClosesTheConnection) {
  // An answer with no rows is a reply and differs from no reply at all, which the next test uses.
  // It takes the failure path: the sheet ends, an alert appears over the library window, the
  // connection is closed and no window opens.
  service.setAnalysisAnswer([](const Value::Array&) { return testing::InProcessRawforge::analysisReply({}); });
  panels->answerNextOpenPanel({textFile("unreadable.txt")});
  MassDataImportAction(host()).importDataFiles();
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(panels->alerts[0].alert.messageText, "Failure in importing data files");
  EXPECT_EQ(panels->alerts[0].alert.style, ReportStyle::warning);
  EXPECT_EQ(panels->alerts[0].alert.informativeText, "The contents of the files could not be analyzed.");
  EXPECT_EQ(panels->alerts[0].window, &library);
  EXPECT_EQ(panels->sheetsEnded, 1);
  EXPECT_TRUE(connections->isEmpty());
  EXPECT_TRUE(windows.empty());
}

TEST_F(MassDataImportWindow, ServiceEndingDuringTheAnalysisIsReportedOnce) {
  service.setAnalysisAnswer([](const Value::Array&) { return std::nullopt; });  // never answers
  panels->answerNextOpenPanel({textFile("a.txt")});
  MassDataImportAction(host()).importDataFiles();
  // Waits until the service has recorded the request, so that its end falls within the analysis
  // and not before it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.analysisRequests().size() == 1; }, testing::guiWaitLimitMs));
  service.die();
  ASSERT_TRUE(waitForAlerts(1));
  // The alert may come before the rest of the cleaning up, so the empty connection set and the
  // ended sheet are awaited as well.
  ASSERT_TRUE(QTest::qWaitFor([&] { return connections->isEmpty() && panels->sheetsEnded == 1; }, testing::guiWaitLimitMs));
  // One more turn of the event loop gives a second alert the chance to appear before the count is
  // checked.
  QTest::qWait(0);
  ASSERT_EQ(panels->alerts.size(), 1u);
  EXPECT_EQ(panels->alerts[0].alert.messageText, "The mass spectrometry data import process unexpectedly terminated.");
  EXPECT_EQ(panels->alerts[0].alert.informativeText, "Nothing of an incomplete import was left in the store.");
  EXPECT_TRUE(windows.empty());
}

// ---- Import ---------------------------------------------------------------------------------------

TEST_F(MassDataImportWindow, ImportSendsTheRowsAndReportsWhatWasCreated) {
  // The counts return in the alert's text: 1 chromatogram is written as "One chromatogram" and 250
  // spectra with the number.
  service.setImportAnswer([](const Value::Array&) { return testing::InProcessRawforge::importReply(250, 1, {}, false); });
  std::shared_ptr<MassDataImportController> window = openWindowFor({textFile("a.txt"), textFile("b.txt")});
  ASSERT_NE(window, nullptr);
  // A copy taken before the import, since importFiles() closes the window. It is later compared
  // with the rows the service received.
  const std::vector<Value::Dictionary> rows = window->fileTableController().content();
  Value userInfo;
  // The subscription is kept in a variable for the whole test, because the notification is awaited
  // further down, after the alert.
  Subscription changes = NotificationCenter::defaultCenter().addObserver(
      std::string(dataLibraryChangedNotification), nullptr,
      [&](const Notification& notification) { userInfo = notification.userInfo; });

  // The window closes at once, without waiting for the reply. The checks up to the wait therefore
  // see the state during the import: the window has left the set and the activity "Spectra import"
  // holds off termination.
  window->importFiles();
  EXPECT_FALSE(window->window()->isVisible());
  EXPECT_TRUE(windows.empty()) << "the closed window left the application's import windows";
  EXPECT_EQ(delegate.terminationActivityCounter().activeReasons(), std::vector<std::string>{"Spectra import"});
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(panels->alerts[0].alert.style, ReportStyle::informational);
  EXPECT_EQ(panels->alerts[0].alert.messageText, "Mass data files successfully imported.");
  EXPECT_EQ(panels->alerts[0].alert.informativeText, "One chromatogram and 250 spectra created.");
  EXPECT_EQ(panels->alerts[0].window, nullptr) << "application-modal";
  ASSERT_EQ(service.importRequests().size(), 1u);
  Value::Array sent;
  for (const Value::Dictionary& row : rows) sent.emplace_back(row);
  EXPECT_EQ(service.importRequests()[0].at(0), Value(sent));
  EXPECT_TRUE(connections->isEmpty());
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());
  EXPECT_EQ(delegate.lastTerminationEnablingReason(), "Spectra import finished");
  // The notification has its own wait, as it need not have arrived when the alert does.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !userInfo.isNull(); }, testing::guiWaitLimitMs));
  EXPECT_EQ(*userInfo.find(insertedObjectIDsKey), Value(Value::Array{})) << "URIs of no object of this store";
}

TEST_F(MassDataImportWindow, ImportErrorsAreListedAndCancellationTold) {
  std::vector<Error> errors;
  // Seven errors are more than the alert lists. The text holds six carriage returns and ends with
  // "\r...", which fits six numbered entries followed by dots in place of the seventh. The reply
  // is also marked as cancelled, but with errors present the alert speaks of the errors.
  for (int index = 1; index <= 7; ++index)
    errors.push_back(Error::malformedInput("the file \"run " + std::to_string(index) + "\" cannot be read"));
  service.setImportAnswer([errors](const Value::Array&) {
    return testing::InProcessRawforge::importReply(0, 0, errors, true);
  });
  std::shared_ptr<MassDataImportController> window = openWindowFor({textFile("a.txt")});
  ASSERT_NE(window, nullptr);
  window->importFiles();
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(panels->alerts[0].alert.messageText, "Multiple errors occurred while importing mass data files.");
  EXPECT_EQ(panels->alerts[0].alert.style, ReportStyle::warning);
  const std::string& list = panels->alerts[0].alert.informativeText;
  // Takes the first line with its carriage return. If the text had none, find would give npos,
  // adding 1 would wrap to 0, and the empty result would fail the comparison.
  EXPECT_EQ(list.substr(0, list.find('\r') + 1), "1 : the file \"run 1\" cannot be read\r");
  EXPECT_EQ(list.substr(list.size() - 4), "\r...");
  EXPECT_EQ(std::count(list.begin(), list.end(), '\r'), 6);

  // Without errors the cancelled flag decides the message, even though 3 spectra were created.
  service.setImportAnswer([](const Value::Array&) { return testing::InProcessRawforge::importReply(3, 0, {}, true); });
  window = openWindowFor({textFile("b.txt")});
  ASSERT_NE(window, nullptr);
  window->importFiles();
  // The first import's alert is still in the list, so the second one makes 2.
  ASSERT_TRUE(waitForAlerts(2));
  EXPECT_EQ(panels->alerts[1].alert.messageText, "The import was canceled.");
  EXPECT_EQ(panels->alerts[1].alert.informativeText, "");
}

// The service ends while it imports: the half run it left goes at once, and the alert says so.
TEST_F(MassDataImportWindow, ServiceEndingDuringTheImportEnablesTerminationAgain) {
  // The held reply keeps the import running for as long as the test needs to prepare the store.
  service.setImportAnswer([](const Value::Array&) { return std::nullopt; });
  std::shared_ptr<MassDataImportController> window = openWindowFor({textFile("a.txt")});
  ASSERT_NE(window, nullptr);
  window->importFiles();
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.importRequests().size() == 1; }, testing::guiWaitLimitMs));
  EXPECT_FALSE(delegate.terminationActivityCounter().isIdle());
  ManagedObjectContext& context = delegate.managedObjectContext();
  {  // What the service stored of its run before it ended.
    // Builds what a half-finished import leaves: a data folder, a saved run that points to it and
    // the import mark inside that folder. It must be complete before die(), whose settling looks
    // for it. The local variable hides the fixture's temporary folder within this block.
    const std::string folder = delegate.dataLibrary()->createDataFolderForChromatogramWithBaseName("half").value();
    auto* run = context.insertNewObject<Chromatogram>(Chromatogram::entityName).value();
    run->setChromatogramName("half");
    run->setDataFolderRelativePath(folder);
    ASSERT_TRUE(context.save().has_value());
    (void)ImportMark::place(ImportMark::inFolder(delegate.dataLibrary()->URLForRelativePath(folder).value())).value();
  }
  service.die();
  // Termination is enabled again and the alert is shown in separate steps, so each has its own
  // wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.terminationActivityCounter().isIdle(); }, testing::guiWaitLimitMs));
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(panels->alerts[0].alert.messageText, "The mass spectrometry data import process unexpectedly terminated.");
  EXPECT_EQ(panels->alerts[0].alert.informativeText,
            "Removed, as the import had stored them only in part: 1 run with 0 spectra.");
  // A failed fetch gives 99 and so fails the check; a fallback of 0 would pass for an empty store.
  EXPECT_EQ(context.countForFetchRequest({.entityName = "Chromatogram"}).value_or(99), 0u);
  EXPECT_TRUE(connections->isEmpty());
  EXPECT_FALSE(window->isImportPending());
}

TEST_F(MassDataImportWindow, CentroidedFileWithoutDescriptionIsNotImported) {
  // The first row holds profile data and needs no description. The second is marked as centroided
  // and has none, so it alone holds up the import. Its name contains quotation marks, which must
  // reach the message unchanged.
  service.setAnalysisAnswer([](const Value::Array& request) -> std::optional<Value::Array> {
    const Value::Array& references = *request.at(0).arrayValue();
    return testing::InProcessRawforge::analysisReply(
        {analysedRow(references[0], "profile run"), analysedRow(references[1], "centroided \"run\"", "mzML", -1, "Yes")});
  });
  std::shared_ptr<MassDataImportController> window = openWindowFor({textFile("a.txt"), textFile("b.txt")});
  ASSERT_NE(window, nullptr);
  // The folder does not exist yet. It is created below, after the alert, when its link is about to
  // be used.
  const fs::path shipped = folder.path() / "spectrum-descriptions";
  window->setShippedDescriptionsFolder(shipped);
  window->importFiles();
  ASSERT_EQ(panels->alerts.size(), 1u);
  // Copied out of the list, because activating the link later can add further alerts while this
  // one is still in use.
  const AlertRequest alert = panels->alerts[0].alert;
  EXPECT_EQ(alert.style, ReportStyle::critical);
  EXPECT_EQ(alert.messageText,
            "The file \"centroided \"run\"\" contains centroided data but has no valid spectrum description file assigned.");
  ASSERT_TRUE(alert.accessoryText.has_value());
  EXPECT_NE(alert.accessoryText->runs().size(), 1u) << "the word \"here\" links to the shipped files";
  EXPECT_TRUE(window->window()->isVisible());
  // Runs pending events, so that a request sent in spite of the alert would have a chance to show
  // up in the service's list.
  QTest::qWait(0);
  EXPECT_TRUE(service.importRequests().empty());
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());

  // The link chooses a description file for the failing row, in the folder of the shipped ones.
  ASSERT_TRUE(alert.linkActivated);
  const SpectrumModel shaped = modelWithPeakShape();
  const fs::path standard = shipped / "Standard spectrum model.dataModel";
  fs::create_directories(shipped);
  ASSERT_TRUE(SpectrumModelFile::write(standard, &shaped, &shaped));
  // Both answers are queued before the link is activated, since that call asks for the file and
  // then whether to use it for the other rows. With the second button the first row stays without
  // a description.
  panels->answerAlertsWith(AlertRequest::secondButtonReturn);  // not for every file
  panels->answerNextOpenPanel({standard});
  alert.linkActivated(std::string(SpectrumDescriptionCheck::shippedDescriptionsLink));
  ASSERT_FALSE(panels->openPanels.empty());
  EXPECT_EQ(panels->openPanels.back().message, "Select a representative spectrum description.");
  EXPECT_EQ(panels->openPanels.back().directory, shipped);
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(1), SpectrumDescriptionCheck::spectrumModelFileName),
            "Standard spectrum model");
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(0), SpectrumDescriptionCheck::spectrumModelFileName),
            "");
  // The check now passes: the centroided row has a readable model with peak shapes, and the other
  // row needs none.
  EXPECT_TRUE(window->importProcessParameterCheck());
}

// The Cancel button's action and the window's close box must leave the same state: no connection,
// no window in the set. The second half also shows that a new import can be started after a
// cancelled one.
TEST_F(MassDataImportWindow, CancelOrTheCloseBoxClosesTheConnection) {
  std::shared_ptr<MassDataImportController> cancelled = openWindowFor({textFile("a.txt")});
  ASSERT_NE(cancelled, nullptr);
  cancelled->cancelImportingFiles();
  EXPECT_TRUE(connections->isEmpty());
  EXPECT_FALSE(cancelled->window()->isVisible());
  EXPECT_TRUE(windows.empty());

  std::shared_ptr<MassDataImportController> closed = openWindowFor({textFile("b.txt")});
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(connections->size(), 1u);
  closed->window()->close();
  EXPECT_TRUE(connections->isEmpty()) << "a window closed without an import pending closes its connection";
  EXPECT_TRUE(windows.empty());
}

// "\u2212" removes the rows selected in the table, whichever and however many they are.
TEST_F(MassDataImportWindow, RemoveButtonRemovesTheSelectedRows) {
  // Five files give enough rows to remove one, several that are not adjacent, and then the rest.
  std::vector<fs::path> files;
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) files.push_back(textFile(name));
  std::shared_ptr<MassDataImportController> window = openWindowFor(files);
  ASSERT_NE(window, nullptr);
  auto* remove = qobject_cast<QAbstractButton*>(findByTag(window->window(), DataImportController::removeFileTag));
  ASSERT_NE(remove, nullptr);
  QTableView* table = window->fileTable();
  auto names = [&] {
    std::vector<std::string> listed;
    for (const Value::Dictionary& row : window->fileTableController().arrangedObjects())
      listed.push_back(rowText(row, Keys::fileName));
    return listed;
  };
  // Selects rows as a user does: a click, then Ctrl-clicks.
  auto select = [&](std::vector<int> rows) {
    table->clearSelection();
    for (int row : rows) {
      const QRect cell = table->visualRect(table->model()->index(row, 0));
      QTest::mouseClick(table->viewport(), Qt::LeftButton, row == rows.front() ? Qt::NoModifier : Qt::ControlModifier,
                        cell.center());
    }
  };

  struct Case {
    std::vector<int> selected;
    std::vector<std::string> left;
  };
  // The steps build on one another, and the row numbers refer to what the previous step left. From
  // a, b, c, d, e, row 1 removes b. Of a, c, d, e, rows 0, 2 and 3 remove a, d and e, which leaves
  // c. Row 0 then removes c.
  const Case cases[] = {
      {{}, {"a", "b", "c", "d", "e"}},  // nothing selected: nothing removed
      {{1}, {"a", "c", "d", "e"}},
      {{0, 2, 3}, {"c"}},
      {{0}, {}},  // the last row, so every row
  };
  for (const Case& step : cases) {
    select(step.selected);
    ASSERT_EQ(window->fileTableController().selectionIndexes().size(), step.selected.size());
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(names(), step.left);
    EXPECT_EQ(table->model()->rowCount(), static_cast<int>(step.left.size()));
    // The rows that move up into the gap must not inherit the selection, or another click on the
    // button would remove them too.
    EXPECT_TRUE(table->selectionModel()->selectedRows().empty());
  }

  // All rows selected at once.
  panels->answerNextOpenPanel({textFile("f.txt"), textFile("g.txt")});
  // An emptied window is still usable: adding files analyses them over the window's own connection
  // and fills the table again.
  window->addFile();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->fileTableController().count() == 2; }, testing::guiWaitLimitMs));
  table->selectAll();
  QTest::mouseClick(remove, Qt::LeftButton);
  EXPECT_EQ(window->fileTableController().count(), 0u);
  EXPECT_TRUE(window->window()->isVisible());
}

// ---- Spectrum description files ---------------------------------------------------------------------

TEST_F(MassDataImportWindow, DescriptionFilesAreReadBeforeTheyAreAssigned) {
  const SpectrumModel shaped = modelWithPeakShape();
  const SpectrumModel shapeless;
  const fs::path both = folder.path() / "both.dataModel";
  const fs::path msOnly = folder.path() / "ms only.dataModel";
  const fs::path fragmentOnly = folder.path() / "fragment.dataModel";
  const fs::path emptyShapes = folder.path() / "empty shapes.dataModel";
  // The two model arguments are the MS and the fragment spectrum model, and a null pointer leaves
  // one out. The files below therefore cover both present, one missing, and both present without a
  // peak shape.
  ASSERT_TRUE(SpectrumModelFile::write(both, &shaped, &shaped));
  ASSERT_TRUE(SpectrumModelFile::write(msOnly, &shaped, nullptr));
  ASSERT_TRUE(SpectrumModelFile::write(fragmentOnly, nullptr, &shaped));
  ASSERT_TRUE(SpectrumModelFile::write(emptyShapes, &shapeless, &shapeless));
  const fs::path empty = textFile("empty.dataModel", "");
  const fs::path foreign = textFile("foreign.dataModel", "<plist>not an archive</plist>");
  const fs::path folderFile = folder.path() / "folder.dataModel";
  fs::create_directory(folderFile);
  std::string truncated;
  {
    std::ifstream stream(both, std::ios::binary);
    // Reads a valid file back so that its first half can be written as a damaged one.
    truncated.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }
  const fs::path cut = textFile("cut.dataModel", truncated.substr(0, truncated.size() / 2));

  struct Case {
    fs::path file;
    std::string warning;  // empty: none
    std::string assignedName;
  };
  const std::string none = "The file does not contain a spectrum model.";
  const std::string incomplete = "The file does not contain a complete spectrum model.";
  // A file with one of the two models is assigned, with a warning that it is incomplete. A file
  // without a usable model is refused: the warning appears and the row stays without a name.
  const Case cases[] = {
      {both, "", "both"},
      {msOnly, incomplete, "ms only"},
      {fragmentOnly, incomplete, "fragment"},
      {emptyShapes, none, ""},
      {empty, none, ""},
      {foreign, none, ""},
      {folderFile, none, ""},
      {cut, none, ""},
  };
  std::shared_ptr<MassDataImportController> window = openWindowFor({textFile("a.txt")});
  ASSERT_NE(window, nullptr);
  panels->answerAlertsWith(AlertRequest::firstButtonReturn);
  // Each round first clears the row through a cancelled panel, so an empty name afterwards shows
  // that the file was refused and is not left over from an earlier round. Clearing the alerts
  // first lets each round expect exactly one or none.
  for (const Case& c : cases) {
    panels->alerts.clear();
    window->selectSpectrumDescriptionFile(99);  // no such row: nothing
    panels->answerNextOpenPanel({});            // Cancel clears the assignment
    window->selectSpectrumDescriptionFile(0);
    EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(0), "spectrumModelFileName"), "");
    panels->answerNextOpenPanel({c.file});
    window->selectSpectrumDescriptionFile(0);
    const Value::Dictionary& row = window->fileTableController().objectAtArrangedIndex(0);
    EXPECT_EQ(rowText(row, "spectrumModelFileName"), c.assignedName) << c.file;
    // rowText cannot tell a missing entry from an empty one, so the file reference is checked by
    // its key: a refused file must not leave a reference behind.
    EXPECT_EQ(row.contains("spectrumModelFileURLData"), !c.assignedName.empty()) << c.file;
    if (c.warning.empty()) {
      EXPECT_TRUE(panels->alerts.empty()) << c.file;
    } else {
      ASSERT_EQ(panels->alerts.size(), 1u) << c.file;
      EXPECT_EQ(panels->alerts[0].alert.messageText, c.warning) << c.file;
      EXPECT_EQ(panels->alerts[0].alert.style, ReportStyle::warning);
    }
  }
  EXPECT_EQ(panels->openPanels.back(),
            (OpenPanelRequest{"Select a representative spectrum description.", {"dataModel"}, false}));
  panels->alerts.clear();
  panels->answerNextOpenPanel({msOnly});
  window->selectSpectrumDescriptionFile(0);
  ASSERT_EQ(panels->alerts.size(), 1u);
  EXPECT_EQ(panels->alerts[0].alert.informativeText,
            "A fragment spectrum model is missing. The MS spectrum model is present.");
}

TEST_F(MassDataImportWindow, OneDescriptionFileCanServeEveryRowWithoutOne) {
  const SpectrumModel shaped = modelWithPeakShape();
  const fs::path first = folder.path() / "first.dataModel";
  const fs::path second = folder.path() / "second.dataModel";
  ASSERT_TRUE(SpectrumModelFile::write(first, &shaped, &shaped));
  ASSERT_TRUE(SpectrumModelFile::write(second, &shaped, &shaped));
  std::shared_ptr<MassDataImportController> window =
      openWindowFor({textFile("a.txt"), textFile("b.txt"), textFile("c.txt")});
  ASSERT_NE(window, nullptr);
  // Answering "No" assigns the file to row 2 alone, which leaves rows 0 and 1 without a
  // description for the next step.
  panels->answerAlertsWith(AlertRequest::secondButtonReturn);  // "No"
  panels->answerNextOpenPanel({first});
  window->selectSpectrumDescriptionFile(2);
  ASSERT_EQ(panels->alerts.size(), 1u);
  EXPECT_EQ(panels->alerts[0].alert.messageText,
            "Use this file for all imported data files without a spectrum description ?");
  EXPECT_EQ(panels->alerts[0].alert.buttons, (std::vector<std::string>{"Yes", "No"}));

  // Answering "Yes" for row 0 also fills row 1, which had none. Row 2 keeps "first", as a
  // description already chosen is not replaced.
  panels->answerAlertsWith(AlertRequest::firstButtonReturn);  // "Yes"
  panels->answerNextOpenPanel({second});
  window->selectSpectrumDescriptionFile(0);
  const auto& rows = window->fileTableController().content();
  EXPECT_EQ(rowText(rows[0], "spectrumModelFileName"), "second");
  EXPECT_EQ(rowText(rows[1], "spectrumModelFileName"), "second");
  EXPECT_EQ(rowText(rows[2], "spectrumModelFileName"), "first") << "a row with a description keeps it";
  EXPECT_EQ(rows[1].at("spectrumModelFileURLData"), referenceTo(second));

  // The button cell shows the name, and "Select file" without one.
  ArrayControllerModel* model = window->fileTableModel();
  const int column = model->columnIndex("spectrumDescriptionFile");
  EXPECT_EQ(model->index(0, column).data().toString(), QStringLiteral("second"));
  EXPECT_EQ(model->index(0, column).data(CellKindRole).toInt(), static_cast<int>(CellKind::button));
  // An empty answer stands for Cancel, which clears the row's assignment, and the button cell
  // falls back to its prompt.
  panels->answerNextOpenPanel({});
  window->selectSpectrumDescriptionFile(0);
  EXPECT_EQ(model->index(0, column).data().toString(), QStringLiteral("Select file"));

  // With a description file for every centroided row, the import goes ahead; a description deleted
  // since it was assigned stops it again.
  Value::Dictionary centroided = rows[1];
  // Row 1 still has "second" assigned, so marking it as centroided makes the check depend on that
  // file. Row 0 has just lost its description but is not centroided and does not matter to the
  // check.
  centroided[std::string(Keys::isMSCentroided)] = "Yes";
  window->fileTableController().replaceObjectAtArrangedObjectIndex(centroided, 1);
  EXPECT_TRUE(window->importProcessParameterCheck());
  // The row still names the file, but the check looks at the file itself again, so an assignment
  // that was valid a moment ago no longer passes.
  fs::remove(second);
  panels->alerts.clear();
  EXPECT_FALSE(window->importProcessParameterCheck());
  EXPECT_EQ(panels->alerts.size(), 1u);
}

TEST_F(MassDataImportWindow, SortedRowsAreEditedWhereTheyStandAndCheckedInFileOrder) {
  // The service lists "b run" before "a run", so sorting by name reverses the order shown. Both
  // rows are centroided and need a description.
  service.setAnalysisAnswer([](const Value::Array& request) -> std::optional<Value::Array> {
    const Value::Array& references = *request.at(0).arrayValue();
    return testing::InProcessRawforge::analysisReply({analysedRow(references[0], "b run", "mzML", -1, "Yes"),
                                                      analysedRow(references[1], "a run", "mzML", -1, "Yes")});
  });
  std::shared_ptr<MassDataImportController> window = openWindowFor({textFile("b.txt"), textFile("a.txt")});
  ASSERT_NE(window, nullptr);
  ArrayControllerModel* model = window->fileTableModel();
  // Sorting changes the arranged order, which the table and selectSpectrumDescriptionFile() use,
  // but not content(). Row 0 of the table is now "a run", which is content()[1].
  model->sort(model->columnIndex("fileName"), Qt::AscendingOrder);
  EXPECT_EQ(model->index(0, model->columnIndex("fileName")).data().toString(), QStringLiteral("a run"));

  // The button of the first row shown assigns a description to "a run".
  const SpectrumModel shaped = modelWithPeakShape();
  const fs::path description = folder.path() / "shaped.dataModel";
  ASSERT_TRUE(SpectrumModelFile::write(description, &shaped, &shaped));
  panels->answerAlertsWith(AlertRequest::secondButtonReturn);  // not for all files
  panels->answerNextOpenPanel({description});
  window->selectSpectrumDescriptionFile(0);
  const auto& content = window->fileTableController().content();
  EXPECT_EQ(rowText(content[1], "spectrumModelFileName"), "shaped");
  EXPECT_EQ(rowText(content[0], "spectrumModelFileName"), "");

  // The check goes through the files in the order they were added, whatever the table shows.
  panels->alerts.clear();
  EXPECT_FALSE(window->importProcessParameterCheck());
  ASSERT_EQ(panels->alerts.size(), 1u);
  EXPECT_EQ(panels->alerts[0].alert.messageText,
            "The file \"b run\" contains centroided data but has no valid spectrum description file assigned.");
}

// ---- Preview ---------------------------------------------------------------------------------------

TEST_F(MassDataImportWindow, PreviewShowsPortionsWithTheHighlights) {
  // A file of 12,000,000 bytes whose head names its type and its centroid mark.
  std::string bytes = "<?xml version=\"1.0\"?>\n<mzML xmlns=\"http://psi.hupo.org/ms/mzml\">\n<cvParam name=\"centroid spectrum\"/>\n";
  // The first line takes 22 bytes with its newline and "<" follows, so "mzML" starts at byte 23.
  // Both positions are computed from the text, so the head can be edited without adjusting
  // numbers.
  const std::int64_t typePosition = static_cast<std::int64_t>(bytes.find("mzML"));
  const std::int64_t centroidPosition = static_cast<std::int64_t>(bytes.find("centroid spectrum"));
  // The length is given because a zero byte would end the string. The preview shows these three
  // bytes as three replacement characters, one for each byte, so byte positions in the file stay
  // valid as character positions for the highlights.
  bytes += std::string("\xC3\xA9\x00", 3);
  bytes.resize(12'000'000, 'x');
  // Line breaks every 1000 bytes keep the filler from being a single enormous line. They start at
  // 200, behind the head, so the marks searched for above are not overwritten.
  for (std::size_t at = 200; at < bytes.size(); at += 1000) bytes[at] = '\n';
  const fs::path file = textFile("run.mzML", bytes);
  service.setAnalysisAnswer([=](const Value::Array& request) -> std::optional<Value::Array> {
    return testing::InProcessRawforge::analysisReply(
        {analysedRow(request.at(0).arrayValue()->at(0), "run", "mzML", typePosition, "No", centroidPosition)});
  });
  std::shared_ptr<MassDataImportController> window = openWindowFor({file});
  ASSERT_NE(window, nullptr);
  PreviewTextView* preview = window->fileTextView();
  // The file is larger than two portions of 5,000,000 bytes but smaller than three, so the steps
  // below meet a full portion, a shortened step at the end and the start again.
  EXPECT_EQ(window->fileSize(), 12'000'000u);
  EXPECT_EQ(window->startByteLocation(), 0u);
  EXPECT_EQ(window->endByteLocation(), 5'000'000u);
  const QString text = preview->text();
  EXPECT_EQ(text.mid(static_cast<qsizetype>(typePosition), 4), QStringLiteral("mzML"));
  EXPECT_EQ(text.mid(static_cast<qsizetype>(bytes.find('\xC3')), 3), QString::fromUtf16(u"\uFFFD\uFFFD\uFFFD"));
  const std::vector<PreviewTextRange> highlights = preview->highlights();
  ASSERT_EQ(highlights.size(), 2u);
  EXPECT_EQ(highlights[0].location, static_cast<std::size_t>(typePosition));
  EXPECT_EQ(text.mid(static_cast<qsizetype>(highlights[0].location), static_cast<qsizetype>(highlights[0].length)),
            QStringLiteral("mzML "));
  EXPECT_EQ(highlights[1].location, static_cast<std::size_t>(centroidPosition));
  EXPECT_EQ(highlights[1].length, 10u);

  ::testing::internal::CaptureStderr();
  // The step also writes the range it loads to the standard error stream, which is captured around
  // this call. Both highlighted marks lie in the first portion, so the second one shows none.
  window->stepFileContentUp();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Loading data range: 5e+06 - 1e+07 of length:1.2e+07"),
            std::string::npos);
  EXPECT_EQ(window->startByteLocation(), 5'000'000u);
  EXPECT_EQ(window->endByteLocation(), 10'000'000u);
  EXPECT_TRUE(preview->highlights().empty());
  // A full step would cover 10,000,000 to 15,000,000. The portion keeps its size and is moved back
  // to end with the file, from 7,000,000 to 12,000,000.
  window->stepFileContentUp();
  EXPECT_EQ(window->startByteLocation(), 7'000'000u);
  EXPECT_EQ(window->endByteLocation(), 12'000'000u);
  // Stepping down subtracts a full portion from the current start: 7,000,000 - 5,000,000 =
  // 2,000,000, not the start that was shown before the shortened step.
  window->stepFileContentDown();
  EXPECT_EQ(window->startByteLocation(), 2'000'000u);
  // A negative start is held at 0, and with the head of the file in view again both highlights
  // return.
  window->reloadText(-40);
  EXPECT_EQ(window->startByteLocation(), 0u);
  EXPECT_EQ(preview->highlights().size(), 2u);

  // A file that has gone leaves the preview as it was.
  fs::remove(file);
  // The file cannot be read any more, so the step changes neither the start nor the text.
  window->stepFileContentUp();
  EXPECT_EQ(window->startByteLocation(), 0u);
  EXPECT_EQ(preview->text().size(), text.size());
}

TEST_F(MassDataImportWindow, ToolTipsFollowTheUserDefault) {
  std::shared_ptr<MassDataImportController> window = openWindowFor({textFile("a.txt")});
  ASSERT_NE(window, nullptr);
  QWidget* add = findByTag(window->window(), DataImportController::addFileTag);
  QWidget* import = findByTag(window->window(), DataImportController::importTag);
  ASSERT_NE(add, nullptr);
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(add->toolTip(), QStringLiteral("Add a data file to the import list."));
  EXPECT_EQ(import->toolTip(), QStringLiteral("Import files."));
  ArrayControllerModel* model = window->fileTableModel();
  const int fileType = model->columnIndex("fileType");
  EXPECT_EQ(model->headerData(fileType, Qt::Horizontal, Qt::ToolTipRole).toString(),
            QStringLiteral("Select the correct file type."));

  // The test resizes the window after changing the setting and runs the event loop once, so that
  // the window takes up the new value before the tips are read.
  ASSERT_TRUE(defaults.setObject("displayInfoMessages", false));
  window->window()->resize(window->window()->size() + QSize(10, 10));
  QTest::qWait(0);
  EXPECT_TRUE(add->toolTip().isEmpty());
  EXPECT_TRUE(findByTag(window->window(), DataImportController::changePortionTag)->toolTip().isEmpty());
  // The header gives no value at all for the tool tip, which is stricter than an empty text.
  EXPECT_FALSE(model->headerData(fileType, Qt::Horizontal, Qt::ToolTipRole).isValid());

  ASSERT_TRUE(defaults.setObject("displayInfoMessages", true));
  window->window()->resize(window->window()->size() + QSize(10, 10));
  QTest::qWait(0);
  EXPECT_EQ(findByTag(window->window(), DataImportController::stepUpTag)->toolTip(),
            QStringLiteral("Step up displayed portion of the selected file."));
}

// Rows of centroided spectra are proposed the shipped description that keeps centroids where they
// were measured, and the "On Import" column tells of each file, before the import, what the import
// will change: profile spectra resampled, centroids moved by the grid of a coarse description,
// spectra left out and times unknown. Choosing centroided in a row's pop-up proposes it there too.
TEST_F(MassDataImportWindow, CentroidedFilesAreProposedTheShippedDescriptionAndTheWindowTellsWhatTheImportChanges) {
  const fs::path shipped = folder.path() / "spectrum-descriptions";
  fs::create_directories(shipped);
  // Both models are written under the names the shipped files have, since the proposal and the
  // texts of the column refer to them by file name.
  const SpectrumModel centroidedModel = SpectrumModel::centroidedSpectrumModel();
  const SpectrumModel standardModel = SpectrumModel::standardSpectrumModel();
  ASSERT_TRUE(SpectrumModelFile::write(shipped / "Centroided spectrum model.dataModel", &centroidedModel, &centroidedModel));
  ASSERT_TRUE(SpectrumModelFile::write(shipped / "Standard spectrum model.dataModel", &standardModel, &standardModel));
  service.setAnalysisAnswer([](const Value::Array& request) -> std::optional<Value::Array> {
    const Value::Array& references = *request.at(0).arrayValue();
    // The rows cover the combinations that matter: centroided spectra, profile MS spectra with
    // centroided fragment spectra, and profile spectra alone. The middle row also has spectra
    // above level two and spectra of unknown time, each of which adds a part to the column's text.
    Value::Dictionary peaks = analysedRow(references[0], "peaks", "m/z-intensity pairs", -1, "Yes");
    Value::Dictionary run = analysedRow(references[1], "run", "mzML", 44, "No");
    run[std::string(Keys::isMSMSCentroided)] = "Yes";
    run[std::string(Keys::spectraAboveLevelTwo)] = 3;
    run[std::string(Keys::spectraOfUnknownTime)] = 2;
    Value::Dictionary profile = analysedRow(references[2], "profile", "m/z-intensity pairs", -1, "No");
    return testing::InProcessRawforge::analysisReply({peaks, run, profile});
  });
  // The action is run here and not through openWindowFor(), which builds its own host without a
  // folder of shipped descriptions.
  MassDataImportAction::Host withShipped = host();
  withShipped.shippedDescriptionsFolder = shipped;
  panels->answerNextOpenPanel({textFile("a.txt"), textFile("b.txt"), textFile("c.txt")});
  MassDataImportAction(withShipped).importDataFiles();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !windows.empty(); }, testing::guiWaitLimitMs));
  auto window = std::static_pointer_cast<MassDataImportController>(*windows.begin());
  auto& rows = window->fileTableController();
  const auto descriptionOf = [&](std::size_t row) {
    return rowText(rows.objectAtArrangedIndex(row), SpectrumDescriptionCheck::spectrumModelFileName);
  };
  EXPECT_EQ(descriptionOf(0), "Centroided spectrum model");
  // One centroided kind of spectrum is enough for the proposal: this row's MS spectra are profile
  // spectra and its fragment spectra are centroided.
  EXPECT_EQ(descriptionOf(1), "Centroided spectrum model");
  EXPECT_EQ(descriptionOf(2), "") << "profile spectra need none";

  ArrayControllerModel* model = window->fileTableModel();
  const int changes = model->columnIndex(std::string(MassDataImportController::importChangesColumn));
  // The cell and tip lambdas address the model with this number, so the test stops here if the
  // column does not exist.
  ASSERT_GE(changes, 0);
  EXPECT_EQ(model->headerData(changes, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("On Import"));
  const auto cell = [&](int row) { return model->index(row, changes).data(Qt::DisplayRole).toString().toStdString(); };
  const auto tip = [&](int row) { return model->index(row, changes).data(Qt::ToolTipRole).toString().toStdString(); };
  EXPECT_EQ(cell(0), "centroids kept within 1 ppm");
  // The parts come from the row's entries in turn: the MS mark "No", the MS/MS mark "Yes" with the
  // proposed description, the 3 spectra above level two and the 2 of unknown time.
  EXPECT_EQ(cell(1), "MS: profile resampled; MS/MS: centroids kept within 1 ppm; MS3 and beyond left out; times unknown");
  EXPECT_EQ(tip(1),
            "The MS spectra are profile spectra: they are resampled onto an m/z grid fitted to the spacing of their "
            "points, which move by up to half a spacing; points closer than that share one.\n"
            "The fragment spectra are centroided: with \"Centroided spectrum model\" every centroid is kept within 1 ppm "
            "of its m/z, on a point of its own.\n"
            "Spectra of MS level 3 or more are left out.\n"
            "The file gives retention times as unknown (-1 s): those spectra are stored at time 0.");
  EXPECT_EQ(cell(2), "profile resampled");

  // The standard description's 0.01 grid moves centroids, which the column says.
  panels->answerNextOpenPanel({shipped / "Standard spectrum model.dataModel"});
  panels->answerAlertsWith(AlertRequest::secondButtonReturn);  // not for every file
  // Replacing the description changes the row's text at once. On a 0.01 grid a centroid moves by
  // at most half a step, 0.005, which is 50 ppm at m/z 100.
  window->selectSpectrumDescriptionFile(1);
  EXPECT_EQ(cell(1), "MS: profile resampled; MS/MS: centroids moved up to 50 ppm; MS3 and beyond left out; times unknown");
  EXPECT_NE(tip(1).find("\"Standard spectrum model\" puts them on its m/z grid, which moves them by up to 50 ppm; "
                        "centroids closer than a grid step share one point."),
            std::string::npos)
      << tip(1);

  // Goes through the model's edit role, as a choice in the pop-up does. The row had no
  // description, so the new mark brings the proposal along and the text changes from resampling to
  // kept centroids.
  ASSERT_TRUE(model->setData(model->index(2, model->columnIndex("msCentroided")), QStringLiteral("Yes"), Qt::EditRole));
  EXPECT_EQ(descriptionOf(2), "Centroided spectrum model");
  EXPECT_EQ(cell(2), "centroids kept within 1 ppm");
  EXPECT_TRUE(window->importProcessParameterCheck());
}

TEST_F(MassDataImportWindow, PopUpCellsChooseAgainAndAddFileAppends) {
  std::shared_ptr<MassDataImportController> window = openWindowFor({textFile("a.txt")});
  ASSERT_NE(window, nullptr);
  ArrayControllerModel* model = window->fileTableModel();
  const QModelIndex centroided = model->index(0, model->columnIndex("msCentroided"));
  EXPECT_EQ(centroided.data(CellKindRole).toInt(), static_cast<int>(CellKind::popUp));
  EXPECT_EQ(centroided.data(PopUpChoicesRole).toStringList(), (QStringList{"No", "Yes"}));
  // The choice made in the cell must reach the row's dictionary under the protocol's key, because
  // the rows are what the import sends to the service.
  ASSERT_TRUE(model->setData(centroided, QStringLiteral("Yes"), Qt::EditRole));
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(0), Keys::isMSCentroided), "Yes");
  const QModelIndex type = model->index(0, model->columnIndex("fileType"));
  EXPECT_EQ(type.data(PopUpChoicesRole).toStringList(),
            (QStringList{"mzML", "mzXML", "mzData", "m/z-intensity pairs"}));
  EXPECT_EQ(type.data(Qt::DisplayRole).toString(), QStringLiteral("m/z-intensity pairs"));
  // A type the analysis could not tell reads as the user spells it, not as the protocol does.
  Value::Dictionary untyped = window->fileTableController().objectAtArrangedIndex(0);
  // The row keeps the protocol's own word for an unknown type, and the translation takes place in
  // the display text.
  untyped[std::string(Keys::typeOfData)] = std::string(Keys::unrecognized);
  window->fileTableController().replaceObjectAtArrangedObjectIndex(std::move(untyped), 0);
  EXPECT_EQ(model->index(0, model->columnIndex("fileType")).data(Qt::DisplayRole).toString(),
            QStringLiteral("unrecognized"));

  panels->answerNextOpenPanel({textFile("b.txt"), textFile("c.txt")});
  window->addFile();
  // The added files are analysed by the service first, so the rows appear after a reply and not
  // when addFile() returns.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->fileTableController().count() == 3; }, testing::guiWaitLimitMs));
  EXPECT_EQ(window->fileTableController().singleSelectionIndex(), 1u) << "the first added row is selected";
  EXPECT_EQ(panels->openPanels.back(), panels->openPanels.front()) << "the same panel as the menu's";
  // One sheet belongs to the analysis that opened the window and one to the added files.
  EXPECT_EQ(panels->sheetsEnded, 2);
  EXPECT_EQ(service.connectionsMade(), 1) << "the window's own connection";

  // Clicking the button cell asks for a description file.
  window->fileTable()->resize(900, 300);
  const QModelIndex button = model->index(1, model->columnIndex("spectrumDescriptionFile"));
  const QRect cell = window->fileTable()->visualRect(button);
  // No panel answer is queued, so the click is judged by the request that the panel recorded.
  QTest::mouseClick(window->fileTable()->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_FALSE(panels->openPanels.empty());
  EXPECT_EQ(panels->openPanels.back().message, "Select a representative spectrum description.");
}

}  // namespace
}  // namespace tessivane
