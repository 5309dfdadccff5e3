// NotificationQueue: posting styles, coalescing (with and without merging) and lifetime.
#include "platform/observe/NotificationQueue.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ManualTaskScheduler.h"

namespace tessivane {
namespace {

// Enqueues notifications and records what reaches the center. The scheduler is run by hand, so
// deferred notifications stay put until a test calls runUntilIdle(). The recorder listens to every
// name and sender and adds "name" or "name:tag" to `posted`. It is declared last and so destroyed
// first, before the list it writes to and the center it observes.
class NotificationQueueTest : public ::testing::Test {
protected:
  NotificationCenter center;
  testing::ManualTaskScheduler scheduler;
  std::vector<std::string> posted;
  Subscription recorder = center.addObserver("", nullptr, [this](const Notification& n) {
    // named() leaves userInfo null, so that is tested before looking inside; a notification that
    // does carry a dictionary is expected to have a "tag" in it.
    const std::string* tag = n.userInfo.isNull() ? nullptr : n.userInfo.find("tag")->stringValue();
    posted.push_back(n.name + (tag ? ":" + *tag : ""));
  });

  static Notification named(std::string name) { return Notification{std::move(name), nullptr, Value()}; }

  static Notification tagged(std::string name, std::string tag, const void* sender = nullptr) {
    return Notification{std::move(name), sender, Value::Dictionary{{"tag", std::move(tag)}}};
  }
};

TEST_F(NotificationQueueTest, PostsSoonBeforeIdleAndNowAtOnce) {
  NotificationQueue queue(center, scheduler);
  // Enqueued in the reverse of the expected order, so only the posting styles can produce the
  // result.
  queue.enqueue(named("idle"), PostingStyle::whenIdle, Coalescing::none());
  queue.enqueue(named("soon"), PostingStyle::asSoonAsPossible, Coalescing::none());
  queue.enqueue(named("now"), PostingStyle::now, Coalescing::none());
  EXPECT_EQ(posted, std::vector<std::string>{"now"});
  scheduler.runUntilIdle();
  EXPECT_EQ(posted, (std::vector<std::string>{"now", "soon", "idle"}));
}

TEST_F(NotificationQueueTest, CoalescesOnNameAndSender) {
  NotificationQueue queue(center, scheduler);
  int a = 0;
  int b = 0;
  queue.enqueue(tagged("fileTypeSelected", "1", &a), PostingStyle::whenIdle);
  // Without an explicit argument, name and sender are both compared, and the notification already
  // waiting is the one kept.
  queue.enqueue(tagged("fileTypeSelected", "2", &a), PostingStyle::whenIdle);  // dropped
  queue.enqueue(tagged("fileTypeSelected", "3", &b), PostingStyle::whenIdle);  // other sender
  // Posted although "3" has the same name and sender, because none() skips the comparison.
  queue.enqueue(tagged("fileTypeSelected", "4", &b), PostingStyle::whenIdle, Coalescing::none());
  // Dropped despite its different name, since only the sender is compared here.
  queue.enqueue(tagged("other", "5", &a), PostingStyle::whenIdle, Coalescing{.onSender = true});  // same sender as 1
  scheduler.runUntilIdle();
  EXPECT_EQ(posted, (std::vector<std::string>{"fileTypeSelected:1", "fileTypeSelected:3", "fileTypeSelected:4"}));
}

TEST_F(NotificationQueueTest, MergeUnitesTheUserInfoOfCoalescedNotifications) {
  NotificationQueue queue(center, scheduler);
  // Appends the tag of the coalesced notification to that of the one that is kept, so the final
  // text shows which side each came from.
  auto appendTag = [](Notification& waiting, const Notification& coalesced) {
    Value::Dictionary& info = *waiting.userInfo.dictionaryValue();
    info["tag"] = *info["tag"].stringValue() + *coalesced.userInfo.find("tag")->stringValue();
  };
  queue.enqueue(tagged("dataLibraryChanged", "a"), PostingStyle::asSoonAsPossible, Coalescing::onNameAndSender(), appendTag);
  queue.enqueue(tagged("dataLibraryChanged", "b"), PostingStyle::asSoonAsPossible, Coalescing::onNameAndSender(), appendTag);
  // Here the new notification is the one kept: "b" was merged into "a" to give "ab", and that is
  // now merged into "c", giving "cab".
  queue.enqueue(tagged("dataLibraryChanged", "c"), PostingStyle::now, Coalescing::onNameAndSender(), appendTag);
  EXPECT_EQ(posted, std::vector<std::string>{"dataLibraryChanged:cab"}) << "now takes over what was waiting";
  scheduler.runUntilIdle();
  // The waiting notification was used up by the immediate post, so running the scheduler adds
  // nothing.
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(NotificationQueueTest, DequeueAndEnqueueWhilePosting) {
  NotificationQueue queue(center, scheduler);
  queue.enqueue(named("dropped"), PostingStyle::asSoonAsPossible);
  // The second argument selects the fields to compare, here the name alone.
  queue.dequeueNotificationsMatching(named("dropped"), Coalescing{.onName = true});
  Subscription chain = center.addObserver("first", nullptr, [&](const Notification&) {
    // Enqueued from inside a handler, while the queue is still posting. The same runUntilIdle()
    // delivers it, because that also runs soon tasks scheduled along the way.
    queue.enqueue(named("second"), PostingStyle::asSoonAsPossible);
  });
  queue.enqueue(named("first"), PostingStyle::asSoonAsPossible);
  scheduler.runUntilIdle();
  EXPECT_EQ(posted, (std::vector<std::string>{"first", "second"}));
}

TEST_F(NotificationQueueTest, AQueueDestroyedBeforeItsPostsDropsThem) {
  std::optional<NotificationQueue> queue(std::in_place, center, scheduler);
  queue->enqueue(named("late"), PostingStyle::whenIdle);
  // Whatever the queue left with the scheduler runs after this, and must not touch the destroyed
  // queue.
  queue.reset();
  scheduler.runUntilIdle();
  EXPECT_TRUE(posted.empty());
}

}  // namespace
}  // namespace tessivane
