// The search result and MaxQuant import windows and the action that opens them, against a search
// result import service in the test process: the analysis split between the two windows and their
// shared connection, failures of the service, the import and its alert, adding files and folders,
// the previews and the tool tips.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTableView>
#include <QtWidgets/QWidget>
#include <algorithm>
#include <fstream>
#include <future>
#include <set>
#include <tuple>
#include <type_traits>

#include "InProcessImportService.h"
#include "ScriptedImportPanels.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ProcessServices.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "foundations/protocols/SearchResultFileDictionary.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ConnectionSet.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/text/AttributedText.h"
#include "stored/DataLibraryChanged.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/windows/import/MaxQuantSearchImportController.h"
#include "tessivane/windows/import/PreviewTextView.h"
#include "tessivane/windows/import/SearchImportAction.h"
#include "tessivane/windows/import/SearchImportConnection.h"
#include "tessivane/windows/import/XMLSearchImportController.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"

// A namespace of its own: the files of this test executable are compiled together.
namespace tessivane::search_import_window_test {
namespace {

namespace fs = std::filesystem;
using Keys = SearchResultFileDictionary;

// The result of toFile is dereferenced without a check, so call this while the file or folder
// exists: the tests create it first, and analysedFolder looks with fs::exists before asking for a
// text file's reference.
Value referenceTo(const fs::path& file) {
  return FileReference::toFile(file)->toValue();
}

// Binary mode keeps line ends as they are given, so the size on disk equals bytes.size() on any
// platform. The preview tests rely on this when they compare byte locations and file sizes.
void writeFile(const fs::path& file, std::string_view bytes) {
  std::ofstream stream(file, std::ios::binary);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Builds the dictionary form of a text range, a start and a length, with both stored as 64-bit
// integers under the service's own key names.
Value range(std::int64_t location, std::int64_t length) {
  return Value::Dictionary{{std::string(Keys::rangeLocation), location}, {std::string(Keys::rangeLength), length}};
}

// A file's row as the service's analysis makes it: the type follows the extension.
Value::Dictionary analysedFile(const fs::path& file) {
  // The extension includes its dot and is compared with case, so ".mzid" is known while ".xml" or
  // ".MZID" stays unrecognized. The file's contents are not read, so a test chooses a row's type
  // by the file name alone.
  const std::string extension = file.extension().string();
  std::string_view type = Keys::unrecognized;
  if (extension == ".mascotXML") type = Keys::mascotXML;
  if (extension == ".mzid") type = Keys::mzIdentML;
  const bool known = type != Keys::unrecognized;
  // The stem drops the extension, so F001.mascotXML is listed as "F001". A known type gets the
  // range 10, 6, which is where the preview test writes its "<mzid " mark; an unknown one gets -1,
  // 0, a location no file has.
  return {{std::string(Keys::fileURLData), referenceTo(file)},
          {std::string(Keys::fileName), file.stem().string()},
          {std::string(Keys::typeOfData), type},
          {std::string(Keys::textRangeOfTypeIdentifier), known ? range(10, 6) : range(-1, 0)},
          {std::string(Keys::importable), known ? Keys::yes : Keys::no}};
}

// A MaxQuant folder's row: its text files (those there), and a report of one error.
Value::Dictionary analysedFolder(const fs::path& folder) {
  // Each of the three names gets a row whether or not the file is there; a missing one just lacks
  // its urlData. The rows keep this order, so in the preview test index 0 is msms.txt, 1 is
  // peptides.txt and 2 is proteinGroups.txt.
  Value::Array textFiles;
  for (const char* name : {"msms.txt", "peptides.txt", "proteinGroups.txt"}) {
    Value::Dictionary textFile{{std::string(Keys::fileName), name}, {std::string(Keys::requiredColumns), Keys::yes}};
    if (fs::exists(folder / name)) textFile.emplace(std::string(Keys::urlData), referenceTo(folder / name));
    textFiles.emplace_back(std::move(textFile));
  }
  // The folder counts as importable even when a text file is missing. The text under errorInfos is
  // what the MaxQuant window shows while no text file is selected, and the preview test compares
  // it to the last line break.
  return {{std::string(Keys::typeOfData), Keys::maxQuant},
          {std::string(Keys::requiredFiles), Keys::yes},
          {std::string(Keys::importable), Keys::yes},
          {std::string(Keys::textFiles), std::move(textFiles)},
          {std::string(Keys::rawFileNames), "run1,run2"},
          {std::string(Keys::errorInfos), AttributedText("One error occurred:\n\"a column is empty\"\n\n").toValue()}};
}

// Gives an empty string both for a missing key and for a value that is not a string, so a wrong
// row fails its comparison instead of dereferencing null.
std::string rowText(const Value::Dictionary& row, std::string_view key) {
  auto found = row.find(key);
  return found != row.end() && found->second.stringValue() != nullptr ? *found->second.stringValue() : std::string();
}

// Plays the application around the import windows. host() hands the action its surroundings, with
// scripted panels, an in-process service and a store opened by the test delegate; openWindowsFor
// runs the action and waits until the windows it makes arrive in the windows set. Tests then fetch
// a controller with windowOf, act on it and read the outcome from panels, service and connections.
// Replies and windows arrive through the event loop, so such outcomes are waited for with
// qWaitFor.
class SearchImportWindow : public ::testing::Test {
protected:
  // The store and the registered defaults are in place before a test can call host(), which hands
  // both on to the action.
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    defaults.registerDefaults(RegisteredDefaults::dictionary());
    // The analysis answers each file by its extension and each folder as a MaxQuant folder.
    service.setAnalysisAnswer([](const Value::Array& request) -> std::optional<Value::Array> {
      std::vector<Value::Dictionary> rows;
      // The request is an argument list whose first element is the array of file references. The
      // reply has one row for each reference, in the same order, which lets tests predict row
      // indexes from the order of the chosen paths.
      for (const Value& reference : *request.at(0).arrayValue()) {
        fs::path path = FileReference::fromValue(reference)->canonicalPath();
        rows.push_back(fs::is_directory(path) ? analysedFolder(path) : analysedFile(path));
      }
      return testing::InProcessIdforge::analysisReply(std::move(rows));
    });
  }

  // The order matters. The close handlers go first because they erase from windows, which must not
  // happen while clear() is emptying that set. The service then dies so that connections a test
  // left open can end, and the connection set has to become empty before the ended service is
  // given time to settle and the delegate is destroyed.
  void TearDown() override {
    for (const auto& window : windows) window->setCloseHandler({});
    windows.clear();
    service.die();
    EXPECT_TRUE(connections->waitUntilEmpty(std::chrono::milliseconds(testing::guiWaitLimitMs)));
    testing::InProcessImportService::finishSettlingOfEndedService(delegate.services());
  }

  // Several of these callbacks capture the fixture, so nothing built from the host may call them
  // after the test body's fixture is gone. The panels and the connection set are shared pointers,
  // which lets the test look at the same objects the action uses.
  SearchImportAction::Host host() {
    return SearchImportAction::Host{
        .panels = panels,
        .defaults = &defaults,
        .connections = connections,
        .libraryWindow = [this] { return &library; },
        .checkForDataCollections = [this] { ++dataCollectionChecks; },
        .connect = service.connector(),
        .makeProgressManager =
            [] { return ProgressWindowManager::make(ProgressWindowManager::Options::forConnection()); },
        .storeFile = [this] { return delegate.URLForStore(); },
        .services = ProcessServices(delegate),
        .addImportWindowController =
            [this](std::shared_ptr<DataImportController> controller) {
              // Drops the set's own reference to the closed controller, found by address. A test
              // that goes on using a controller after its window closes must therefore hold the
              // pointer it got from windowOf.
              controller->setCloseHandler([this](DataImportController& closed) {
                std::erase_if(windows, [&closed](const auto& held) { return held.get() == &closed; });
              });
              // Inserted after the handler is set, so a controller in the set can always remove
              // itself on closing. The size of this set is what openWindowsFor waits on.
              windows.insert(std::move(controller));
            },
        .mainQueue = &MainQueue::shared(),
    };
  }

  // The default contents look like a Mascot file whatever the name says. That does no harm, since
  // the scripted analysis goes by extension; a test passes its own bytes when the preview matters.
  fs::path file(const std::string& name,
                std::string_view bytes = "<?xml version=\"1.0\"?>\n<mascot_search_results/>\n") {
    fs::path path = folder.path() / name;
    writeFile(path, bytes);
    return path;
  }

  // Writes msms.txt and peptides.txt but no proteinGroups.txt, so that row has no file reference
  // unless the test adds the file before opening the windows. msmsSize is the exact length of
  // msms.txt in bytes.
  fs::path maxQuantFolder(const std::string& name, std::uint64_t msmsSize = 100) {
    fs::path path = folder.path() / name;
    fs::create_directories(path);
    writeFile(path / "msms.txt", std::string(msmsSize, 'm'));
    writeFile(path / "peptides.txt", "Sequence\tProteins\nPEPTIDE\tP1\n");
    return path;
  }

  // Runs the action with the paths chosen and waits for its windows.
  void openWindowsFor(std::vector<fs::path> paths, std::size_t expected) {
    // The answer has to be queued before the action runs, because the scripted panel takes it from
    // the queue at once and treats an empty queue as a cancel.
    panels->answerNextOpenPanel(std::move(paths));
    SearchImportAction(host()).importDatabaseSearchFiles();
    // A failed ASSERT here returns from this helper alone, not from the test, which is why callers
    // follow up with HasFatalFailure. The count is of all windows now held, so windows left from
    // an earlier call would satisfy it too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.size() >= expected; }, testing::guiWaitLimitMs));
  }

  // Finds the first held window of the given type, or null. The set is ordered by pointer, so with
  // two windows of one type which of them is returned is not fixed.
  template <class Controller>
  std::shared_ptr<Controller> windowOf() const {
    for (const auto& window : windows)
      if (auto found = std::dynamic_pointer_cast<Controller>(window)) {
        // The MaxQuant controller is also an XMLSearchImportController, so the cast alone would
        // accept either window. Asking for the search file window therefore passes over the
        // MaxQuant one.
        if (std::is_same_v<Controller, XMLSearchImportController> &&
            std::dynamic_pointer_cast<MaxQuantSearchImportController>(window))
          continue;
        return found;
      }
    return nullptr;
  }

  // Counts the alerts recorded since the list was last cleared, not new ones since the call. A
  // test expecting a further alert passes the old count plus one.
  bool waitForAlerts(std::size_t count) {
    return QTest::qWaitFor([&] { return panels->alerts.size() >= count; }, testing::guiWaitLimitMs);
  }

  // A stored search result with identifications, saved; its URI.
  std::string storedSearchResult(std::size_t peptides, std::size_t proteins) {
    // The numbers of identifications come back in the import alert: a result stored with 4
    // peptides and 2 proteins is reported as "One search with 4 peptides for 2 proteins created."
    ManagedObjectContext& context = delegate.managedObjectContext();
    auto* result = *context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    for (std::size_t index = 0; index < peptides; ++index)
      (*context.insertNewObject<PeptideID>("PeptideID"))->setDatabaseSearchResult(result);
    for (std::size_t index = 0; index < proteins; ++index)
      (*context.insertNewObject<ProteinID>("ProteinID"))->setDatabaseSearchResult(result);
    // Saved before the URI is handed out, so the result is in the store when the import reply
    // names it.
    EXPECT_TRUE(context.save().has_value());
    return result->objectID().uriRepresentation();
  }

  testing::TestProcessDelegate delegate;
  testing::TemporaryFolder folder{"search-import"};
  // Initialised from folder.path(), so it has to stay declared after folder. The defaults live in
  // the test's own temporary file and do not touch the user's settings.
  UserDefaults defaults{folder.path() / "defaults.json"};
  std::shared_ptr<ConnectionSet> connections = std::make_shared<ConnectionSet>();
  std::shared_ptr<testing::ScriptedImportPanels> panels = std::make_shared<testing::ScriptedImportPanels>();
  testing::InProcessIdforge service;
  QWidget library;
  int dataCollectionChecks = 0;
  // The import windows still open, as the application would hold them. Declared last and so
  // destroyed first, before the service, panels and connections the controllers work with;
  // TearDown has normally emptied it by then.
  std::set<std::shared_ptr<DataImportController>> windows;
};

// ---- The action ----------------------------------------------------------------------------------

TEST_F(SearchImportWindow, OneAnalysisOpensBothWindowsOnOneConnection) {
  const fs::path mascot = file("F001.mascotXML");
  const fs::path vanished = file("vanished.mzid");
  const fs::path mzid = file("run.mzid");
  const fs::path unknown = file("notes.xml");
  const fs::path maxQuant = maxQuantFolder("txt");
  // Removed after it was created, so the panel returns a path with no file behind it, in the
  // middle of the list. That shows the remaining paths keep their order.
  fs::remove(vanished);
  openWindowsFor({mascot, vanished, mzid, unknown, maxQuant}, 2);
  ASSERT_FALSE(HasFatalFailure());

  ASSERT_EQ(panels->openPanels.size(), 1u);
  EXPECT_EQ(panels->openPanels[0], SearchImportAction::openPanelRequest());
  EXPECT_EQ(panels->openPanels[0].message, "Select Database Search files or folders for import.");
  EXPECT_EQ(panels->openPanels[0].allowedFileTypes, (std::vector<std::string>{"XML", "mzid"}));
  EXPECT_EQ(panels->openPanels[0].choose, OpenPanelRequest::Choose::filesAndFolders);
  // Five paths were chosen for two windows, yet one request carries the four that exist; the split
  // between the windows is made from the rows of its reply.
  ASSERT_EQ(service.analysisRequests().size(), 1u);
  EXPECT_EQ(service.analysisRequests()[0].at(0),
            Value(Value::Array{referenceTo(mascot), referenceTo(mzid), referenceTo(unknown), referenceTo(maxQuant)}))
      << "a path without a reference is left out";
  EXPECT_EQ(dataCollectionChecks, 1);
  EXPECT_EQ(panels->sheetsBegun, 1);
  EXPECT_EQ(panels->sheetsEnded, 1);

  auto files = windowOf<XMLSearchImportController>();
  auto folders = windowOf<MaxQuantSearchImportController>();
  ASSERT_NE(files, nullptr);
  ASSERT_NE(folders, nullptr);
  EXPECT_EQ(files->window()->objectName(), QStringLiteral("MascotImportWindow"));
  EXPECT_EQ(folders->window()->objectName(), QStringLiteral("MaxQuantImportWindow"));
  EXPECT_NE(files->window()->windowTitle(), folders->window()->windowTitle()) << "two windows told apart";
  // Four rows come back: F001 and run go here, the folder goes to the MaxQuant window, and
  // notes.xml is dropped. The open panel allows XML files, so such an unrecognized file can really
  // be chosen.
  ASSERT_EQ(files->fileTableController().count(), 2u) << "the file of no known type is in neither window";
  EXPECT_EQ(rowText(files->fileTableController().objectAtArrangedIndex(0), Keys::fileName), "F001");
  EXPECT_EQ(rowText(files->fileTableController().objectAtArrangedIndex(1), Keys::fileName), "run");
  ASSERT_EQ(folders->fileTableController().count(), 1u);
  EXPECT_TRUE(files->window()->isVisible());
  EXPECT_TRUE(folders->window()->isVisible());
  ASSERT_NE(files->searchImportConnection(), nullptr);
  EXPECT_EQ(files->searchImportConnection(), folders->searchImportConnection());
  // Each window counts as one holder of the single connection. The count falls to 1 when the
  // MaxQuant window is cancelled below, and the connection stays open until no holder is left.
  EXPECT_EQ(files->searchImportConnection()->holders(), 2u);
  EXPECT_EQ(connections->size(), 1u);
  EXPECT_EQ(service.connectionsMade(), 1);
  EXPECT_TRUE(panels->alerts.empty());

  // Escape cancels a window as its Cancel button does; the other keeps the connection.
  QTest::keyClick(folders->fileTable(), Qt::Key_Escape);
  EXPECT_FALSE(folders->window()->isVisible());
  EXPECT_TRUE(files->window()->isVisible());
  EXPECT_EQ(files->searchImportConnection()->holders(), 1u);
}

// Covers two ways to end up with no path: a cancelled panel, since no answer is queued for the
// first run, and a chosen file that does not exist. Both stop before a connection is made, so the
// counts can be checked without waiting.
TEST_F(SearchImportWindow, NothingIsAnalysedWithoutAChosenPath) {
  SearchImportAction(host()).importDatabaseSearchFiles();  // the panel is cancelled
  panels->answerNextOpenPanel({folder.path() / "gone.mzid"});
  SearchImportAction(host()).importDatabaseSearchFiles();
  EXPECT_EQ(service.connectionsMade(), 0);
  EXPECT_EQ(panels->sheetsBegun, 0);
  EXPECT_EQ(dataCollectionChecks, 0);
}

// An analysis with nothing either window lists shows the failure sheet; the connection is closed
// rather than left for no window to close.
TEST_F(SearchImportWindow, AnalysisWithNothingToListShowsTheFailureSheet) {
  // Three replies that give no window a row: no rows at all, a row of unrecognized type, and a row
  // with no type key.
  const std::vector<Value::Dictionary> replies[] = {
      {},
      {{{std::string(Keys::typeOfData), Keys::unrecognized}}},
      {{{std::string(Keys::fileName), "without a type"}}},
  };
  std::size_t alerts = 0;
  for (const std::vector<Value::Dictionary>& reply : replies) {
    // The reply is captured by value, so the stored answer does not depend on the loop variable
    // after this round.
    service.setAnalysisAnswer([reply](const Value::Array&) { return testing::InProcessIdforge::analysisReply(reply); });
    panels->answerNextOpenPanel({file("a.mzid")});
    SearchImportAction(host()).importDatabaseSearchFiles();
    // The alerts are not cleared between rounds, so the count waited for rises by one each time
    // and the newest alert is at the back.
    ASSERT_TRUE(waitForAlerts(++alerts));
    const testing::ScriptedImportPanels::ShownAlert& shown = panels->alerts.back();
    EXPECT_EQ(shown.alert.messageText, "Failure in importing database search files");
    EXPECT_EQ(shown.alert.informativeText, "The contents of the files could not be analyzed.");
    EXPECT_EQ(shown.window, &library);
    EXPECT_TRUE(QTest::qWaitFor([&] { return connections->isEmpty(); }, testing::guiWaitLimitMs)) << reply.size();
    EXPECT_EQ(panels->sheetsEnded, panels->sheetsBegun);
  }
  EXPECT_TRUE(windows.empty());
}

TEST_F(SearchImportWindow, ServiceEndingDuringTheAnalysisEndsTheSheetAndIsReportedOnce) {
  service.setAnalysisAnswer([](const Value::Array&) { return std::nullopt; });  // never answers
  panels->answerNextOpenPanel({file("a.mzid")});
  SearchImportAction(host()).importDatabaseSearchFiles();
  // The request must have reached the service before it is ended; otherwise the test would
  // exercise a failed connection instead of an analysis cut short.
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.analysisRequests().size() == 1; }, testing::guiWaitLimitMs));
  EXPECT_EQ(panels->sheetsEnded, 0);
  service.die();
  ASSERT_TRUE(waitForAlerts(1));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return connections->isEmpty() && panels->sheetsEnded == 1; }, testing::guiWaitLimitMs));
  // Lets events already queued run before the count, so that a second report of the same failure
  // would be seen here.
  QTest::qWait(0);
  ASSERT_EQ(panels->alerts.size(), 1u);
  EXPECT_EQ(panels->alerts[0].alert.messageText, "The database search import process unexpectedly terminated.");
  EXPECT_EQ(panels->alerts[0].alert.informativeText, "Nothing of an incomplete import was left in the store.");
  EXPECT_EQ(panels->alerts[0].alert.style, ReportStyle::warning);
  EXPECT_TRUE(windows.empty());
}

