// NotificationCenter: matching by name and sender, and observers added or removed while posting.
#include "platform/observe/NotificationCenter.h"

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// Posts to a NotificationCenter and compares what the observers recorded. The handlers have run by
// the time post() returns, so the lists can be checked straight afterwards. A Subscription keeps
// its observer registered and removes it when destroyed, which is why each one is held in a
// variable.
TEST(NotificationCenter, DeliversByNameAndSender) {
  NotificationCenter center;
  int sender = 0;
  int other = 0;
  std::vector<std::string> heard;
  Subscription byName = center.addObserver("dataLibraryChanged", nullptr, [&](const Notification& n) {
    heard.push_back("name:" + *n.userInfo.find("count")->stringValue());
  });
  // An empty name matches every name, just as a null sender in the registration above matches
  // every sender.
  Subscription bySender = center.addObserver("", &sender, [&](const Notification& n) { heard.push_back("sender:" + n.name); });
  Subscription both = center.addObserver("dataLibraryChanged", &other, [&](const Notification&) { heard.push_back("both"); });

  center.post("dataLibraryChanged", &sender, Value::Dictionary{{"count", "1"}});
  center.post("environmentalChange", &sender);
  // Nobody hears this post: `bySender` waits for the other sender, and `both` has the right sender
  // but a different name.
  center.post("environmentalChange", &other);
  EXPECT_EQ(heard, (std::vector<std::string>{"name:1", "sender:dataLibraryChanged", "sender:environmentalChange"}));
}

TEST(NotificationCenter, ObserversChangedWhilePostingTakeEffectSafely) {
  NotificationCenter center;
  std::vector<std::string> heard;
  std::optional<Subscription> second;
  std::optional<Subscription> added;
  Subscription first = center.addObserver("n", nullptr, [&](const Notification&) {
    heard.push_back("first");
    second.reset();  // removes an observer that has not been called yet
    // `first` runs again on the second post; the guard keeps it from replacing the observer it
    // added before.
    if (!added) added = center.addObserver("n", nullptr, [&](const Notification&) { heard.push_back("added"); });
  });
  second = center.addObserver("n", nullptr, [&](const Notification&) { heard.push_back("second"); });
  std::optional<Subscription> self;
  self = center.addObserver("n", nullptr, [&](const Notification&) {
    heard.push_back("self");
    self->cancel();
    self->cancel();  // twice is harmless
  });

  center.post("n");
  // `second` was removed before its turn, and `added` arrived too late for the post under way. The
  // next post reaches `added` but no longer `self`.
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "self"}));
  heard.clear();
  center.post("n");
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "added"}));
}

TEST(NotificationCenter, SubscriptionMayOutliveTheCenter) {
  std::optional<NotificationCenter> center(std::in_place);
  Subscription subscription = center->addObserver("n", nullptr, [](const Notification&) {});
  // The subscription now refers to a center that is gone, and cancelling it must still work.
  center.reset();
  subscription.cancel();
  EXPECT_FALSE(subscription.isActive());
}

TEST(NotificationCenter, PostsAndRegistrationsFromManyThreads) {
  NotificationCenter center;
  std::atomic<int> calls = 0;
  Subscription counter = center.addObserver("tick", nullptr, [&](const Notification&) { ++calls; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        // Ends with each turn of the loop, so observers come and go while other threads post. Its
        // calls are not counted, as how many posts reach it depends on timing.
        Subscription transient = center.addObserver("tick", nullptr, [](const Notification&) {});
        center.post("tick");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The counter is registered throughout, so it hears each of the 4 * 200 posts once.
  EXPECT_EQ(calls, 800);
}

}  // namespace
}  // namespace tessivane
