// Notifications queued for the main loop: soon ones before idle ones, duplicates coalesced.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Trace.h"
#include "platform/observe/NotificationQueue.h"
#include "platform/ops/MainQueue.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using testing::Trace;

// Queues two equal idle notifications and then a soon one, runs the main queue, and checks in a
// trace that the soon one overtakes them and the idle pair arrives once.
TEST(MainQueueNotifications, IdlePostsFollowSoonPostsAndCoalesce) {
  MainQueue& main = MainQueue::shared();
  NotificationCenter center;
  NotificationQueue queue(center, main);
  Trace trace;
  Subscription changed = center.addObserver("dataLibraryChanged", nullptr, [&](const Notification& n) {
    trace.add(n.name);
  });
  Subscription environment = center.addObserver("environmentalChange", nullptr, [&](const Notification& n) {
    trace.add(n.name);
  });

  queue.enqueue(Notification{"dataLibraryChanged", nullptr, Value{}}, PostingStyle::whenIdle);
  queue.enqueue(Notification{"dataLibraryChanged", nullptr, Value{}}, PostingStyle::whenIdle);
  queue.enqueue(Notification{"environmentalChange", nullptr, Value{}}, PostingStyle::asSoonAsPossible);
  ASSERT_TRUE(main.runUntil([&] { return trace.events().size() >= 2; }, std::chrono::seconds(60)));
  // The wait ends at two events, so this extra pass gives a duplicate that was not coalesced the
  // chance to appear as a third and fail the exact match below.
  main.runPendingTasks();

  EXPECT_THAT(trace.events(), ElementsAre("environmentalChange", "dataLibraryChanged"));
}

}  // namespace
}  // namespace tessivane
