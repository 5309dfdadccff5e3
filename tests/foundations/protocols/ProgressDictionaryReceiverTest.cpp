// ProgressDictionaryReceiver: a service's progress reaches the window in order, opened with the
// opening message, merged while the window is busy, closed once; nothing reaches a closed window.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "foundations/protocols/ProgressDictionaryReceiver.h"
#include "platform/progress/RecordingProgressManager.h"

namespace tessivane {
namespace {

// A scheduler whose tasks run only when the test pumps it, as a busy main thread would.
class PumpedScheduler {
public:
  ProgressCoalescer::Schedule schedule() {
    // The closure keeps a pointer to this scheduler, so the scheduler must outlive whatever holds
    // the closure. In the tests the receiver is a local of the test body and goes before the
    // fixture's members.
    return [this](std::function<void()> task) { tasks_.push_back(std::move(task)); };
  }
  int pump() {
    int ran = 0;
    // The queue is checked again after each task, so tasks scheduled by a running task are run and
    // counted in the same pump.
    while (!tasks_.empty()) {
      // The task is taken off the queue before it runs, so it may schedule more work without being
      // found at the front again.
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
      ++ran;
    }
    return ran;
  }

private:
  std::deque<std::function<void()>> tasks_;
};

class ProgressDictionaryReceiverTest : public ::testing::Test {
protected:
  // The window factory also stores each window in the fixture. This shared ownership lets a test
  // read a window's state after the receiver has let go of it.
  std::shared_ptr<ProgressDictionaryReceiver> makeReceiver() {
    return ProgressDictionaryReceiver::make(
        scheduler.schedule(),
        [this] {
          window = std::make_shared<RecordingProgressManager>();
          ++windowsMade;
          return window;
        },
        [this] { ++cancellations; });
  }

  PumpedScheduler scheduler;
  std::shared_ptr<RecordingProgressManager> window;
  int windowsMade = 0;
  int cancellations = 0;
};

TEST_F(ProgressDictionaryReceiverTest, OpensAppliesInOrderAndCloses) {
  auto receiver = makeReceiver();
  receiver->update({{"message", "before the window"}});
  receiver->open();
  receiver->update({{"message", "Importing Mass Data"}, {"info", ""}, {"cancel", true}});
  // Nothing is pumped during the loop, so the hundred updates pile up as they would behind a busy
  // main thread. Their increments add up to 100, and the newest info format is filled with that
  // sum.
  for (int step = 0; step < 100; ++step) receiver->update({{"incrementCounter1By", 1}, {"info", "%li spectra"}});
  int deliveries = scheduler.pump();
  EXPECT_LT(deliveries, 10) << "updates that came while the window was busy are merged";
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(receiver->window(), window);
  ProgressState state = window->state();
  EXPECT_TRUE(state.visible);
  EXPECT_EQ(state.messageText, "Importing Mass Data");
  EXPECT_EQ(state.counter1, 100);
  EXPECT_EQ(state.infoText, "100 spectra");
  EXPECT_EQ(state.maximumIndicatorValue, 0) << "a new window has an empty bar";

  window->cancel();
  EXPECT_EQ(cancellations, 1) << "the service turned the Cancel button on";

  receiver->close();
  // An update after the close must neither change the old window nor make a new one, hence the
  // unchanged message and the count of one window.
  receiver->update({{"message", "after the close"}});
  scheduler.pump();
  EXPECT_FALSE(window->state().visible);
  EXPECT_EQ(window->state().messageText, "Importing Mass Data");
  EXPECT_EQ(receiver->window(), nullptr);
  EXPECT_EQ(windowsMade, 1);
}

TEST_F(ProgressDictionaryReceiverTest, OpeningTwiceClosesTheWindowItReplaces) {
  auto receiver = makeReceiver();
  receiver->open();
  scheduler.pump();
  // The next open() overwrites the fixture's pointer, so the first window is kept here to be
  // examined later.
  std::shared_ptr<RecordingProgressManager> first = window;
  receiver->open();
  receiver->update({{"message", "second"}});
  scheduler.pump();
  EXPECT_NE(window, first);
  EXPECT_FALSE(first->state().visible) << "the replaced window does not stay on the screen";
  // No update was sent to the first window, so it still shows the opening message; "second" went
  // only to its successor.
  EXPECT_EQ(first->state().messageText, "Importing Data");
  EXPECT_TRUE(window->state().visible);
  EXPECT_EQ(window->state().messageText, "second");
}

}  // namespace
}  // namespace tessivane
