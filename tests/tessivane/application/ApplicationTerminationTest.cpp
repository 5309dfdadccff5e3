// Tests of the orderly end of the application: what is saved on the way, when the user is asked,
// and how long the end waits for running work and import connections (on a clock of the test's).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "support/TemporaryFolder.h"
#include "support/store/StoreTestSupport.h"
#include "support/store/TestModel.h"
#include "tessivane/application/ApplicationTermination.h"

namespace tessivane {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Reply = ApplicationTermination::Reply;

// What the termination sees of the application, as the test sets it.
struct FakeApplication {
  // The host's callbacks read these fields at the moment they are called, so a test changes what
  // the termination sees by assigning a field between two calls.
  ManagedObjectContext* context = nullptr;
  bool editingCommits = true;
  std::size_t mainOperations = 0;
  std::size_t defaultOperations = 0;
  std::size_t connections = 0;
  bool loading = false;
  // The answer to "Quit anyway?"; none keeps the question open until answerQuestion().
  std::optional<bool> quitAnyway = false;
  // Filled only while quitAnyway is empty; calling it is how a test gives the late answer.
  std::function<void(bool)> openQuestion;
  int questions = 0;
  int presentedErrors = 0;
  int tasksAlerts = 0;
  std::function<void()> dismissTasksAlert;
  // Nothing here runs by itself: a scheduled poll waits until the test calls runPolls(), so no
  // real time passes.
  std::vector<std::function<void()>> polls;
  std::vector<std::chrono::milliseconds> pollIntervals;
  ApplicationTermination::Clock::time_point now{};
  std::vector<bool> replies;
  std::vector<std::string> log;

  // The callbacks capture this, so the fake must stay where it is and outlive any termination
  // built from the returned host.
  ApplicationTermination::Host host() {
    return ApplicationTermination::Host{
        .mainContext = [this] { return context; },
        .commitEditing = [this] { return editingCommits; },
        .presentError = [this](const std::optional<Error>&) { ++presentedErrors; return false; },
        .askQuitAnyway =
            [this](std::function<void(bool)> answer) {
              ++questions;
              // With a preset answer the callback runs inside askQuitAnyway, before
              // applicationShouldTerminate() returns, so the decision can be its return value.
              // Without one the callback is kept, and the decision has to come through replies.
              if (quitAnyway) answer(*quitAnyway);
              else openQuestion = std::move(answer);
            },
        .mainQueueOperations = [this] { return mainOperations; },
        .defaultQueueOperations = [this] { return defaultOperations; },
        .openConnections = [this] { return connections; },
        .storeIsLoading = [this] { return loading; },
        .showTasksActiveAlert = [this](std::function<void()> dismissed) { ++tasksAlerts; dismissTasksAlert = std::move(dismissed); },
        .schedulePoll = [this](std::chrono::milliseconds interval, std::function<void()> poll) {
          // The requested interval is only recorded for checking; the clock moves in runPolls(),
          // by pollInterval.
          pollIntervals.push_back(interval);
          polls.push_back(std::move(poll));
        },
        .now = [this] { return now; },
        .replyToApplicationShouldTerminate = [this](bool terminate) { replies.push_back(terminate); },
        .log = [this](const std::string& line) { log.push_back(line); },
    };
  }

  // Runs the polls scheduled so far, the clock moved on by one interval before each.
  void runPolls() {
    // The exchange empties the member before the first poll runs. A poll that schedules its
    // successor then appends to the new, empty vector, so the loop's references stay valid and the
    // successor waits for the next call of runPolls().
    for (std::function<void()>& poll : std::exchange(polls, {})) {
      now += ApplicationTermination::pollInterval;
      poll();
    }
  }
};

class ApplicationTerminationTest : public ::testing::Test {
protected:
  // By now the termination already holds its host, built while context was still null. The
  // assignment reaches it all the same, because the mainContext callback reads the field when
  // called.
  ApplicationTerminationTest() { application.context = &context(); }

  ManagedObjectContext& context() { return container->viewContext(); }

