// The import windows of text tables (ion profiles, marker lists, protein lists) with the actions
// that open them and the real import operations on small files: the analysis and the progress
// window the actions prepare, editing column numbers, the marker check, the protein header-line
// question and not-importable warning, the import with its summary and announcement, and what a
// cancel, a failed save or a bad file leaves.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QTableView>
#include <QtWidgets/QWidget>
#include <algorithm>
#include <fstream>
#include <set>

#include "ScriptedImportPanels.h"
#include "foundations/ProcessServices.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataLibraryChanged.h"
#include "stored/IonGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/TessivaneModel.h"
#include "stored/Protein.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"
#include "support/operations/CancelAtFirstStepProgress.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/windows/import/IonGroupImportController.h"
#include "tessivane/windows/import/MarkerGroupImportController.h"
#include "tessivane/windows/import/ProteinsImportController.h"
#include "tessivane/windows/import/TextImportAction.h"
#include "textimport/IonGroupImportOperation.h"
#include "textimport/MolecularMarkerImportOperation.h"
#include "textimport/TextFileDescription.h"

// A namespace of its own: the files of this test executable are compiled together.
namespace tessivane::text_import_window_test {
namespace {

namespace fs = std::filesystem;
using TextKeys = TextFileDescription::Keys;

// A string cell comes back unchanged and an integer as decimal digits, so a stored column number 2
// compares equal to "2". A missing key and a value of another kind both give an empty string, so
// an empty result does not tell which of the two it was.
std::string rowText(const Value::Dictionary& row, std::string_view key) {
  auto found = row.find(key);
  if (found == row.end()) return {};
  if (const std::string* text = found->second.stringValue()) return *text;
  if (auto number = found->second.integerValue()) return std::to_string(*number);
  return {};
}

// Each test runs an action made by action(), which puts the window it opens into windows and its
// progress manager into progress; panels answers and records the file choosers and alerts. The two
// flags are set by a test before the step they should affect.
class TextImportWindows : public ::testing::Test {
protected:
  // The store has to be open before an action is built, because the action's services and its save
  // callback go through the delegate's context.
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    defaults.registerDefaults(RegisteredDefaults::dictionary());
  }

  // The close handlers installed by action() erase from windows. They are replaced by empty ones
  // before the vector is cleared, so that no controller can change the vector while it is being
  // emptied.
  void TearDown() override {
    for (const auto& window : windows) window->setCloseHandler({});
    windows.clear();
    // The notices an import posts once the main queue is idle reach no later test.
    MainQueue::shared().runPendingTasks();
    // Idle tasks run second, so that any the ordinary tasks have just queued are run here too.
    MainQueue::shared().runPendingIdleTasks();
  }

  // Builds a new action on each call, wired to the same panels, defaults and store. The callbacks
  // capture the fixture and read its flags when they are called, so a flag set after the action
  // was made still takes effect.
  TextImportAction action() {
    return TextImportAction(TextImportAction::Host{
        .panels = panels,
        .defaults = &defaults,
        .environment = {.services = ProcessServices(delegate),
                        .saveMainContext = [this]() -> Expected<void> {
                          // The error text comes back to the user:
                          // AFailedSaveIsToldAndNothingAnnounced expects it after "Reason: " in
                          // the summary.
                          if (failSaves) return unexpected(Error::internal("the disk is full"));
                          return delegate.managedObjectContext().save();
                        },
                        .mainQueue = &MainQueue::shared()},
        .libraryWindow = {},
        .checkForDataCollections = [this] { ++dataCollectionChecks; },
        .makeProgressManager = [this]() -> std::shared_ptr<ProgressManager> {
          // The cast gives both branches a common pointer type. The result is also kept in
          // progress, where a later import replaces it, so a test must look at it before it runs
          // the next action.
          progress = cancelAtFirstStep ? std::static_pointer_cast<ProgressManager>(cancelling)
                                       : std::make_shared<RecordingProgressManager>();
          return progress;
        },
        .addImportWindowController =
            [this](std::shared_ptr<DataImportController> controller) {
              // The window is found by its address, and erasing it gives up the fixture's
              // reference only. A test that holds its own shared pointer can still question the
              // controller after it has closed.
              controller->setCloseHandler([this](DataImportController& closed) {
                std::erase_if(windows, [&closed](const auto& held) { return held.get() == &closed; });
              });
              // Moved last, since the pointer is empty afterwards and the handler above could no
              // longer be set through it.
              windows.push_back(std::move(controller));
            },
    });
  }

