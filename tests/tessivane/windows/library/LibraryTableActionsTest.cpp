// The actions of a library list's context menu on a store: deleting small objects at once and
// large ones by marking them for the deletion program, with the question, the postponement and a
// failed save; joining search results; the menu each list offers; and the two rows an entry shows
// in the properties table.
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtWidgets/QMenu>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/StoreStartup.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/Value.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/SpectrumSingle.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "tessivane/application/TableOfContentEntries.h"
#include "tessivane/application/TableOfContentObject.h"
#include "tessivane/windows/library/DataPropertiesViewController.h"
#include "tessivane/windows/library/LibraryListViewController.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/windows/library/LibraryObjectDeletion.h"
#include "tessivane/windows/library/LibraryObjectExport.h"
#include "tessivane/windows/library/SearchResultJoin.h"

namespace tessivane {
namespace {

// Gives each test a store of its own in a temporary home folder and records what the tested
// actions ask of their surroundings: alerts, notices, launches and the hold on termination. The
// user's answers are set beforehand, so no window is needed.
class LibraryTableActionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::setenv("TESSIVANE_HOME", home.path().c_str(), 1);
    // The environment variable is set first, so that whatever reads it while the stack is made
    // finds the temporary folder. The ASSERTs matter here: after a fatal failure in SetUp the test
    // body is not run, and no test works on a missing store.
    Expected<StoreStack> made = makeStoreStack(tessivaneModel());
    ASSERT_TRUE(made) << made.error().description();
    stack = std::move(*made);
    ASSERT_TRUE(loadStoreUnlessLoaded(*stack.container));
    // Each notice adds one element, the number of IDs it carries. A result of {2} therefore means
    // a single notice for two objects, and an empty list means that nothing was announced. Only
    // notices sent for this stack are counted.
    observing = NotificationCenter::defaultCenter().addObserver("dataLibraryChanged", &stack, [this](const Notification& notice) {
      if (const Value* ids = notice.userInfo.find("deletedObjectIDs"); ids != nullptr && ids->arrayValue() != nullptr)
        deletedNotices.push_back(ids->arrayValue()->size());
    });
  }

  ManagedObjectContext& context() { return stack.container->viewContext(); }

  // Inserts an object, names it if a name is given, and saves at once. The tests start from
  // objects that are in the store, with no pending changes that could be mistaken for those of the
  // action.
  template <typename T>
  T* saved(std::string_view entity, std::string name = {}) {
    Expected<T*> object = context().insertNewObject<T>(entity);
    EXPECT_TRUE(object) << entity;
    if (!name.empty()) (*object)->setObjectName(std::move(name));
    EXPECT_TRUE(context().save().has_value());
    return *object;
  }

  // A task may add further tasks to the queue while it runs, so the queue is emptied again and
  // again until a pass runs none.
  void settle() {
    while (MainQueue::shared().runPendingTasks() > 0) {
    }
  }

  // The tests call this on a temporary that is gone before settle() runs the queued work. What
  // that work needs must therefore be held by the work itself and not be reached through the
  // LibraryObjectDeletion.
  LibraryObjectDeletion deletion() {
    return LibraryObjectDeletion(LibraryObjectDeletion::Environment{
        .context = &context(),
        .mainQueue = &MainQueue::shared(),
        .dataLibrary = &stack,
        .present =
            [this](AlertRequest alert, std::function<void(std::int64_t)> answer) {
              // The alert is answered within the call, so a test needs no event loop. Without a
              // prepared answer the first button is taken, which is "OK" in the question about
              // deletion.
              alerts.push_back(alert);
              answer(answers.empty() ? AlertRequest::firstButtonReturn : answers.front());
              if (!answers.empty()) answers.erase(answers.begin());
            },
        .objectsWillBeDeleted = [this](const std::vector<ManagedObject*>& objects) { announced += objects.size(); },
        .postponesDeleteOperations = [this] { return postpone; },
        .disableSuddenTermination = [this] { ++terminationTokens; },
        .launchDeletionProgram = [this](std::shared_ptr<Operation> after) { launchesAfter.push_back(after); },
    });
  }