// ---- The shared connection --------------------------------------------------------------------------

// The first window to cancel leaves the connection to the other, whose import still reaches the
// service; the connection closes with the last window's reply.
TEST_F(SearchImportWindow, TheLastWindowDoneClosesTheSharedConnection) {
  service.setImportAnswer(
      [](const Value::Array&) { return testing::InProcessIdforge::searchImportReply({}, {}, false); });
  openWindowsFor({file("a.mzid"), maxQuantFolder("txt")}, 2);
  ASSERT_FALSE(HasFatalFailure());
  auto files = windowOf<XMLSearchImportController>();
  auto folders = windowOf<MaxQuantSearchImportController>();
  // Held by the test so that the connection can still be asked whether it is open after both
  // controllers have let go of it.
  std::shared_ptr<SearchImportConnection> shared = files->searchImportConnection();

  files->cancelImportingFiles();
  EXPECT_FALSE(files->window()->isVisible());
  EXPECT_EQ(windows.size(), 1u);
  EXPECT_TRUE(shared->isOpen());
  EXPECT_EQ(connections->size(), 1u);

  folders->importFiles();
  ASSERT_TRUE(waitForAlerts(1));
  ASSERT_EQ(service.importRequests().size(), 1u);
  // The request holds the MaxQuant window's row alone; the cancelled window's file is not sent.
  EXPECT_EQ(service.importRequests()[0].at(0), Value(Value::Array{folders->fileTableController().content()[0]}));
  // Checked straight after the alert without another wait, so the connection has to be closed and
  // the window gone by the time the alert is presented.
  EXPECT_FALSE(shared->isOpen());
  EXPECT_TRUE(connections->isEmpty());
  EXPECT_TRUE(windows.empty());
}