  // Gives the window opened last, or null when none is open or when it is of another controller
  // type. Callers therefore check for null before they use it.
  template <class Controller>
  std::shared_ptr<Controller> lastWindow() const {
    return windows.empty() ? nullptr : std::dynamic_pointer_cast<Controller>(windows.back());
  }

  fs::path file(const std::string& name, std::string_view bytes) {
    fs::path path = folder.path() / name;
    // Binary mode and the explicit length keep zero bytes and line ends exactly as given. The
    // stream is a temporary, destroyed at the end of this statement, so the file is closed before
    // its path is returned.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Types text into the cell of the column identifier, as the user would.
  static bool typeInto(DataImportController& window, std::size_t row, std::string_view identifier, const char* text) {
    // The column is looked up by identifier, which keeps the tests independent of the order of the
    // columns. The result is false when there is no such column, otherwise what the model answers
    // to the edit.
    ArrayControllerModel* model = window.fileTableModel();
    const auto& columns = model->columns();
    auto column = std::ranges::find(columns, identifier, &ColumnDescriptor::identifier);
    if (column == columns.end()) return false;
    const QModelIndex index = model->index(static_cast<int>(row), static_cast<int>(column - columns.begin()));
    return model->setData(index, QString::fromUtf8(text), Qt::EditRole);
  }

  // Runs the event loop while it waits, which lets the import's completions arrive. It is
  // satisfied by count or more alerts, and returns false when the time limit passes first.
  bool waitForAlerts(std::size_t count) {
    return QTest::qWaitFor([&] { return panels->alerts.size() >= count; }, testing::guiWaitLimitMs);
  }

  // Fetches all objects of the entity from the main context. A failed fetch marks the test as
  // failed and yields an empty list, so the caller goes on without a crash.
  template <typename T>
  std::vector<T*> stored(std::string_view entity) {
    Expected<ObjectList> found = delegate.managedObjectContext().executeFetchRequest({.entityName = std::string(entity)});
    EXPECT_TRUE(found.has_value());
    std::vector<T*> objects;
    // The cast is unchecked: T must be the class that belongs to the entity name, or a base of it
    // such as ManagedObject.
    for (ManagedObject* object : found.value_or(ObjectList{})) objects.push_back(static_cast<T*>(object));
    return objects;
  }

  testing::TestProcessDelegate delegate;
  testing::TemporaryFolder folder{"tessivane-text-import"};
  // Declared after folder because its path is built from it; members are initialised in the order
  // of declaration and destroyed in reverse.
  UserDefaults defaults{folder.path() / "defaults.json"};
  std::shared_ptr<testing::ScriptedImportPanels> panels = std::make_shared<testing::ScriptedImportPanels>();
  std::vector<std::shared_ptr<DataImportController>> windows;
  std::shared_ptr<ProgressManager> progress;
  // One instance for the whole test, so that a test can tell it which operation to cancel once the
  // window has created that operation.
  std::shared_ptr<testing::CancelAtFirstStepProgress> cancelling = std::make_shared<testing::CancelAtFirstStepProgress>();
  bool cancelAtFirstStep = false;
  bool failSaves = false;
  int dataCollectionChecks = 0;
};

// The ion profile imported to the end, twice at once: two windows, two groups, two summaries.
TEST_F(TextImportWindows, AnIonProfileBecomesAnIonGroupAnnouncedAndSaved) {
  const fs::path profile = testing::testDataPath("text/ion-profile.txt");
  std::vector<Value> announced;
  // Declared after the vector its callback writes to, and so destroyed before it.
  Subscription changes = NotificationCenter::defaultCenter().addObserver(
      std::string(dataLibraryChangedNotification), nullptr,
      [&](const Notification& notification) { announced.push_back(notification.userInfo); });
  // Both windows are opened before either import starts, so that the two imports are under way
  // together. The file choice is queued before each action because the action asks for it while it
  // runs.
  for (int window = 0; window < 2; ++window) {
    panels->answerNextOpenPanel({profile});
    action().importIonGroups();
  }
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(panels->openPanels[0], TextImportAction::ionGroupsOpenPanelRequest());
  EXPECT_EQ(panels->openPanels[0].message, "Open chromatographic ion profile text files.");
  // The check runs once for each action, here two actions and two checks.
  EXPECT_EQ(dataCollectionChecks, 2);
  auto first = std::dynamic_pointer_cast<IonGroupImportController>(windows[0]);
  auto second = std::dynamic_pointer_cast<IonGroupImportController>(windows[1]);
  ASSERT_TRUE(first && second);
  const Value::Dictionary& row = first->fileTableController().objectAtArrangedIndex(0);
  EXPECT_EQ(rowText(row, TextKeys::fileName), "ion-profile");
  EXPECT_EQ(rowText(row, TextKeys::fileIsImportable), "Yes");
  EXPECT_EQ(rowText(row, TextKeys::columnNumberOfMZValues), "1");
  EXPECT_EQ(rowText(row, TextKeys::columnOfRetentionTimeValues), "2");
  EXPECT_TRUE(first->window()->isVisible());
  EXPECT_EQ(first->fileTableController().selectionIndexes(), std::set<std::size_t>{0});

  // Neither call waits for its import: the summaries arrive only when waitForAlerts runs the event
  // loop, which leaves the pending state visible in between.
  first->importFiles();
  second->importFiles();
  EXPECT_FALSE(first->window()->isVisible());
  EXPECT_TRUE(first->isImportPending());
  EXPECT_EQ(windows.size(), 2u) << "hidden, the windows stay registered until their completion";
  ASSERT_TRUE(waitForAlerts(2));
  for (const auto& shown : panels->alerts) {
    EXPECT_EQ(shown.alert.messageText, "Ion group successfully imported");
    EXPECT_EQ(shown.alert.informativeText, "250 ions imported.");
    EXPECT_EQ(shown.alert.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(shown.window, nullptr) << "application-modal";
  }
  // Closing goes through the handler set in action(), which erases the entry. The pointers first
  // and second still keep the controllers alive here.
  EXPECT_TRUE(windows.empty()) << "the completions close the windows";
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());
  EXPECT_EQ(delegate.lastTerminationEnablingReason(), "Ion group import finished");
  EXPECT_FALSE(delegate.managedObjectContext().hasChanges()) << "saved";
  const std::vector<IonGroup*> groups = stored<IonGroup>("IonGroup");
  ASSERT_EQ(groups.size(), 2u);
  // The group takes the file's name without its extension.
  EXPECT_EQ(groups[0]->objectName(), "ion-profile");
  // The notices are posted when the main queue is idle, possibly later than the summaries, so they
  // need a wait of their own. Had the two been merged, the count would stay at 1 and the wait
  // would run out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return announced.size() == 2; }, testing::guiWaitLimitMs))
      << "one notice per import: none coalesced";
  for (const Value& userInfo : announced) {
    // Checked for null at both levels before the size is read. Each import stored one group, so
    // each notice carries one object ID.
    const Value* inserted = userInfo.find(insertedObjectIDsKey);
    ASSERT_NE(inserted, nullptr);
    ASSERT_NE(inserted->arrayValue(), nullptr);
    EXPECT_EQ(inserted->arrayValue()->size(), 1u);
  }
}

TEST_F(TextImportWindows, TheProgressWindowCountsTheFiles) {
  const fs::path profile = testing::testDataPath("text/ion-profile.txt");
  const fs::path markers = testing::testDataPath("text/marker-list.txt");
  const fs::path proteins = testing::testDataPath("text/proteins-utf8.txt");
  struct Case {
    const char* what;
    // A pointer to the action's method lets one table drive all three kinds of import.
    void (TextImportAction::*run)();
    std::vector<fs::path> chosen;
    std::string message;
    std::int64_t maximum;
    std::size_t rows;
  };
  // The message and the maximum count the files that could be analysed, while the rows count what
  // the table lists. In the marker case three files are chosen and gone.txt does not exist: the
  // message says 2, the maximum is 2, and one row is listed.
  const Case cases[] = {
      {"one ion profile", &TextImportAction::importIonGroups, {profile}, "Importing an ion profile file.", 1, 1},
      {"two ion profiles", &TextImportAction::importIonGroups, {profile, profile}, "Importing 2 ion profile files.", 2, 2},
      {"three marker files, two analysed: the first listed", &TextImportAction::importMolecularMarkers,
       {markers, folder.path() / "gone.txt", markers}, "Importing 2 marker profile files.", 2, 1},
      {"one protein file", &TextImportAction::importProteins, {proteins}, "Importing a protein file.", 1, 1},
      {"three protein files", &TextImportAction::importProteins, {proteins, proteins, proteins},
       "Importing 3 protein files.", 3, 3},
  };
  for (const Case& c : cases) {
    panels->answerNextOpenPanel(c.chosen);
    TextImportAction opener = action();
    (opener.*c.run)();
    ASSERT_FALSE(windows.empty()) << c.what;
    // The action has just asked for a new manager, so progress belongs to this case. The cast
    // succeeds because cancelAtFirstStep is left false.
    auto recorded = std::dynamic_pointer_cast<RecordingProgressManager>(progress);
    ASSERT_NE(recorded, nullptr) << c.what;
    EXPECT_EQ(recorded->state().messageText, c.message) << c.what;
    EXPECT_EQ(recorded->maximumIndicatorValue(), c.maximum) << c.what;
    EXPECT_TRUE(recorded->updates().empty() ||
                std::ranges::none_of(recorded->updates(),
                                     [](const ProgressUpdate& update) { return update.kind == ProgressUpdate::Kind::show; }))
        << c.what << ": not shown before the import";
    EXPECT_EQ(windows.back()->fileTableController().count(), c.rows) << c.what;
    // Cancelling closes the window and takes it out of windows. The next case therefore starts
    // with an empty list, and a window found there is its own.
    windows.back()->cancelImportingFiles();
  }
  EXPECT_TRUE(windows.empty());
  // A cancelled open panel does nothing.
  action().importProteins();
  // No file choice was queued for this last action, so the panel counts as cancelled and no window
  // is added.
  EXPECT_TRUE(windows.empty());
}

TEST_F(TextImportWindows, AddingFilesSelectsTheFirstNewRowAndToolTipsFollowTheDefault) {
  const fs::path profile = testing::testDataPath("text/ion-profile.txt");
  panels->answerNextOpenPanel({profile, profile});
  action().importIonGroups();
  auto window = lastWindow<IonGroupImportController>();
  ASSERT_NE(window, nullptr);
  // Two rows are there already, so the three added files take indexes 2, 3 and 4. The first new
  // one, 2, becomes the selection, and the missing file sits at 3.
  panels->answerNextOpenPanel({profile, folder.path() / "gone.txt", profile});
  window->addFile();
  EXPECT_EQ(panels->openPanels.back().message, "Select ion group files for import.");
  ASSERT_EQ(window->fileTableController().count(), 5u);
  EXPECT_EQ(window->fileTableController().selectionIndexes(), std::set<std::size_t>{2});
  const Value::Dictionary& gone = window->fileTableController().objectAtArrangedIndex(3);
  EXPECT_EQ(rowText(gone, TextKeys::fileName), "gone");
  EXPECT_EQ(rowText(gone, TextKeys::fileIsImportable), "No") << "a file that cannot be read keeps a row, not importable";

  struct Case {
    const char* column;
    std::string tip;
  };
  const Case cases[] = {
      {"importable", IonGroupImportController::importableToolTip},
      {"retentionTimeColumn",
       "This column will be read as the retention time column with values in minutes. Its value is editable"},
      {"mzValuesColumn", "This column will be read as the m/z values column. Its value is editable"},
      {"fileName", ""},
  };
  // The window stays open while the default changes, so the tips must follow the current value.
  // With the default off, columns that have a tip give an empty one as well.
  for (bool on : {true, false}) {
    ASSERT_TRUE(defaults.setObject(DataImportController::displayInfoMessagesKey, Value(on)).has_value());
    for (const Case& c : cases) EXPECT_EQ(window->toolTipForColumn(c.column), on ? c.tip : "") << c.column << on;
  }
}

TEST_F(TextImportWindows, TypedColumnNumbersDecideWhatIsImportable) {
  panels->answerNextOpenPanel({testing::testDataPath("text/ion-profile.txt")});
  action().importIonGroups();
  auto window = lastWindow<IonGroupImportController>();
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* typed;
    const char* column;   // after the edit
    const char* importable;
  };
  // The cases build on each other, so their order matters: each starts from the number the one
  // before it left. "text" leaves the original 1 in place. 0, -1 and 999 are kept in the cell
  // although they name no column of the file, and make the row not importable; 3 makes it
  // importable again.
  const Case cases[] = {{"text", "1", "Yes"}, {"0", "0", "No"}, {"-1", "-1", "No"}, {"999", "999", "No"},
                        {"3", "3", "Yes"},    {"2.5", "3", "Yes"}};
  for (const Case& c : cases) {
    // The result is not checked, since an edit may be refused here; the cell's content afterwards
    // is what counts.
    typeInto(*window, 0, TextTableImportController::mzValuesColumn, c.typed);
    const Value::Dictionary& row = window->fileTableController().objectAtArrangedIndex(0);
    EXPECT_EQ(rowText(row, TextKeys::columnNumberOfMZValues), c.column) << c.typed;
    EXPECT_EQ(rowText(row, TextKeys::fileIsImportable), c.importable) << c.typed;
  }
  // A column the user points elsewhere is what the operation reads: the intensities as m/z values.
  window->importFiles();
  // The count stays at 250 with column 3 as with column 1, because it follows the rows of the
  // table and not the values read.
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(panels->alerts[0].alert.informativeText, "250 ions imported.");
}

TEST_F(TextImportWindows, AMarkerColumnBelowOneIsReportedBeforeTheImport) {
  // Cancel is tried first, then Ok. Both turns start with a fresh window whose marker column was
  // analysed as 2 and is then set to 0.
  for (std::int64_t answer : {AlertRequest::secondButtonReturn, AlertRequest::firstButtonReturn}) {
    // Emptied so that index 0 is the first alert of this turn.
    panels->alerts.clear();
    panels->answerNextOpenPanel({testing::testDataPath("text/marker-list.txt")});
    action().importMolecularMarkers();
    auto window = lastWindow<MarkerGroupImportController>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(0), TextKeys::columnNumberOfMarkerMZValue), "2");
    ASSERT_TRUE(typeInto(*window, 0, TextTableImportController::mzValuesColumn, "0"));
    // The answer is scripted before the import starts, so the question is asked and answered
    // inside importFiles and the alert can be examined without waiting.
    panels->answerAlertsWith(answer);
    window->importFiles();
    ASSERT_GE(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].alert.messageText, "Some files will not be imported.");
    EXPECT_EQ(panels->alerts[0].alert.informativeText, "The column number of the marker m/z value must be larger than 0.");
    EXPECT_EQ(panels->alerts[0].alert.buttons, (std::vector<std::string>{"Ok", "Cancel"}));
    if (answer == AlertRequest::secondButtonReturn) {
      EXPECT_TRUE(windows.empty()) << "Cancel closes the window";
      // The window has left windows, but the local pointer keeps it alive, and its operation shows
      // that it was never started.
      EXPECT_FALSE(window->importOperation().isFinished() || window->importOperation().isExecuting());
      EXPECT_FALSE(window->isImportPending());
      continue;
    }
    // After Ok the import still runs although its only file is left out, and a second alert tells
    // that nothing was imported.
    ASSERT_TRUE(waitForAlerts(2));
    EXPECT_EQ(panels->alerts[1].alert.messageText, "No molecular marker group was imported.");
    EXPECT_EQ(delegate.lastTerminationEnablingReason(), "Marker group import finished");
  }
  // Covers both turns. The base class is enough as the type, since only the absence of objects is
  // tested.
  EXPECT_TRUE(stored<ManagedObject>("MolecularMarkerGroup").empty());

  // The file as analysed: three markers with their fragments.
  panels->alerts.clear();
  // Withdraws the answer scripted in the loop before the import with the unchanged column.
  panels->answerAlertsWith(std::nullopt);
  panels->answerNextOpenPanel({testing::testDataPath("text/marker-list.txt")});
  action().importMolecularMarkers();
  lastWindow<MarkerGroupImportController>()->importFiles();
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(panels->alerts[0].alert.messageText, "Molecular marker group successfully imported");
  EXPECT_EQ(panels->alerts[0].alert.informativeText, "3 markers with 5 fragment ions imported.");
}