  // A batch; without a name its save fails.
  testing::Batch* insertBatch(std::optional<std::string> name) {
    // The insertion leaves an unsaved change in the context; storing it, or failing to, is left to
    // the termination under test.
    Expected<testing::Batch*> batch = context().insertNewObject<testing::Batch>("Batch");
    EXPECT_TRUE(batch) << batch.error().description();
    (*batch)->setName(std::move(name));
    return *batch;
  }

  std::size_t storedBatches() {
    // A second container on the same file counts only what was really stored; asking the fixture's
    // own context could let unsaved batches pass for saved ones.
    std::unique_ptr<PersistentContainer> reader = testing::openContainer(home.path() / "store.sqlite");
    Expected<std::size_t> count = reader->viewContext().countForFetchRequest(FetchRequest{.entityName = "Batch"});
    EXPECT_TRUE(count) << count.error().description();
    return count.value_or(0);
  }

  // The order of these members matters. Destruction runs backwards, so the container goes before
  // its folder, and the termination before the application its callbacks point into.
  testing::TemporaryFolder home{"tessivane-termination"};
  std::unique_ptr<PersistentContainer> container = testing::openContainer(home.path() / "store.sqlite");
  FakeApplication application;
  ApplicationTermination termination{application.host()};
};

TEST_F(ApplicationTerminationTest, WithNothingRunningTheChangesAreSavedAndTheEndComesNow) {
  insertBatch("saved at quit");
  // All counts are 0 and no store is loading, so the answer is the return value itself, with no
  // poll or later reply.
  EXPECT_EQ(termination.applicationShouldTerminate(), Reply::terminateNow);
  EXPECT_FALSE(context().hasChanges());
  EXPECT_EQ(storedBatches(), 1u);
  EXPECT_EQ(application.tasksAlerts, 0);
  EXPECT_TRUE(application.log.empty());
}

TEST_F(ApplicationTerminationTest, WithoutAMainContextTheEndComesNow) {
  application.context = nullptr;
  EXPECT_EQ(termination.applicationShouldTerminate(), Reply::terminateNow);
}

TEST_F(ApplicationTerminationTest, AnEditorThatCannotEndCancelsAndKeepsTheChanges) {
  // The batch has a name and could be saved. That it is still unsaved afterwards shows that the
  // refused end of editing stops the request ahead of the save.
  insertBatch("being edited");
  application.editingCommits = false;
  EXPECT_EQ(termination.applicationShouldTerminate(), Reply::terminateCancel);
  EXPECT_THAT(application.log,
              ElementsAre("ApplicationControl:applicationShouldTerminate: unable to commit editing to terminate"));
  EXPECT_TRUE(context().hasChanges());
  EXPECT_FALSE(termination.isPending());
}

// A save refused for ten objects is logged object by object; the user decides, and Cancel keeps
// every change for another try.
TEST_F(ApplicationTerminationTest, AFailedSaveAsksWhetherToQuitAnyway) {
  struct Case {
    const char* what;
    bool quitAnyway;
    Reply reply;
  };
  for (const Case& c : {Case{"Cancel", false, Reply::terminateCancel}, Case{"Quit anyway", true, Reply::terminateNow}}) {
    SCOPED_TRACE(c.what);
    // A new termination for each case keeps the outcome of one from reaching the next; the fake
    // and the context are shared and are therefore reset by hand below.
    ApplicationTermination fresh(application.host());
    // Drops the ten refused batches of the case before. Without this the second case would hold 20
    // of them, and the expected "10 objects" and the count of 10 lines would both fail.
    context().rollback();
    application.log.clear();
    application.questions = 0;
    for (int i = 0; i < 10; ++i) insertBatch(std::nullopt);
    application.quitAnyway = c.quitAnyway;
    EXPECT_EQ(fresh.applicationShouldTerminate(), c.reply);
    EXPECT_EQ(application.questions, 1);
    ASSERT_FALSE(application.log.empty());
    EXPECT_THAT(application.log.front(), HasSubstr("Saving failed. Reason: 10 objects failed validation"));
    EXPECT_THAT(application.log, Contains("Managed object context has changes"));
    // The summary line has "Reason:" in its middle, not at its start, so starts_with leaves it out
    // and counts the object lines alone: ten batches, ten lines.
    EXPECT_EQ(std::count_if(application.log.begin(), application.log.end(),
                            [](const std::string& line) { return line.starts_with("Reason: tessivane-store://"); }),
              10);
    EXPECT_TRUE(context().hasChanges()) << "nothing is dropped by the question";
  }
}

TEST_F(ApplicationTerminationTest, AQuestionAnsweredLaterAnswersTheTerminationThen) {
  for (const bool quitAnyway : {false, true}) {
    SCOPED_TRACE(quitAnyway ? "Quit anyway" : "Cancel");
    ApplicationTermination fresh(application.host());
    application.replies.clear();
    // The missing name makes the save fail, which is what raises the question.
    insertBatch(std::nullopt);
    // An empty answer makes the fake keep the callback, so the request returns with the question
    // still open.
    application.quitAnyway.reset();
    EXPECT_EQ(fresh.applicationShouldTerminate(), Reply::terminateLater);
    EXPECT_TRUE(fresh.isPending());
    // An assertion that ends the test, because calling an empty std::function on the next line
    // would throw.
    ASSERT_TRUE(application.openQuestion);
    // The callback is taken out of the member before it is called, so in the second pass the
    // assertion above can only be met by a newly asked question.
    std::exchange(application.openQuestion, nullptr)(quitAnyway);
    EXPECT_THAT(application.replies, ElementsAre(quitAnyway));
    EXPECT_EQ(fresh.hasEnded(), quitAnyway);
    // Removes the batch that cannot be saved, so that the next pass again has exactly one.
    context().rollback();
  }
}

// Each kind of running work makes the end wait, with its counts logged and the alert shown; the
// end comes at the first poll after the work is done and the alert dismissed, with what the work
// changed meanwhile saved.
TEST_F(ApplicationTerminationTest, RunningWorkDelaysTheEndUntilItIsDoneAndTheAlertDismissed) {
  struct Case {
    const char* what;
    // Selects the count that the case raises to 1; null means the loading flag is used instead, as
    // that is no count.
    std::size_t FakeApplication::*count;
    const char* logLine;
  };
  // A loading store is reported as one default queue operation: in the last case all three counts
  // are 0, yet its line says "Default Queue operations: 1".
  const Case cases[] = {
      {"main queue", &FakeApplication::mainOperations, "Main Queue operations: 1, Default Queue operations: 0, xpc Connections: 0"},
      {"default queue", &FakeApplication::defaultOperations, "Main Queue operations: 0, Default Queue operations: 1, xpc Connections: 0"},
      {"connection", &FakeApplication::connections, "Main Queue operations: 0, Default Queue operations: 0, xpc Connections: 1"},
      {"store loading", nullptr, "Main Queue operations: 0, Default Queue operations: 1, xpc Connections: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Log, polls and replies start empty in each case, while the context is shared, so the stored
    // batches add up over the loop.
    FakeApplication fake;
    fake.context = &context();
    ApplicationTermination waiting(fake.host());
    if (c.count != nullptr) fake.*c.count = 1;
    else fake.loading = true;
    EXPECT_EQ(waiting.applicationShouldTerminate(), Reply::terminateLater);
    EXPECT_THAT(fake.log, ElementsAre(c.logLine));
    EXPECT_EQ(fake.tasksAlerts, 1);
    ASSERT_EQ(fake.polls.size(), 1u);
    EXPECT_EQ(fake.pollIntervals[0], std::chrono::milliseconds(2000));

    // This poll must schedule another one, or the later calls of runPolls() would have nothing to
    // run and no reply would ever come.
    fake.runPolls();  // still running
    EXPECT_TRUE(fake.replies.empty());
    if (c.count != nullptr) fake.*c.count = 0;
    else fake.loading = false;
    // Inserted after the request has done its own save, so only a further save at the end can
    // bring it into the store.
    insertBatch("made by the work meanwhile");
    fake.runPolls();  // done, but the alert is still open
    EXPECT_TRUE(fake.replies.empty());
    fake.dismissTasksAlert();
    fake.runPolls();
    EXPECT_THAT(fake.replies, ElementsAre(true));
    EXPECT_TRUE(fake.polls.empty());
    EXPECT_FALSE(context().hasChanges());
  }
  // One batch from each of the four cases, counted by a separate reader of the file.
  EXPECT_EQ(storedBatches(), 4u);
}

// The connection wait is held to the limit on the termination's clock: still waiting at the limit,
// gone one poll after it.
TEST_F(ApplicationTerminationTest, AConnectionThatNeverClosesIsWaitedForAnHourAndThenNoLonger) {
  application.connections = 1;
  EXPECT_EQ(termination.applicationShouldTerminate(), Reply::terminateLater);
  // With the alert out of the way at once, the open connection is the only thing left to wait for.
  application.dismissTasksAlert();
  const auto start = application.now;
  while (application.now - start < ApplicationTermination::connectionWaitLimit) {
    // This also keeps the loop finite: with no poll scheduled, runPolls() would not move the clock
    // and the condition would stay true.
    ASSERT_EQ(application.polls.size(), 1u);
    application.runPolls();
  }
  // The loop lands exactly on the limit only if the limit is a whole number of poll intervals; the
  // two checks that follow rely on this to tell "at the limit" from "past it".
  EXPECT_EQ(application.now - start, ApplicationTermination::connectionWaitLimit);
  EXPECT_TRUE(application.replies.empty());
  application.runPolls();
  EXPECT_THAT(application.replies, ElementsAre(true));
}

TEST_F(ApplicationTerminationTest, ASecondRequestWhileOneIsPendingChangesNothing) {
  application.defaultOperations = 1;
  EXPECT_EQ(termination.applicationShouldTerminate(), Reply::terminateLater);
  // Comes after the first request's save and before the second request, so it would show if the
  // second one saved as well.
  insertBatch("after the first request");
  EXPECT_EQ(termination.applicationShouldTerminate(), Reply::terminateLater);
  EXPECT_EQ(application.tasksAlerts, 1);
  // A second poll chain could answer twice; one scheduled poll and, below, a single reply for two
  // requests rule that out.
  EXPECT_EQ(application.polls.size(), 1u);
  EXPECT_THAT(application.log.back(), HasSubstr("pending already"));
  EXPECT_TRUE(context().hasChanges()) << "saved by the end, not by the second request";
  application.defaultOperations = 0;
  application.dismissTasksAlert();
  application.runPolls();
  EXPECT_THAT(application.replies, ElementsAre(true));
  EXPECT_EQ(storedBatches(), 1u);
}

// Work that leaves a change the store refuses: the user is asked again, and Cancel keeps it.
TEST_F(ApplicationTerminationTest, AFailedFinalSaveAsksAgainBeforeGivingUpTheChanges) {
  application.mainOperations = 1;
  EXPECT_EQ(termination.applicationShouldTerminate(), Reply::terminateLater);
  application.mainOperations = 0;
  // Nothing was unsaved at the request itself, so that save raised no question; this nameless
  // batch makes the one at the end fail.
  insertBatch(std::nullopt);
  application.dismissTasksAlert();
  application.quitAnyway = false;
  // The question is asked and answered within this poll. As terminateLater was already returned,
  // Cancel has to arrive as a reply of false.
  application.runPolls();
  EXPECT_EQ(application.questions, 1);
  EXPECT_THAT(application.replies, ElementsAre(false));
  EXPECT_TRUE(context().hasChanges());
  EXPECT_FALSE(termination.isPending());
  // The refused batch is still there and no work is running, so this request fails to save, asks,
  // and returns the Cancel directly.
  EXPECT_EQ(termination.applicationShouldTerminate(), Reply::terminateCancel) << "a new request starts afresh";
}

}  // namespace
}  // namespace tessivane