// A window closed by its close box lets go of the connection, unless its import is pending.
TEST_F(SearchImportWindow, TheCloseBoxLetsGoOfTheConnectionUnlessAnImportIsPending) {
  service.setImportAnswer([](const Value::Array&) { return std::nullopt; });  // held until the service ends
  openWindowsFor({file("a.mzid"), maxQuantFolder("txt")}, 2);
  ASSERT_FALSE(HasFatalFailure());
  auto files = windowOf<XMLSearchImportController>();
  auto folders = windowOf<MaxQuantSearchImportController>();
  std::shared_ptr<SearchImportConnection> shared = files->searchImportConnection();

  // Closing the window does not release its hold while the reply is outstanding, so holders stays
  // at 2 here and falls to 1 when the other window closes. If the hold went with the window,
  // closing the second one would cut off the import.
  folders->importFiles();  // closes its window with the import pending
  EXPECT_TRUE(folders->isImportPending());
  EXPECT_EQ(shared->holders(), 2u);
  files->window()->close();
  EXPECT_EQ(shared->holders(), 1u);
  EXPECT_TRUE(shared->isOpen()) << "the pending import keeps it";
  // The pending import is registered as a reason to keep the process from terminating. Once the
  // service dies the counter has to become idle again, or the application could not quit.
  EXPECT_EQ(delegate.terminationActivityCounter().activeReasons(),
            std::vector<std::string>{"Database search result import"});

  service.die();
  ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.terminationActivityCounter().isIdle(); }, testing::guiWaitLimitMs));
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(panels->alerts[0].alert.messageText, "The database search import process unexpectedly terminated.");
  EXPECT_FALSE(folders->isImportPending());
  EXPECT_FALSE(shared->isOpen());
  EXPECT_TRUE(connections->isEmpty());
}