  // Like deletion(), but without a data library.
  SearchResultJoin join() {
    return SearchResultJoin(SearchResultJoin::Environment{
        .context = &context(),
        .dataLibrary = nullptr,
        .present = [this](AlertRequest alert, std::function<void(std::int64_t)> answer) {
          alerts.push_back(alert);
          // The reply is taken off the list before answer runs, because answer may present the
          // next alert within the same call, and that alert must find the next reply at the front.
          const std::int64_t response = answers.empty() ? AlertRequest::firstButtonReturn : answers.front();
          if (!answers.empty()) answers.erase(answers.begin());
          answer(response);
        }});
  }

  // Declared first and so destroyed last: the store is gone before its folder. In the same way the
  // subscription below is destroyed before the stack whose notices it observes.
  testing::TemporaryFolder home{"tessivane-library-actions"};
  StoreStack stack;
  Subscription observing;
  std::vector<std::size_t> deletedNotices;
  std::vector<AlertRequest> alerts;
  std::vector<std::int64_t> answers;
  std::size_t announced = 0;
  bool postpone = false;
  int terminationTokens = 0;
  std::vector<std::shared_ptr<Operation>> launchesAfter;
};

// Ion groups count as small objects: they are deleted in the application itself, so there is no
// question, no launch and no hold on termination, only the announcement beforehand and one notice.
TEST_F(LibraryTableActionsTest, SmallObjectsGoAtOnceWithoutQuestionOrDeletionProgram) {
  auto* first = saved<IonGroup>("IonGroup", "ions 1");
  auto* second = saved<IonGroup>("IonGroup", "ions 2");
  std::shared_ptr<Operation> work = deletion().deleteObjects({first, second});
  ASSERT_NE(work, nullptr);
  settle();
  EXPECT_TRUE(work->isFinished());
  EXPECT_TRUE(alerts.empty());
  // Accepts both states a deletion can be in: already carried out on the object, or both objects
  // listed in the context as deleted.
  EXPECT_TRUE(first->isDeleted() || context().deletedObjects().size() == 2);
  EXPECT_EQ(deletedNotices, std::vector<std::size_t>{2});
  // The count comes from objectsWillBeDeleted, which gives other parts of the program the chance
  // to let go of the objects before they disappear.
  EXPECT_EQ(announced, 2u);
  EXPECT_TRUE(launchesAfter.empty());
  EXPECT_EQ(terminationTokens, 0);
}

TEST_F(LibraryTableActionsTest, RunsAndResultsAreMarkedAfterTheQuestionAndTheProgramFollows) {
  auto* run1 = saved<Chromatogram>("Chromatogram", "run 1");
  auto* run2 = saved<Chromatogram>("Chromatogram", "run 2");
  auto* result = saved<DatabaseSearchResult>("DatabaseSearchResult", "search");
  // The result stands between the two runs on purpose. The question groups by kind, "2
  // chromatograms and a database search result", while the names below it keep the order of the
  // selection.
  std::shared_ptr<Operation> work = deletion().deleteObjects({run1, result, run2});
  settle();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Really deleting 2 chromatograms and a database search result ?");
  EXPECT_EQ(alerts[0].informativeText, "\"run 1\"\n\"search\"\n\"run 2\"\n\nDeletion will proceed in the background.")
      << "the question names what goes";
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
  // All three are marked and reported as deleted in one notice, although they are still in the
  // store. The lists can drop the rows at once and need not wait for the deletion program.
  EXPECT_TRUE(run1->destinedForDeletion() && run2->destinedForDeletion() && result->destinedForDeletion());
  EXPECT_FALSE(run1->isDeleted());  // the deletion program deletes it
  EXPECT_FALSE(context().hasChanges());  // the marks are saved before the program starts
  EXPECT_EQ(deletedNotices, std::vector<std::size_t>{3});
  ASSERT_EQ(launchesAfter.size(), 1u);
  EXPECT_TRUE(launchesAfter[0]->isFinished());  // the launch follows the marking operation
  // The program is started right away, so termination need not be held back; compare the postponed
  // deletion, which takes one hold and starts nothing.
  EXPECT_EQ(terminationTokens, 0);
}

