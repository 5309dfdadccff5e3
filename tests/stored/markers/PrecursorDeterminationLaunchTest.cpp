// The start of a chromatogram's precursor determination: the number of precursors passed on, a
// group without identity refused before anything is queued, and what the completion tells the user
// (cancel, errors, warnings, the result) and opens, with the termination counter balanced.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "foundations/ErrorDomains.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "stored/DataCollection.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/markers/CorrelatedPrecursor.h"
#include "stored/markers/CorrelationResultDisplay.h"
#include "stored/markers/FragmentPrecursorCorrelation.h"
#include "stored/markers/MarkerStoreTest.h"
#include "stored/runs/RunOperationRegistry.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Correlates nothing: leaves the errors and the group it is given, or is cancelled.
class FakeFragmentPrecursorCorrelation final : public FragmentPrecursorCorrelation {
public:
  // Takes the request just as the real operation does, with a progress manager that only records.
  explicit FakeFragmentPrecursorCorrelation(FragmentPrecursorCorrelationRequest request)
      : FragmentPrecursorCorrelation(std::move(request), std::make_shared<RecordingProgressManager>()) {}
  // The outcome to imitate. The factory in SetUp fills these three before the operation runs.
  std::vector<Error> failures;
  std::optional<ManagedObjectID> storedGroup;
  bool cancelInside = false;

protected:
  // Cancelling comes last, so a cancelled operation still carries its errors and its group. The
  // completion then has to disregard them by itself.
  void main() override {
    for (const Error& error : failures) addError(error);
    setPrecursorListGroupID(storedGroup);
    if (cancelInside) cancel();
  }
};

// Launches the determination with a fake operation and records what the user is told and what is
// opened. A test sets the outcome members first, launches, and then calls completed().
class PrecursorDeterminationLaunchTest : public testing::MarkerStoreTest {
protected:
  void SetUp() override {
    // The base comes first, as the objects inserted below need its store.
    MarkerStoreTest::SetUp();
    // The factory copies the outcome members at the moment of the launch, so changing failures,
    // storedGroup or cancelInside afterwards has no effect on an operation already made. It also
    // keeps the operation in made for the tests to inspect.
    delegate_.services().registry<RunOperationRegistry>().registerFragmentPrecursorCorrelator(
        [this](FragmentPrecursorCorrelationRequest request) {
          made = std::make_shared<FakeFragmentPrecursorCorrelation>(std::move(request));
          made->failures = failures;
          made->storedGroup = storedGroup;
          made->cancelInside = cancelInside;
          return made;
        });
    // Notes the IDs instead of opening anything. IDs remain usable for comparison even if an
    // object is deleted later.
    CorrelationResultDisplay::setOpener(delegate_.services(),
                                        [this](PrecursorListGroup& group, DataCollection& collection) {
                                          opened.emplace_back(group.objectID(), collection.objectID());
                                        });
    fragments = newFragmentGroup();
    run = newChromatogram("AIF");
    run->setParallelFragmentation(true);
    window = newSelection(run, 500);
    makeCollectionAndResult();
  }
  // A new collection, and a result group of three lists of 0, 1 and 2 candidates; saved.
  void makeCollectionAndResult() {
    collection = insert<DataCollection>("DataCollection");
    result = insert<PrecursorListGroup>("PrecursorListGroup");
    // The index is also the number of candidates, so the three lists hold 0 + 1 + 2 = 3
    // precursors. One list is empty on purpose: it still counts as a time point.
    for (int lists = 0; lists < 3; ++lists) {
      auto* list = insert<PrecursorList>("PrecursorList");
      CorrelatedPrecursorArray candidates;
      for (int i = 0; i < lists; ++i)
        candidates.push_back(std::make_shared<CorrelatedPrecursor>(500.0 + i, 1.0, window->objectID(), std::nullopt, nullptr));
      list->setCorrelatedPrecursors(candidates);
      EXPECT_TRUE(result->mutablePrecursorLists().insert(list).has_value());
    }
    // The operation hands over only the group's ID, so the group has to be in the store for the
    // completion to look it up.
    save();
  }
  // Waits for the completion and answers what it told the user.
  std::vector<Report> completed() {
    EXPECT_NE(made, nullptr);
    // A finished operation is not enough, since its completion still has to run on the main queue;
    // the idle counter shows that it has. The null check matters because the expectation above
    // does not stop the test.
    EXPECT_TRUE(MainQueue::shared().runUntil(
        [&] { return made != nullptr && made->isFinished() && delegate_.terminationActivityCounter().isIdle(); }, 60s));
    // Answers all reports since the sink was last cleared, so a test with several launches clears
    // it in between.
    return delegate_.recordingSink().reports();
  }
  // The code is repeated in the text, which lets a test find out from a report which error it
  // shows.
  static Error errorWithCode(std::int64_t code) {
    return Error(std::string(tessivaneErrorDomain), code, "failure " + std::to_string(code));
  }