// ---- Import ---------------------------------------------------------------------------------------

TEST_F(SearchImportWindow, ImportSendsEveryRowAndCountsTheIdentificationsMade) {
  // These two results make up the expected alert: 100 + 20 = 120 peptides and 20 + 10 = 30
  // proteins. The deleted result's 7 and 3 would show in the sums if it were counted.
  const std::string first = storedSearchResult(100, 20);
  const std::string second = storedSearchResult(20, 10);
  // A well-formed URI of a store that is not open here, so it leads to no object.
  const std::string missing = "tessivane-store://00000000-0000-0000-0000-000000000000/DatabaseSearchResult/p9";
  // A result deleted before the reply is handled is skipped like one that never was.
  const std::string deleted = storedSearchResult(7, 3);
  {
    ManagedObjectContext& context = delegate.managedObjectContext();
    std::optional<ManagedObjectID> id = delegate.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(deleted);
    ASSERT_TRUE(id.has_value());
    ASSERT_TRUE(context.deleteObject(*context.existingObjectWithID(*id)).has_value());
    // The deletion is saved before the import starts, so the URI in the reply names an object that
    // is no longer in the store.
    ASSERT_TRUE(context.save().has_value());
  }
  // Four URIs are returned and the alert speaks of 4 searches, although two of them lead to no
  // object. The strings are captured by reference and outlive the import, which ends within this
  // test.
  service.setImportAnswer([&](const Value::Array&) {
    return testing::InProcessIdforge::searchImportReply({first, second, missing, deleted}, {}, false);
  });
  openWindowsFor({file("a.mascotXML"), file("b.mzid")}, 1);
  ASSERT_FALSE(HasFatalFailure());
  auto window = windowOf<XMLSearchImportController>();
  ASSERT_NE(window, nullptr);
  // A row the analysis found not importable is sent all the same; the service decides.
  Value::Dictionary notImportable = window->fileTableController().objectAtArrangedIndex(1);
  notImportable[std::string(Keys::importable)] = Keys::no;
  window->fileTableController().replaceObjectAtArrangedObjectIndex(notImportable, 1);
  // The rows are copied before the import, after the edit above, because importFiles closes the
  // window. The request is compared with this copy, including the row marked as not importable.
  Value::Array sent;
  for (const Value::Dictionary& row : window->fileTableController().content()) sent.emplace_back(row);
  // Declared before the subscription whose callback writes to it, so it is destroyed after it. It
  // stays null until the notification arrives, which is what the later wait tests.
  Value userInfo;
  Subscription changes = NotificationCenter::defaultCenter().addObserver(
      std::string(dataLibraryChangedNotification), nullptr,
      [&](const Notification& notification) { userInfo = notification.userInfo; });

  window->importFiles();
  EXPECT_FALSE(window->window()->isVisible());
  EXPECT_TRUE(windows.empty()) << "the closed window left the application's import windows";
  EXPECT_EQ(delegate.terminationActivityCounter().activeReasons(),
            std::vector<std::string>{"Database search result import"});
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(panels->alerts[0].alert.messageText, "Database search files successfully imported.");
  EXPECT_EQ(panels->alerts[0].alert.informativeText, "4 searches with 120 peptides for 30 proteins created.")
      << "every result counts as a search; only those found add identifications";
  EXPECT_EQ(panels->alerts[0].window, nullptr) << "application-modal";
  ASSERT_EQ(service.importRequests().size(), 1u);
  EXPECT_EQ(service.importRequests()[0].at(0), Value(sent));
  EXPECT_TRUE(connections->isEmpty());
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());
  EXPECT_EQ(delegate.lastTerminationEnablingReason(), "Database search result import finished");
  // The notification may come after the alert, so it is waited for separately.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !userInfo.isNull(); }, testing::guiWaitLimitMs));
  const Value* inserted = userInfo.find(insertedObjectIDsKey);
  ASSERT_NE(inserted, nullptr);
  ASSERT_NE(inserted->arrayValue(), nullptr);
  EXPECT_EQ(inserted->arrayValue()->size(), 2u) << "the URIs of no object or of a deleted one are left out";
}