// With postponement the object is marked as usual, but nothing is launched. Instead sudden
// termination is disabled once, so that the application gets to run its end, where the waiting
// deletion can be started.
TEST_F(LibraryTableActionsTest, PostponedDeletionsWaitForTheEndOfTheApplication) {
  postpone = true;
  auto* join = saved<DatabaseSearchJoin>("DatabaseSearchJoin");
  ignoreResult(deletion().deleteObjects({join}), "settled below");
  settle();
  EXPECT_TRUE(alerts.empty());  // a search join is marked without a question
  EXPECT_TRUE(join->destinedForDeletion());
  EXPECT_TRUE(launchesAfter.empty());
  EXPECT_EQ(terminationTokens, 1);
}

// The question covers only the objects that would be marked. Its text names the run and not the
// ions, and "Cancel" therefore spares the run alone.
TEST_F(LibraryTableActionsTest, CancelKeepsRunsButStillDeletesTheSmallObjects) {
  auto* run = saved<Chromatogram>("Chromatogram", "run");
  auto* ions = saved<IonGroup>("IonGroup", "ions");
  answers = {AlertRequest::secondButtonReturn};
  ignoreResult(deletion().deleteObjects({run, ions}), "settled below");
  settle();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Really deleting a chromatogram ?");
  EXPECT_FALSE(run->destinedForDeletion());
  EXPECT_FALSE(run->isDeleted());
  // One notice for one object: the ion group is announced, and the run that was kept must not be,
  // or the lists would drop its row.
  EXPECT_EQ(deletedNotices, std::vector<std::size_t>{1});
  EXPECT_TRUE(launchesAfter.empty());
}

// A failed save must not leave runs hidden but unmarked in the store: the marks go back, the user
// is told why, and the lists keep the rows.
TEST_F(LibraryTableActionsTest, AFailedSaveTakesTheMarksBackAndAnnouncesNothing) {
  auto* run = saved<Chromatogram>("Chromatogram", "run");
  {
    // A second context on the same coordinator changes and saves the run, so the version the first
    // context has read is out of date.
    ManagedObjectContext elsewhere(ManagedObjectContext::ConcurrencyType::mainQueue, &MainQueue::shared());
    elsewhere.setPersistentStoreCoordinator(stack.container->persistentStoreCoordinator());
    Expected<ManagedObject*> copy = elsewhere.existingObjectWithID(run->objectID());
    ASSERT_TRUE(copy);
    static_cast<Chromatogram*>(*copy)->setObjectName("renamed elsewhere");
    ASSERT_TRUE(elsewhere.save().has_value());
  }
  // This policy lets a conflict fail the save instead of merging the two versions, which turns the
  // outdated run into the failed save the test needs.
  context().setMergePolicy(MergePolicy::error);
  ignoreResult(deletion().deleteObjects({run}), "settled below");
  settle();
  // The first alert is the question, answered with its first button by default; the second reports
  // the failure.
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[1].messageText, "The objects could not be marked for deletion.");
  EXPECT_NE(alerts[1].informativeText.find("Reason: "), std::string::npos);
  // The mark was set in memory before the save and has to be taken back after it failed. No notice
  // was sent either, so the list and the store agree that the run is still there.
  EXPECT_FALSE(run->destinedForDeletion());
  EXPECT_TRUE(deletedNotices.empty());
}