  // Stays null until the factory is called, which is how the tests see that a launch was refused.
  // A later launch replaces it.
  std::shared_ptr<FakeFragmentPrecursorCorrelation> made;
  std::vector<Error> failures;
  std::optional<ManagedObjectID> storedGroup;
  bool cancelInside = false;
  // Group and collection of each opening, in that order. It is not cleared between launches, so
  // its size adds up within a test.
  std::vector<std::pair<ManagedObjectID, ManagedObjectID>> opened;
  MarkerFragmentGroup* fragments = nullptr;
  Chromatogram* run = nullptr;
  PrecursorSelection* window = nullptr;
  // This and the result group are replaced by each call of makeCollectionAndResult, so code that
  // runs later must read the members afresh.
  DataCollection* collection = nullptr;
  PrecursorListGroup* result = nullptr;
};

TEST_F(PrecursorDeterminationLaunchTest, PassesTheGroupTheRunAndTheNumberOfPrecursors) {
  // Zero and negative numbers become the default of 30, while 1 and 250000 are passed on
  // unchanged.
  for (auto [asked, passed] : {std::pair<std::int64_t, std::int64_t>{0, 30}, {-5, 30}, {1, 1}, {250000, 250000}}) {
    SCOPED_TRACE(asked);
    run->findPrecursorsGeneratingWithFragmentGroup(fragments, asked, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->maxNumOfPrecursors(), passed);
    EXPECT_EQ(made->fragmentGroupID(), fragments->objectID());
    EXPECT_EQ(made->chromatogramIDs(), std::set{run->objectID()});
    // Waiting in each round also ends one operation before the next launch replaces made.
    EXPECT_TRUE(completed().empty()) << "no collection, no group: nothing to tell";
  }
}

TEST_F(PrecursorDeterminationLaunchTest, SavesTheRunsContextFirst) {
  // Leaves an unsaved change in the context for the launch to find.
  run->setChromatogramName("renamed");
  run->findPrecursorsGeneratingWithFragmentGroup(fragments, 5, nullptr);
  // Checked before completed() runs the main queue, so the save must have happened within the
  // launch call itself.
  EXPECT_FALSE(context().hasChanges());
  (void)completed();
}