TEST_F(SearchImportWindow, ImportErrorsAndCancellationAreTold) {
  std::vector<Error> seven;
  for (int index = 1; index <= 7; ++index)
    seven.push_back(Error::malformedInput("the file \"F00" + std::to_string(index) + "\" cannot be read"));
  // A cancellation that arrives as an error beside the result already made. It is expected to read
  // as a plain cancellation with the count of what was created, not as a failed import.
  const Error cancelledAfterResults(std::string(rawforgeErrorDomain), IdforgeProtocol::cancelledAfterResultsErrorCode,
                                    "The MaxQuant import was cancelled after 1 of 3 result folders.");
  struct Case {
    const char* what;
    bool withResult;
    std::vector<Error> errors;
    bool cancelled;
    std::string message;
    std::string informative;
  };
  // The first case has both errors and a cancellation and expects the errors to be told, so
  // several errors take precedence. The last has neither errors nor results and still expects an
  // alert, so the user is not left without an answer.
  const Case cases[] = {
      {"seven errors and cancelled", false, seven, true, "Multiple errors occurred while importing search results.",
       ""},
      {"cancelled after a folder",
       true,
       {cancelledAfterResults},
       true,
       "The import was canceled.",
       "One search with 4 peptides for 2 proteins created."},
      {"cancelled", false, {}, true, "The import was canceled.", ""},
      {"nothing", false, {}, false, "No database search files imported.", ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> results =
        c.withResult ? std::vector<std::string>{storedSearchResult(4, 2)} : std::vector<std::string>{};
    // results and c are captured by reference; both live until the end of the round, and the round
    // waits for the alert and for the connection to end.
    service.setImportAnswer([&](const Value::Array&) {
      return testing::InProcessIdforge::searchImportReply(results, c.errors, c.cancelled);
    });
    // Cleared so that waiting for one alert means this round's alert and not one from an earlier
    // case.
    panels->alerts.clear();
    openWindowsFor({file("a.mzid")}, 1);
    ASSERT_FALSE(HasFatalFailure());
    windowOf<XMLSearchImportController>()->importFiles();
    ASSERT_TRUE(waitForAlerts(1)) << c.what;
    const AlertRequest& alert = panels->alerts[0].alert;
    EXPECT_EQ(alert.messageText, c.message) << c.what;
    // Seven errors are given, but the list is cut short: it holds six carriage returns, the last
    // of them directly before the closing "...". Lines are numbered from 1 and separated by a
    // carriage return, not a line feed.
    if (c.errors.size() > 1) {
      const std::string& list = alert.informativeText;
      EXPECT_EQ(list.substr(0, list.find('\r') + 1), "1 : the file \"F001\" cannot be read\r");
      EXPECT_EQ(list.substr(list.size() - 4), "\r...");
      EXPECT_EQ(std::count(list.begin(), list.end(), '\r'), 6);
      EXPECT_EQ(alert.style, ReportStyle::warning);
    } else {
      EXPECT_EQ(alert.informativeText, c.informative) << c.what;
    }
    // Waits for this round's connection to end before the next round replaces the service's answer
    // and opens another window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return connections->isEmpty(); }, testing::guiWaitLimitMs)) << c.what;
  }
}

// ---- Adding files and folders --------------------------------------------------------------------------

TEST_F(SearchImportWindow, AddedFilesAndFoldersAreAppendedAndTheFirstSelected) {
  openWindowsFor({file("a.mzid"), file("b.mzid"), maxQuantFolder("first")}, 2);
  ASSERT_FALSE(HasFatalFailure());
  auto files = windowOf<XMLSearchImportController>();
  auto folders = windowOf<MaxQuantSearchImportController>();

  panels->answerNextOpenPanel({file("c.mascotXML"), file("d.mzid"), file("e.mzid")});
  files->addFile();
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->fileTableController().count() == 5; }, testing::guiWaitLimitMs));
  EXPECT_EQ(panels->openPanels.back(), XMLSearchImportController::searchFilesOpenPanelRequest());
  EXPECT_EQ(panels->openPanels.back().message, "Select search result files for import.");
  EXPECT_EQ(panels->openPanels.back().choose, OpenPanelRequest::Choose::files);
  // Rows 0 and 1 are a and b, so the three added files take 2, 3 and 4, and the selection moves to
  // 2, the first of them.
  EXPECT_EQ(files->fileTableController().selectionIndexes(), std::set<std::size_t>{2});

  panels->answerNextOpenPanel({maxQuantFolder("second")});
  folders->addFile();
  ASSERT_TRUE(QTest::qWaitFor([&] { return folders->fileTableController().count() == 2; }, testing::guiWaitLimitMs));
  EXPECT_EQ(panels->openPanels.back().message, "Select MaxQuant search result folders for import.");
  EXPECT_EQ(panels->openPanels.back().choose, OpenPanelRequest::Choose::folders);
  EXPECT_TRUE(panels->openPanels.back().allowedFileTypes.empty());
  // The folder opened first is row 0, so the added one is row 1 and becomes the selection.
  EXPECT_EQ(folders->fileTableController().selectionIndexes(), std::set<std::size_t>{1});
  EXPECT_EQ(panels->sheetsEnded, panels->sheetsBegun);

  // An analysis that finds nothing leaves the table as it was.
  service.setAnalysisAnswer([](const Value::Array&) { return testing::InProcessIdforge::analysisReply({}); });
  struct Case {
    std::shared_ptr<XMLSearchImportController> window;
    fs::path chosen;
    std::string message;
  };
  // Both windows fit one case type because the MaxQuant controller derives from the search file
  // one. The files are created here, so their paths have references and the request gets as far as
  // the service.
  const Case failures[] = {{files, file("f.mzid"), "Failure in importing search files"},
                           {folders, maxQuantFolder("third"), "Failure in importing MaxQuant search folders."}};
  for (const Case& c : failures) {
    const std::size_t rows = c.window->fileTableController().count();
    const std::size_t alerts = panels->alerts.size();
    panels->answerNextOpenPanel({c.chosen});
    c.window->addFile();
    ASSERT_TRUE(waitForAlerts(alerts + 1));
    EXPECT_EQ(panels->alerts.back().alert.messageText, c.message);
    EXPECT_EQ(panels->alerts.back().alert.informativeText, "The contents of the files could not be analyzed.");
    // The failure sheet belongs to the window that asked for the files, while a failure of the
    // first analysis is shown on the library window.
    EXPECT_EQ(panels->alerts.back().window, c.window->window());
    EXPECT_EQ(c.window->fileTableController().count(), rows);
  }
}