// The longer name comes first in the selection, so the result "a - joined" shows that the length
// decides and not the order.
TEST_F(LibraryTableActionsTest, AJoinTakesTheShortestNameAndMergesTheResults) {
  auto* longer = saved<DatabaseSearchResult>("DatabaseSearchResult", "abc");
  auto* shorter = saved<DatabaseSearchResult>("DatabaseSearchResult", "a");
  longer->setTypeOfSearchEngine("Mascot");
  shorter->setTypeOfSearchEngine("Sequest");
  auto* searchJoin = saved<DatabaseSearchJoin>("DatabaseSearchJoin");
  // The search join in the middle of the selection is passed over: the question speaks of 2
  // searches, not 3.
  join().joinSelected({longer, searchJoin, shorter});
  // Both alerts are there without settle(), because the question is answered within the call and
  // the join is carried out within it too.
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].messageText, "Joining 2 Database Searches: \n\nFollowed by their deletion ?");
  // "Delete" is the first button and so the default answer here, which is why the sources are gone
  // afterwards. "Keep" stands for joining without deleting them.
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Delete", "Keep", "Cancel"}));
  EXPECT_EQ(alerts[1].messageText, "Database Searches successfully joined.");
  EXPECT_EQ(alerts[1].informativeText, "The new Database Search contains 0 proteins with 0 peptides");
  Expected<std::vector<ManagedObjectID>> results =
      context().executeFetchRequestForObjectIDs(FetchRequest{.entityName = "DatabaseSearchResult"});
  ASSERT_TRUE(results);
  ASSERT_EQ(results->size(), 1u);  // the sources were deleted
  auto* joined = dynamic_cast<DatabaseSearchResult*>(context().objectWithID(results->front()));
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(joined->databaseSearchResultName(), "a - joined");
  // The sources name different search engines, Mascot and Sequest, and the joined result names
  // none instead of picking one.
  EXPECT_FALSE(joined->typeOfSearchEngine().has_value());
  EXPECT_EQ(joined->numberOfProteins(), 0);
  // The new result and the deletion of its sources are saved by the time the join reports success.
  EXPECT_FALSE(context().hasChanges());
}

TEST_F(LibraryTableActionsTest, AJoinOfNothingOrACancelledJoinChangesNothing) {
  auto* searchJoin = saved<DatabaseSearchJoin>("DatabaseSearchJoin");
  // A selection with only a search join holds nothing that can be joined, so it gets a message
  // with a single button and not the question.
  join().joinSelected({searchJoin});
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "No Database Search Results selected to join.");
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"Ok"});

  auto* result = saved<DatabaseSearchResult>("DatabaseSearchResult", "only");
  // The return values of the buttons count up from the first, so adding 2 gives the third button,
  // "Cancel".
  answers = {AlertRequest::firstButtonReturn + 2};
  join().joinSelected({result});
  // The first of the two alerts is left from the empty selection above. Only the question has been
  // added, and no report of success follows a cancelled join.
  EXPECT_EQ(alerts.size(), 2u);
  EXPECT_EQ(context().countForFetchRequest(FetchRequest{.entityName = "DatabaseSearchResult"}).value_or(0), 1u);
}

// The menu of each list, and "Delete" empties the selection before the objects go.
TEST_F(LibraryTableActionsTest, EachListOffersItsItemsAndDeleteClearsTheSelection) {
  auto* result = saved<DatabaseSearchResult>("DatabaseSearchResult", "search");
  TableOfContentObject searches(context(), MainQueue::shared(), &stack);
  searches.setName("   Database Searches");
  searches.setObjectsFetchRequests(tableOfContentFetchRequests("Database Searches"));
  LibraryListViewController list(searches, "LibrarySearchesListView", [](std::string_view) { return false; });
  std::vector<ManagedObject*> handed;
  std::function<void()> answer;
  // Only the deletion is provided. It keeps the objects and the callback without calling it, like
  // a question that is still open, so the test can look at the list before and after the answer.
  list.setTableActions({.exportObjects = {},
                        .deleteObjects =
                            [&](const std::vector<ManagedObject*>& objects, std::function<void()> answered) {
                              handed = objects;
                              answer = std::move(answered);
                            },
                        .joinSearchResults = {}});
  // Asking for the view builds it, and settle() then lets the queued work fill the list before the
  // menu and the selection are used.
  ASSERT_NE(list.presentedView(), nullptr);
  settle();
  std::unique_ptr<QMenu> menu = list.libraryObjectsTable()->menuForEvent();
  ASSERT_NE(menu, nullptr);
  QStringList titles;
  for (QAction* item : menu->actions()) titles << item->text();
  EXPECT_EQ(titles, (QStringList{"Export", "Delete", "Join"}));

  // The row must be there before index 0 is selected; otherwise the checks after it would say
  // nothing about "Delete".
  ASSERT_EQ(list.libraryListTableController().count(), 1u);
  list.libraryListTableController().setSelectionIndexes({0});
  // The titles checked above make item 1 the "Delete" item. Triggering it hands over the selected
  // objects, but the selection stays until the callback is called.
  menu->actions().at(1)->trigger();
  EXPECT_EQ(handed, std::vector<ManagedObject*>{result});
  EXPECT_EQ(list.libraryListTableController().selectionIndexes().size(), 1u) << "shown while the question waits";
  ASSERT_TRUE(answer);
  answer();
  EXPECT_TRUE(list.libraryListTableController().selectionIndexes().empty());
}