TEST_F(TextImportWindows, ProteinFilesAreAskedAboutTheirHeaderAndLeftOutWithoutSequences) {
  const fs::path named = testing::testDataPath("text/proteins-utf8.txt");
  const fs::path numbers = testing::testDataPath("text/proteins-without-sequence.txt");
  panels->answerNextOpenPanel({named, numbers});
  action().importProteins();
  auto window = lastWindow<ProteinsImportController>();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->fileTableController().count(), 2u);
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(0), TextKeys::fileIsImportable), "Yes");
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(1), TextKeys::fileIsImportable), "No");
  // Stays null until a notice arrives, which is how the wait at the end recognises the
  // announcement.
  Value userInfo;
  Subscription changes = NotificationCenter::defaultCenter().addObserver(
      std::string(dataLibraryChangedNotification), nullptr,
      [&](const Notification& notification) { userInfo = notification.userInfo; });

  // No answer is scripted, so importFiles returns with the first question still open. The test
  // plays the user by calling each completion, and the next alert is there as soon as that call
  // returns, so no wait is needed between them.
  window->importFiles();
  // Neither file names a charge or time column: each is asked about its header line, in turn.
  ASSERT_EQ(panels->alerts.size(), 1u);
  EXPECT_EQ(panels->alerts[0].alert.messageText, "Does the file \"proteins-utf8\" has a column header line ?");
  EXPECT_EQ(panels->alerts[0].alert.buttons, (std::vector<std::string>{"Yes", "No"}));
  // The first button is Yes and is stored in the row as 1; the second, No, is stored as 0.
  panels->alerts[0].completion(AlertRequest::firstButtonReturn);
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(0), TextKeys::headerline), "1");
  ASSERT_EQ(panels->alerts.size(), 2u);
  EXPECT_EQ(panels->alerts[1].alert.messageText,
            "Does the file \"proteins-without-sequence\" has a column header line ?");
  panels->alerts[1].completion(AlertRequest::secondButtonReturn);
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(1), TextKeys::headerline), "0");
  // The second has no sequence column: not importable, and the user is warned.
  ASSERT_EQ(panels->alerts.size(), 3u);
  EXPECT_EQ(panels->alerts[2].alert.messageText, "Some files will not be imported.");
  EXPECT_EQ(panels->alerts[2].alert.informativeText, "The column number of the peptide sequence must be larger than 0.");
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(1), TextKeys::fileIsImportable), "No");
  // Accepting the warning lets the import go on with the remaining file, so the fourth alert is
  // the summary for proteins-utf8 alone.
  panels->alerts[2].completion(AlertRequest::firstButtonReturn);

  ASSERT_TRUE(waitForAlerts(4));
  EXPECT_EQ(panels->alerts[3].alert.messageText, "Protein group successfully imported");
  EXPECT_EQ(panels->alerts[3].alert.informativeText, "2 proteins with 3 peptides imported.");
  EXPECT_EQ(delegate.lastTerminationEnablingReason(), "Proteins group import finished");
  std::vector<std::string> names;
  for (Protein* protein : stored<Protein>("Protein")) names.push_back(protein->name().value_or(""));
  // Sorted so that the check does not depend on the fetch order. The comparison goes by bytes: "L"
  // comes before the two-byte micro sign. The expected names also show that quotes and non-ASCII
  // text survive the reading.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"Lysozyme \"C\"", "\xC2\xB5-Crystallin"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !userInfo.isNull(); }, testing::guiWaitLimitMs));
}