// Rows removed while an analysis runs: the added rows go after those left, the first of them selected.
TEST_F(SearchImportWindow, RowsRemovedWhileAnAnalysisRunsLeaveTheNewRowsSelected) {
  openWindowsFor({file("a.mzid"), file("b.mzid")}, 1);
  ASSERT_FALSE(HasFatalFailure());
  auto window = windowOf<XMLSearchImportController>();
  std::promise<void> answer;
  // Shared because the answer function is copied when it is stored, and a plain future cannot be
  // copied.
  std::shared_future<void> answered = answer.get_future().share();
  service.setAnalysisAnswer([answered](const Value::Array& request) -> std::optional<Value::Array> {
    // Holds the reply back until the test has removed the rows. This relies on the service
    // answering on another thread than the test's, since the test goes on while this waits.
    answered.wait();
    std::vector<Value::Dictionary> rows;
    for (const Value& reference : *request.at(0).arrayValue())
      rows.push_back(analysedFile(FileReference::fromValue(reference)->canonicalPath()));
    return testing::InProcessIdforge::analysisReply(std::move(rows));
  });
  panels->answerNextOpenPanel({file("c.mzid"), file("d.mzid")});
  window->addFile();
  // One sheet is from opening the window and the second from addFile, which returns with its
  // analysis still running.
  EXPECT_EQ(panels->sheetsBegun, 2);
  window->fileTableController().setSelectionIndexes({0, 1});
  // Empties the table while the reply is held back. The rows that were at 0 and 1 are gone, so an
  // insertion position remembered from before, 2, would be past the end; c and d have to land at 0
  // and 1.
  window->removeFile();
  answer.set_value();
  // The table had two rows before the removal as well, so this wait means something only because
  // removeFile has already brought the count to 0.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->fileTableController().count() == 2; }, testing::guiWaitLimitMs));
  EXPECT_EQ(rowText(window->fileTableController().objectAtArrangedIndex(0), Keys::fileName), "c");
  EXPECT_EQ(window->fileTableController().selectionIndexes(), std::set<std::size_t>{0});
  EXPECT_EQ(panels->sheetsEnded, 2);
}