TEST_F(PrecursorDeterminationLaunchTest, AGroupWithoutIdentityIsRefusedBeforeAnythingIsQueued) {
  // The deleted group stands for one that cannot be found by its ID. The launch has to notice this
  // before it asks for an operation.
  ASSERT_TRUE(context().deleteObject(fragments).has_value());
  run->findPrecursorsGeneratingWithFragmentGroup(fragments, 5, collection);
  EXPECT_EQ(made, nullptr);
  const std::vector<Report> reports = delegate_.recordingSink().reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].style, ReportStyle::warning);
  EXPECT_EQ(reports[0].messageText, "The fragment characterisation could not be started. ");
  EXPECT_EQ(reports[0].informativeText,
            "The fragment group could not be saved to the store. Try to save or restart the application.");
  // A refused launch must leave the counter balanced too, or the application would go on waiting
  // for work that was never queued.
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());

  // A program that shows such warnings on their own has it instead of the sink.
  std::vector<std::string> presented;
  CorrelationResultDisplay::setStartWarningPresenter(delegate_.services(),
                                                     [&](const Report& warning) { presented.push_back(warning.messageText); });
  run->findPrecursorsGeneratingWithFragmentGroup(fragments, 5, collection);
  // The presenter refers to the local vector, so it is taken out again before the vector goes out
  // of scope.
  CorrelationResultDisplay::setStartWarningPresenter(delegate_.services(), nullptr);
  EXPECT_EQ(presented, std::vector<std::string>{"The fragment characterisation could not be started. "});
  // Still the one report of the first launch: the second warning went to the presenter only.
  EXPECT_EQ(delegate_.recordingSink().reports().size(), 1u);
  EXPECT_EQ(made, nullptr);
}

TEST_F(PrecursorDeterminationLaunchTest, AProgramWithoutTheCorrelationSaysWhichRegistrationIsMissing) {
  // Replaces the factory registered in SetUp by none, as in a program that does not link the
  // correlation.
  delegate_.services().registry<RunOperationRegistry>().registerFragmentPrecursorCorrelator(nullptr);
  run->findPrecursorsGeneratingWithFragmentGroup(fragments, 5, collection);
  EXPECT_EQ(made, nullptr);
  const std::vector<Report> reports = delegate_.recordingSink().reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].style, ReportStyle::warning);
  EXPECT_EQ(reports[0].messageText, "The fragment characterisation could not be started. ");
  // The text names the function to call, so whoever puts such a program together can see what to
  // register.
  EXPECT_THAT(reports[0].informativeText,
              ::testing::HasSubstr("RunOperationRegistry::registerFragmentPrecursorCorrelator"));
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
}

TEST_F(PrecursorDeterminationLaunchTest, TheResultIsOpenedAndCounted) {
  storedGroup = result->objectID();
  run->findPrecursorsGeneratingWithFragmentGroup(fragments, 5, collection);
  const std::vector<Report> reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  // The time points are the lists, the empty one included, and the precursors are the candidates
  // of all lists: 3 lists and 0 + 1 + 2 = 3 candidates.
  EXPECT_EQ(reports[0].messageText, "3 different time points of sufficiently high fragment ion correlation have been found.");
  EXPECT_EQ(reports[0].informativeText,
            "All together 3 precursor ions were extracted to potentially have generated these fragments.");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], std::pair(result->objectID(), collection->objectID()));
  // The completion also links the group to the collection, but leaves saving that link to others.
  EXPECT_EQ(result->dataCollections(), std::vector<DataCollection*>{collection});
  EXPECT_TRUE(context().hasChanges()) << "the link waits for the next save";

  // An empty group states 0 and 0.
  auto* empty = insert<PrecursorListGroup>("PrecursorListGroup");
  save();
  storedGroup = empty->objectID();
  // Without clearing, completed() would answer the report of the first launch as well.
  delegate_.recordingSink().clear();
  run->findPrecursorsGeneratingWithFragmentGroup(fragments, 5, collection);
  const std::vector<Report> emptyReports = completed();
  ASSERT_EQ(emptyReports.size(), 1u);
  EXPECT_TRUE(emptyReports[0].messageText.starts_with("0 different time points"));
  EXPECT_TRUE(emptyReports[0].informativeText.starts_with("All together 0 precursor ions"));
}