// A failed save is told in the summary, and nothing is announced: for ions, markers and proteins.
TEST_F(TextImportWindows, AFailedSaveIsToldAndNothingAnnounced) {
  struct Case {
    void (TextImportAction::*run)();
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {&TextImportAction::importIonGroups, "text/ion-profile.txt",
       "Error when importing chromatographic ions. The store could not be saved."},
      {&TextImportAction::importMolecularMarkers, "text/marker-list.txt",
       "Error when importing molecular markers. The store could not be saved."},
      {&TextImportAction::importProteins, "text/proteins-utf8.txt",
       "Error when importing proteins. The store could not be saved."},
  };
  // Holds for all three imports: the save callback reads the flag each time it is called.
  failSaves = true;
  int notices = 0;
  Subscription changes = NotificationCenter::defaultCenter().addObserver(
      std::string(dataLibraryChangedNotification), nullptr, [&](const Notification&) { ++notices; });
  // Needed by the protein import, which would otherwise stop at its header question. The ion and
  // marker imports go through the same loop with it.
  panels->answerAlertsWith(AlertRequest::secondButtonReturn);  // no header line
  for (const Case& c : cases) {
    panels->alerts.clear();
    panels->answerNextOpenPanel({testing::testDataPath(c.file)});
    TextImportAction opener = action();
    (opener.*c.run)();
    windows.back()->importFiles();
    // Waits for the text of the last alert and not for a number of alerts, because the protein
    // import shows its header question before the summary. The emptiness check comes first, since
    // back() needs an element.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !panels->alerts.empty() && panels->alerts.back().alert.messageText == c.message; },
        testing::guiWaitLimitMs))
        << c.message;
    EXPECT_EQ(panels->alerts.back().alert.informativeText, "Reason: the disk is full");
    EXPECT_EQ(panels->alerts.back().alert.style, ReportStyle::warning);
  }
  // Notices wait for an idle main queue, so both queues are emptied before counting. Without this,
  // a notice still pending would pass as none.
  MainQueue::shared().runPendingTasks();
  MainQueue::shared().runPendingIdleTasks();
  EXPECT_EQ(notices, 0);
}

