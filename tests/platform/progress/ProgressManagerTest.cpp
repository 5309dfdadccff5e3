// ProgressManager: the state its calls build, call order across threads, and cancellation.
#include "platform/progress/RecordingProgressManager.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

using Kind = ProgressUpdate::Kind;

TEST(ProgressManager, BuildsTheStateFromItsCalls) {
  RecordingProgressManager progress;
  progress.setMessageText("Migrating the application store");
  // A negative maximum makes the progress indeterminate; the positive one set next ends that.
  progress.setMaximumIndicatorValue(-1);
  EXPECT_TRUE(progress.state().isIndeterminate());
  progress.setMaximumIndicatorValue(10.7);
  progress.setIndicatorValue(2);
  progress.incrementProgressbarBy(1.5);
  progress.setCounter1(4);
  progress.incrementCounter1By(2);
  progress.incrementCounter2By(3);
  progress.setInfoText("6 of 10");
  progress.showWindow();

  // A copy taken while the window is shown, so closing it later needs a fresh call to state().
  ProgressState state = progress.state();
  EXPECT_FALSE(state.isIndeterminate());
  EXPECT_EQ(progress.maximumIndicatorValue(), 10);
  // The indicator stands at 2 + 1.5 = 3.5; this getter drops the fraction, as the maximum's getter
  // turns 10.7 into 10.
  EXPECT_EQ(progress.indicatorValue(), 3);
  EXPECT_EQ(state.counter1, 6);
  EXPECT_EQ(state.counter2, 3);
  EXPECT_EQ(state.infoText, "6 of 10");
  EXPECT_TRUE(state.visible);
  progress.closeWindow();
  EXPECT_FALSE(progress.state().visible);
  // Ten calls up to showWindow and then closeWindow: one update per call, none for the reads
  // between them.
  EXPECT_EQ(progress.updates().size(), 11u);
  EXPECT_EQ(progress.updates().front(), (ProgressUpdate{Kind::messageText, 0, "Migrating the application store"}));
}

TEST(ProgressManager, UpdatesArriveInCallOrderFromAnyThread) {
  RecordingProgressManager progress;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&progress, t] {
      // The number carries its thread: 3249 is call 249 of thread 3, and dividing by 1000 gives
      // the 3 back.
      for (int i = 0; i < 250; ++i) progress.setCounter1(t * 1000 + i);
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::vector<ProgressUpdate> updates = progress.updates();
  ASSERT_EQ(updates.size(), 1000u);
  // Starts below zero because thread 0's first number is 0 and must still compare as greater.
  std::vector<double> lastOfThread(4, -1);
  for (const ProgressUpdate& update : updates) {
    int thread = static_cast<int>(update.number) / 1000;
    EXPECT_GT(update.number, lastOfThread[thread]) << "each thread's calls stay in order";
    lastOfThread[thread] = update.number;
  }
  EXPECT_EQ(progress.state().counter1, static_cast<std::int64_t>(updates.back().number)) << "the state is the last call";
}

TEST(ProgressManager, CancelRunsTheHandler) {
  RecordingProgressManager progress;
  std::atomic<int> cancelled = 0;
  // Does nothing lasting to the handler set afterwards: it runs once, for the second cancel only.
  progress.cancel();  // no handler yet
  progress.setCancellationHandler([&] {
    ++cancelled;
    // Calls back into the manager from inside cancel(), which would deadlock if the handler ran
    // under a non-recursive lock that the setters also take.
    progress.setMessageText("Cancelling");  // the handler may report progress
  });
  std::thread user([&] { progress.cancel(); });
  user.join();
  EXPECT_EQ(cancelled, 1);
  EXPECT_TRUE(progress.isCancelled());
  EXPECT_EQ(progress.state().messageText, "Cancelling");
}

}  // namespace
}  // namespace tessivane
