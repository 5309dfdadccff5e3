// Tests of merging progress updates and of the order in which progress events are delivered.
#include "platform/ipc/ProgressCoalescer.h"

#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ipc/SerialDispatchQueue.h"

namespace tessivane {
namespace {

// Checks that progress updates waiting for a slow consumer are folded into one without changing
// their effect, and that opens and closes keep their place among them. The rules here name the
// keys whose values add up, then the keys that discard older increments of others. One test
// applies them directly to pairs of dictionaries; the other sends events through a coalescer to a
// serial queue, whose consumer is held at the first event until all the others have been added.
ProgressCoalescingRules counterRules() {
  return ProgressCoalescingRules{{"incrementCounter1By", "incrementBy"},
                                 {{"setCounter1", {"incrementCounter1By"}}, {"maximumIndicatorValue", {"incrementBy"}}}};
}

TEST(ProgressCoalescingRules, MergedUpdatesHaveTheEffectOfBothInOrder) {
  struct Case {
    const char* what;
    Value::Dictionary older;
    Value::Dictionary newer;
    Value::Dictionary merged;
  };
  const Case cases[] = {
      {"increments add up", {{"incrementBy", 2}}, {{"incrementBy", 3}}, {{"incrementBy", 5}}},
      {"a real increment makes the sum real", {{"incrementBy", 1}}, {{"incrementBy", 0.5}}, {{"incrementBy", 1.5}}},
      {"the newer message wins", {{"message", "a"}, {"incrementBy", 1}}, {{"message", "b"}},
       {{"message", "b"}, {"incrementBy", 1}}},
      {"a set counter discards older increments", {{"incrementCounter1By", 4}}, {{"setCounter1", 3}},
       {{"setCounter1", 3}}},
      {"increments after a set counter stay", {{"setCounter1", 3}}, {{"incrementCounter1By", 2}},
       {{"setCounter1", 3}, {"incrementCounter1By", 2}}},
      {"a set and an increment together", {{"incrementCounter1By", 4}}, {{"setCounter1", 3}, {"incrementCounter1By", 2}},
       {{"setCounter1", 3}, {"incrementCounter1By", 2}}},
      {"a new maximum restarts the count", {{"incrementBy", 9}}, {{"maximumIndicatorValue", -1}},
       {{"maximumIndicatorValue", -1}}},
  };
  for (const Case& c : cases) {
    // merge changes its first argument in place, and the cases are const, so it works on a copy.
    Value::Dictionary pending = c.older;
    counterRules().merge(pending, c.newer);
    EXPECT_EQ(Value(pending), Value(c.merged)) << c.what;
  }
}

TEST(ProgressCoalescer, UpdatesMergeWhileTheConsumerIsBusyButNeverAcrossOpenOrClose) {
  SerialDispatchQueue consumer;
  consumer.start();
  std::vector<ProgressEvent> delivered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto coalescer = ProgressCoalescer::make(
      counterRules(), [&](std::function<void()> task) { consumer.post(std::move(task)); },
      [&](const ProgressEvent& event) {
        // Only the first event waits, as the list is still empty then. The updates added meanwhile
        // have to pile up, which makes the merging predictable.
        if (delivered.empty()) released.wait();  // busy with the open until released
        delivered.push_back(event);
      });
  coalescer->add({ProgressEvent::Kind::open, {}});
  for (int i = 0; i < 10; ++i) coalescer->add({ProgressEvent::Kind::update, {{"incrementBy", 1}}});
  coalescer->add({ProgressEvent::Kind::close, {}});
  coalescer->add({ProgressEvent::Kind::update, {{"incrementBy", 1}}});
  // Released only after the last add; any earlier, and some updates could be delivered before the
  // others arrive to merge with them.
  release.set_value();
  coalescer->waitUntilDelivered();
  // After close and join the queue's thread is gone, so the list can be read without a lock.
  consumer.close();
  consumer.join();

  // 13 events become 4: the open, one update with the sum 10, the close and the single update
  // after it.
  ASSERT_EQ(delivered.size(), 4u);
  EXPECT_EQ(delivered[0].kind, ProgressEvent::Kind::open);
  EXPECT_EQ(delivered[1].kind, ProgressEvent::Kind::update);
  EXPECT_EQ(Value(delivered[1].values), Value(Value::Dictionary{{"incrementBy", 10}}));
  EXPECT_EQ(delivered[2].kind, ProgressEvent::Kind::close);
  EXPECT_EQ(delivered[3].kind, ProgressEvent::Kind::update) << "an update after a close stays after it";
}

}  // namespace
}  // namespace tessivane