TEST_F(TextImportWindows, ACancelledImportKeepsNoGroup) {
  // Set before the action runs, because that is when the progress manager is chosen.
  cancelAtFirstStep = true;
  const fs::path profile = testing::testDataPath("text/ion-profile.txt");
  panels->answerNextOpenPanel({profile, profile});
  action().importIonGroups();
  auto window = lastWindow<IonGroupImportController>();
  ASSERT_NE(window, nullptr);
  // The operation exists only once the window is open, and has to be known before the import
  // starts. The weak pointer does not keep the operation alive.
  cancelling->operation = window->importOperation().weak_from_this();
  window->importFiles();
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(panels->alerts[0].alert.messageText, "The import of ion groups was cancelled.");
  EXPECT_EQ(panels->alerts[0].alert.informativeText, "");
  // Two files were chosen and one was counted as imported: the cancel came during the first, which
  // was completed, and the second was not begun.
  EXPECT_EQ(window->importOperation().numberOfImportedFiles(), 1) << "the file in hand was finished";
  // Saves once more on purpose: anything the import had left in the context would be written now
  // and found by the fetch below.
  ASSERT_TRUE(delegate.managedObjectContext().save().has_value());
  EXPECT_TRUE(stored<IonGroup>("IonGroup").empty()) << "a later save writes nothing of the cancelled import";
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());
}

