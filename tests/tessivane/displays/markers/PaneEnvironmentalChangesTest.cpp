// A pane follows the changes made outside the panes from the next turn of the main queue it is
// given, and only while it and its follower live.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/markers/PaneEnvironmentalChanges.h"

namespace tessivane::testing {
namespace {

class CountingPane final : public DisplayPane {
public:
  void regenerateSelfAfterEnvironmentalChange() override { ++regenerations; }
  int regenerations = 0;
};

void postEnvironmentalChange() {
  NotificationCenter::defaultCenter().post(std::string(PaneEnvironmentalChanges::notification), nullptr);
}

class PaneEnvironmentalChangesTest : public ::testing::Test {
protected:
  PaneEnvironmentalChangesTest() { queue.bindToCurrentThread(); }

  MainQueue queue;
};

TEST_F(PaneEnvironmentalChangesTest, TheFollowerListensFromTheTurnOfItsOwnQueueOn) {
  CountingPane pane;
  PaneEnvironmentalChanges follower(pane, queue);
  postEnvironmentalChange();
  EXPECT_EQ(pane.regenerations, 0) << "before the queue's turn";
  MainQueue::shared().runPendingTasks();
  postEnvironmentalChange();
  EXPECT_EQ(pane.regenerations, 0) << "the application's queue is not the one it was given";
  EXPECT_EQ(queue.runPendingTasks(), 1U);
  postEnvironmentalChange();
  postEnvironmentalChange();
  EXPECT_EQ(pane.regenerations, 2);
}

TEST_F(PaneEnvironmentalChangesTest, NothingIsHeardOnceThePaneOrTheFollowerHasGone) {
  {
    CountingPane pane;
    PaneEnvironmentalChanges follower(pane, queue);
  }
  queue.runPendingTasks();  // the turn comes after both have gone
  postEnvironmentalChange();

  CountingPane pane;
  std::optional<PaneEnvironmentalChanges> follower(std::in_place, pane, queue);
  queue.runPendingTasks();
  follower.reset();
  postEnvironmentalChange();
  EXPECT_EQ(pane.regenerations, 0);

  auto* gone = new CountingPane();
  PaneEnvironmentalChanges outliving(*gone, queue);
  queue.runPendingTasks();
  delete gone;
  postEnvironmentalChange();  // heard by nobody, harmlessly
}

}  // namespace
}  // namespace tessivane::testing