// Writes down which export was called and with which object instead of creating files. The word
// before the name tells the four exports apart, and the order of the calls is kept.
class RecordingExports final : public ExportActions {
public:
  void exportChromatogramInMZMLFormat(Chromatogram* run) override { calls.push_back("mzML " + run->objectName()); }
  void exportDatabaseSearchResultInMascotXMLFormat(DatabaseSearchResult* result) override {
    calls.push_back("Mascot " + result->objectName());
  }
  void exportIonGroupInTextFormat(IonGroup* group) override { calls.push_back("ions " + group->objectName()); }
  void exportSpectrumInTextFormat(SpectrumSingle* spectrum) override { calls.push_back("spectrum " + spectrum->objectName()); }
  std::vector<std::string> calls;
};

// Each object goes to the export of its class in list order; a search join is no search result.
TEST_F(LibraryTableActionsTest, ExportHandsEachObjectToTheExportOfItsClass) {
  auto* result = saved<DatabaseSearchResult>("DatabaseSearchResult", "search");
  auto* searchJoin = saved<DatabaseSearchJoin>("DatabaseSearchJoin");
  auto* run = saved<Chromatogram>("Chromatogram", "run");
  auto* ions = saved<IonGroup>("IonGroup", "ions");
  RecordingExports exports;
  // Four objects lead to three calls: the search join is passed over without a call and without
  // stopping the objects after it.
  LibraryObjectExport::exportObjects({result, searchJoin, run, ions}, exports);
  EXPECT_EQ(exports.calls, (std::vector<std::string>{"Mascot search", "mzML run", "ions ions"}));
}

// The count in the second row comes from the objects the entry has fetched, so the fetch must be
// finished before the properties are shown.
TEST_F(LibraryTableActionsTest, AnEntryShowsItsNameAndTheCountOfItsObjects) {
  saved<Chromatogram>("Chromatogram", "run 1");
  saved<Chromatogram>("Chromatogram", "run 2");
  TableOfContentObject runs(context(), MainQueue::shared(), &stack);
  runs.setName("   Chromatograms");
  runs.setObjectsFetchRequests(tableOfContentFetchRequests("Chromatograms"));
  // Called for its effect and not for its return value: it makes the entry fetch its objects, and
  // settle() runs the work queued for it.
  runs.displayedObjects();
  settle();
  DataPropertiesViewController properties;
  properties.setRepresentedEntry(&runs, ProcessDelegateProtocol::standardXValueFormatter());
  ASSERT_EQ(properties.propertiesController().count(), 2u);
  EXPECT_EQ(properties.propertiesController().objectAtArrangedIndex(0).propertyName(), "Name: ");
  // The entry's name starts with three blanks that indent it in the table of contents; the
  // properties show it without them.
  EXPECT_EQ(properties.valueText(0), QStringLiteral("Chromatograms"));
  EXPECT_EQ(properties.propertiesController().objectAtArrangedIndex(1).propertyName(), "No. of Chromatograms: ");
  EXPECT_EQ(properties.valueText(1), QStringLiteral("2"));
  // The name of this entry is fixed, so its row cannot be edited.
  EXPECT_FALSE(properties.isEditable(0));

  // Without an entry the table is emptied, so no rows of the entry shown before remain.
  properties.setRepresentedEntry(nullptr, ProcessDelegateProtocol::standardXValueFormatter());
  EXPECT_EQ(properties.propertiesController().count(), 0u);
}

}  // namespace
}  // namespace tessivane