// Files that hold no table: each keeps a row the user can see, and nothing is imported.
TEST_F(TextImportWindows, FilesWithoutATableImportNothing) {
  // A proper table, so that its row is importable when the window opens; it is deleted only before
  // the import.
  const fs::path vanishing = file("vanishing.txt", "m/z\tRT\n500.5\t10.5\n600.5\t11.5\n");
  // The length is given because the data begins with a zero byte, at which a plain C string would
  // end and leave an empty file.
  panels->answerNextOpenPanel({file("empty.txt", ""), file("binary.txt", std::string("\x00\x01\xff\xfe\x00\x10", 6)),
                               folder.path(), vanishing});
  action().importIonGroups();
  auto window = lastWindow<IonGroupImportController>();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->fileTableController().count(), 4u);
  for (std::size_t row = 0; row < 3; ++row)
    EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(row), TextKeys::fileIsImportable), "No") << row;
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(3), TextKeys::fileIsImportable), "Yes");
  // Deleted after the analysis, so the row still says "Yes" while the operation finds no file. The
  // import then ends with the same summary as one without importable files, and stores nothing.
  fs::remove(vanishing);
  window->importFiles();
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(panels->alerts[0].alert.messageText, "No ion group was imported.");
  EXPECT_TRUE(stored<IonGroup>("IonGroup").empty());
}

}  // namespace
}  // namespace tessivane::text_import_window_test