// ---- Previews and tool tips ---------------------------------------------------------------------------

TEST_F(SearchImportWindow, SearchFilePreviewShowsItsTypeMarkAtTheStart) {
  std::string bytes;
  while (bytes.size() < 300'000) bytes += std::string(99, 'x') + "\n";
  // Six bytes replace six, so the size stays at 3,000 lines of 100 bytes, 300,000 in all. The
  // place matches the range 10, 6 that analysedFile reports for an mzid file.
  bytes.replace(10, 6, "<mzid ");
  bytes[20] = '\0';
  // The cast is needed because 0xE9 does not fit a signed char. Each such byte becomes one
  // replacement character, so positions in the text still equal positions in the file and the
  // highlight stays in place.
  bytes[21] = static_cast<char>(0xE9);
  openWindowsFor({file("a.mzid", bytes), file("b.mzid")}, 1);
  ASSERT_FALSE(HasFatalFailure());
  auto window = windowOf<XMLSearchImportController>();
  // The first row is selected when the window opens, so its preview is there without any action.
  ASSERT_EQ(window->fileTableController().singleSelectionIndex(), 0u);
  EXPECT_EQ(window->startByteLocation(), 0u);
  EXPECT_EQ(window->endByteLocation(), 300'000u);
  EXPECT_EQ(window->fileSize(), 300'000u);
  EXPECT_EQ(window->fileTextView()->highlights(), (std::vector<PreviewTextRange>{{10, 6}}));
  EXPECT_EQ(window->fileTextView()->text().mid(10, 6), QStringLiteral("<mzid "));
  EXPECT_EQ(window->fileTextView()->text().at(20), QChar(PreviewText::replacementCharacter)) << "NUL";
  EXPECT_EQ(window->fileTextView()->text().at(21), QChar(PreviewText::replacementCharacter)) << "not ASCII";
  // The whole file is already shown, so a step in either direction has nowhere to go: the range
  // stays 0 to 300,000 and the highlight survives the reload.
  for (auto step : {&DataImportController::stepFileContentUp, &DataImportController::stepFileContentDown}) {
    ((*window).*step)();
    EXPECT_EQ(window->startByteLocation(), 0u);
    EXPECT_EQ(window->endByteLocation(), 300'000u);
    EXPECT_FALSE(window->fileTextView()->highlights().empty());
  }

  // A file gone since its analysis leaves the preview as it was.
  fs::remove(folder.path() / "b.mzid");
  window->fileTableController().setSelectionIndexes({1});
  EXPECT_EQ(window->endByteLocation(), 300'000u);
  EXPECT_EQ(window->fileTextView()->text().size(), 300'000);

  // With two rows selected the actions leave the preview as it is.
  window->fileTableController().setSelectionIndexes({0, 1});
  // With two rows selected there is no single file to show, so neither the slider position nor a
  // step may change the range or the text.
  window->reloadText(200'000);
  window->stepFileContentUp();
  EXPECT_EQ(window->endByteLocation(), 300'000u);
  EXPECT_EQ(window->fileTextView()->text().size(), 300'000);
}

TEST_F(SearchImportWindow, MaxQuantPreviewCentresItsSliderOnThePortion) {
  const fs::path folderPath = maxQuantFolder("txt", 3'000'000);
  // Written before the windows open, because analysedFolder adds a reference only for files that
  // exist during the analysis.
  writeFile(folderPath / "proteinGroups.txt", std::string(600'000, 'p'));
  openWindowsFor({folderPath}, 1);
  ASSERT_FALSE(HasFatalFailure());
  auto window = windowOf<MaxQuantSearchImportController>();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->textFileController().count(), 3u) << "the selected folder's text files";
  EXPECT_NE(window->textFileTable(), nullptr);
  EXPECT_EQ(window->fileTextView()->text().toStdString(), "One error occurred:\n\"a column is empty\"\n\n")
      << "the folder's report from the service";

  QSlider* slider = window->fileLocationSlider();
  // Reads the range afresh on each call, so a comparison always sees the state after the latest
  // action.
  auto shown = [&] { return std::pair(window->startByteLocation(), window->endByteLocation()); };
  using Shown = std::pair<std::uint64_t, std::uint64_t>;
  window->textFileController().setSelectionIndexes({0});
  EXPECT_EQ(shown(), Shown(0, 1'000'000));
  // The slider stands for the middle of a 1,000,000 byte portion, so it runs from half a portion,
  // 500,000, to the file size less half a portion, 3,000,000 - 500,000 = 2,500,000.
  EXPECT_EQ(std::pair(slider->minimum(), slider->maximum()), std::pair(500'000, 2'500'000));
  EXPECT_EQ(slider->value(), 500'000);
  EXPECT_TRUE(window->fileTextView()->highlights().empty());
  // Step down goes towards the end of the file, step up towards its start.
  window->stepFileContentDown();
  EXPECT_EQ(shown(), Shown(1'000'000, 2'000'000));
  EXPECT_EQ(slider->value(), 1'500'000);
  // Two steps from 1,000,000: the first reaches 2,000,000 to 3,000,000, the end of the file, and
  // the second must stay there instead of running past it.
  window->stepFileContentDown();
  window->stepFileContentDown();
  EXPECT_EQ(shown(), Shown(2'000'000, 3'000'000));
  EXPECT_EQ(slider->value(), 2'500'000);
  window->stepFileContentUp();
  EXPECT_EQ(shown(), Shown(1'000'000, 2'000'000));
  // The slider moved to 1,700,000 shows the portion around it.
  window->reloadText(1'700'000);
  // Half a portion on either side: 1,700,000 - 500,000 = 1,200,000 and 1,700,000 + 500,000 =
  // 2,200,000. The portion need not start at a multiple of its size.
  EXPECT_EQ(shown(), Shown(1'200'000, 2'200'000));
  EXPECT_EQ(slider->value(), 1'700'000);

  // A file shorter than two portions: every action shows all of it, the slider at its middle.
  window->textFileController().setSelectionIndexes({2});
  // The unary plus turns each lambda into a plain function pointer. Without it the three have
  // different types and the list could not be looped over.
  for (auto action : {+[](MaxQuantSearchImportController& w) { w.stepFileContentDown(); },
                      +[](MaxQuantSearchImportController& w) { w.stepFileContentUp(); },
                      +[](MaxQuantSearchImportController& w) { w.reloadText(450'000); }}) {
    action(*window);
    EXPECT_EQ(shown(), Shown(0, 600'000));
    // The minimum, maximum and value are all 600,000 / 2 = 300,000, so the slider has no room to
    // move, and the 450,000 asked for by reloadText is not kept.
    EXPECT_EQ(std::tuple(slider->minimum(), slider->maximum(), slider->value()), std::tuple(300'000, 300'000, 300'000));
  }

  // Deselecting the text file, or selecting a folder, shows the folder's report again.
  window->textFileController().setSelectionIndexes({});
  EXPECT_EQ(window->fileTextView()->text().toStdString(), "One error occurred:\n\"a column is empty\"\n\n");
  window->textFileController().setSelectionIndexes({1});
  EXPECT_EQ(shown().first, 0u);
  // The folder is already selected, so it is deselected first to make selecting it a real change.
  // The text file selected before must not stay selected, or its text would hide the report.
  window->fileTableController().setSelectionIndexes({});
  window->fileTableController().setSelectionIndexes({0});
  EXPECT_TRUE(window->textFileController().selectionIndexes().empty());
  EXPECT_EQ(window->fileTextView()->text().toStdString(), "One error occurred:\n\"a column is empty\"\n\n");
}

TEST_F(SearchImportWindow, ImportableColumnsExplainThemselvesWhileInfoMessagesAreOn) {
  openWindowsFor({file("a.mzid"), maxQuantFolder("txt")}, 2);
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    std::shared_ptr<XMLSearchImportController> window;
    const char* expected;
  };
  // The expected texts end with a space, which is part of the comparison. They differ because the
  // MaxQuant window replaces the explanation for search files with its own.
  const Case cases[] = {
      {windowOf<XMLSearchImportController>(),
       "A search result file is importable when its file type has been recognized and a fragment spectrum ion list "
       "was found. "},
      {windowOf<MaxQuantSearchImportController>(),
       "A search result file is importable when its file type has been recognized and all required text files and "
       "column headers had been found. "},
  };
  for (const Case& c : cases) {
    QAbstractItemModel* model = c.window->fileTable()->model();
    int importable = -1;
    int other = -1;
    for (int column = 0; column < model->columnCount(); ++column) {
      const bool isImportable =
          model->headerData(column, Qt::Horizontal, ColumnIdentifierRole).toString() == QStringLiteral("importable");
      (isImportable ? importable : other) = column;
    }
    ASSERT_GE(importable, 0);
    ASSERT_GE(other, 0);
    // The setting is changed while the window is open and the same model is asked again, so the
    // tool tip has to follow the current value and not one read when the window was made.
    ASSERT_TRUE(defaults.setObject(DataImportController::displayInfoMessagesKey, true));
    EXPECT_EQ(model->index(0, importable).data(Qt::ToolTipRole).toString().toStdString(), c.expected);
    EXPECT_FALSE(model->index(0, other).data(Qt::ToolTipRole).isValid());
    ASSERT_TRUE(defaults.setObject(DataImportController::displayInfoMessagesKey, false));
    EXPECT_FALSE(model->index(0, importable).data(Qt::ToolTipRole).isValid());
  }
}

}  // namespace
}  // namespace tessivane::search_import_window_test