TEST_F(PrecursorDeterminationLaunchTest, CancelErrorsAndWarningsAreToldApart) {
  // The group is stored in all three rounds, so what is reported and opened depends only on the
  // cancel and the error codes.
  storedGroup = result->objectID();
  // Cancelled: only the cancel, whatever else happened.
  failures = {errorWithCode(562)};
  cancelInside = true;
  run->findPrecursorsGeneratingWithFragmentGroup(fragments, 5, collection);
  std::vector<Report> reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "The precursor determination has been canceled.");
  // Nothing is opened although the cancelled operation did leave a group.
  EXPECT_TRUE(opened.empty());

  // Warnings only: the result, then the warnings.
  cancelInside = false;
  failures = {errorWithCode(165), errorWithCode(156)};
  delegate_.recordingSink().clear();
  run->findPrecursorsGeneratingWithFragmentGroup(fragments, 5, collection);
  reports = completed();
  // Codes 165 and 156 count as warnings: they do not hold back the result and follow it together
  // in one report.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[0].messageText.starts_with("3 different time points"));
  EXPECT_NE(reports[1].informativeText.find("failure 165"), std::string::npos) << reports[1].informativeText;
  EXPECT_EQ(opened.size(), 1u);

  // Another error: the error report instead of the result, and the stored group still opens.
  failures = {errorWithCode(165), errorWithCode(560)};
  delegate_.recordingSink().clear();
  run->findPrecursorsGeneratingWithFragmentGroup(fragments, 5, collection);
  reports = completed();
  // One code that is not a warning is enough: 560 replaces the result report, and the 165 beside
  // it gets no report of its own.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].informativeText.find("failure 560"), std::string::npos) << reports[0].informativeText;
  EXPECT_NE(reports[0].messageText.find("while determining precursors."), std::string::npos)
      << reports[0].messageText;
  // One opening from the round with warnings and one from this round; the cancelled round added
  // none.
  EXPECT_EQ(opened.size(), 2u);
}

// What goes before the completion runs: the user still hears of the result, nothing opens, and the
// group joins no collection that is on its way out.
TEST_F(PrecursorDeterminationLaunchTest, ACollectionOrGroupGoneBeforeTheCompletionOpensNothing) {
  struct Case {
    const char* name;
    // Captures this and not the objects, so it acts on the collection and group that the loop has
    // just made, not on those present when the table was built. A failing ASSERT inside leaves
    // only the lambda, not the test.
    std::function<void()> removal;
    const char* firstMessage;
  };
  const Case cases[] = {
      {"collection deleted", [this] { ASSERT_TRUE(context().deleteObject(collection).has_value()); },
       "3 different time points of sufficiently high fragment ion correlation have been found."},
      {"collection marked for deletion", [this] { collection->setDestinedForDeletion(true); },
       "3 different time points of sufficiently high fragment ion correlation have been found."},
      {"group deleted", [this] { ASSERT_TRUE(context().deleteObject(result).has_value()); },
       "The precursor list group that was determined is no longer in the store."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case destroys or marks something, so the next one needs a new collection and group.
    makeCollectionAndResult();
    delegate_.recordingSink().clear();
    storedGroup = result->objectID();
    failures = {errorWithCode(165)};
    run->findPrecursorsGeneratingWithFragmentGroup(fragments, 5, collection);
    // The completion waits for the main queue, which is run in completed(). The removal therefore
    // falls between the launch and the completion.
    test.removal();
    const std::vector<Report> reports = completed();
    // The warning 165 is reported in each case, even when the group itself is gone.
    ASSERT_EQ(reports.size(), 2u) << "the result, then the warning";
    EXPECT_EQ(reports[0].messageText, test.firstMessage);
    EXPECT_NE(reports[1].informativeText.find("failure 165"), std::string::npos);
    EXPECT_TRUE(opened.empty());
    // The links are read only while the group exists, which leaves out the case that deletes it.
    if (!result->isDeleted()) {
      EXPECT_TRUE(result->dataCollections().empty());
    }
  }
}

}  // namespace
}  // namespace tessivane
