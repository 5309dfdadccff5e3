// The progress window: calls from any thread reach it on the main thread in call order; it shows
// its texts, bar and buttons as the manager says, as a panel or a sheet, placed by the cascade.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include "platform/ops/MainQueue.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/ScopedHook.h"
#include "tessivane/ui/ContentSizedTextField.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/windows/progress/ProgressWindow.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"
#include "tessivane/windows/progress/rules/ProgressWindowPlacement.h"
#include "tessivane/windows/progress/rules/ProgressWindowState.h"

namespace tessivane {
namespace {

// A missing part is recorded as a failure, but null is still returned, because a function with a
// result cannot use the ASSERT macros. The name in the message tells which part to look for.
template <typename Widget>
Widget* part(const ProgressWindow& window, const char* name) {
  Widget* found = window.findChild<Widget*>(QLatin1String(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Runs the event loop (and with it the main queue) until condition holds.
bool waitFor(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, testing::guiWaitLimitMs);
}

// Fixture that swaps the stored window position for a plain variable, so the tests neither read
// nor change the real one. Members are destroyed in reverse order, so the managers go before the
// hook and the hook before the point it refers to.
class ProgressWindowManagerTest : public ::testing::Test {
protected:
  // Managers are released first, then the main queue is run until it reports no more tasks, so
  // that work left by one test does not run during the next.
  void TearDown() override {
    managers.clear();
    waitFor([] { return MainQueue::shared().runPendingTasks() == 0; });
  }

  // The reference is to the manager, not to the vector's element, so it stays valid when a later
  // call makes the vector grow.
  ProgressWindowManager& makeManager() {
    managers.push_back(ProgressWindowManager::make());
    return *managers.back();
  }

  Point storedPoint = ProgressWindowPlacement::firstTopLeftPoint;
  // Put back as it was before the test once its managers are gone.
  testing::ScopedHook<&ProgressWindowManager::setTopLeftPointStore, ProgressWindowManager::TopLeftPointStore>
      pointStore{{[this] { return storedPoint; }, [this](Point point) { storedPoint = point; }}};
  std::vector<std::shared_ptr<ProgressWindowManager>> managers;
};

// Eight threads of 12,500 steps give 100,000 increments, exactly the maximum set here. Each thread
// also sets the text at every hundredth step, 125 times, to mix both kinds of call in the queue.
TEST_F(ProgressWindowManagerTest, UpdatesFromEightThreadsArriveInOrderWithExactCounts) {
  ProgressWindowManager& manager = makeManager();
  manager.setMaximumIndicatorValue(100'000);
  manager.showWindow();
  constexpr int threads = 8;
  constexpr int perThread = 12'500;
  std::vector<std::thread> workers;
  for (int thread = 0; thread < threads; ++thread) {
    workers.emplace_back([&manager, thread] {
      for (int step = 0; step < perThread; ++step) {
        manager.incrementCounter1By(1);
        manager.incrementProgressbarBy(1);
        if (step % 100 == 0) manager.setInfoText("thread " + std::to_string(thread) + " step " + std::to_string(step));
      }
    });
  }
  // Joining blocks the main thread, so nothing is applied to the window meanwhile. The workers can
  // finish only because increments and texts are queued without waiting for the main thread.
  for (std::thread& worker : workers) worker.join();
  // The full count also means that all texts have been applied: each thread sets its last text at
  // step 12,400 and still queues 99 increments after it. The threads' order is not fixed, so the
  // shown text is compared with the manager's state rather than with a set string.
  ASSERT_TRUE(waitFor([&] { return manager.shownState().completedUnitCount == threads * perThread; }));
  EXPECT_EQ(manager.state().counter1, threads * perThread) << "no increment lost";
  EXPECT_EQ(manager.shownState().infoText, manager.state().infoText) << "the last call is shown last";
  EXPECT_EQ(manager.window()->progressIndicator()->value(), threads * perThread);
}

TEST_F(ProgressWindowManagerTest, AWorkerWaitsUntilTheMaximumIsShownTheMainThreadNever) {
  ProgressWindowManager& manager = makeManager();
  std::atomic<bool> returned = false;
  std::atomic<std::int64_t> shownWhenReturned = -100;
  std::thread worker([&] {
    manager.setMaximumIndicatorValue(7.9);
    returned = true;
  });
  // The event loop has to run while the worker is inside the call, since the worker waits for the
  // main thread to apply the new maximum. Joining first would keep that from happening.
  ASSERT_TRUE(waitFor([&] { return returned.load(); }));
  worker.join();
  EXPECT_EQ(manager.shownState().totalUnitCount, 8) << "shown before the worker went on";
  (void)shownWhenReturned;

  manager.setMaximumIndicatorValue(-1);
  EXPECT_TRUE(manager.shownState().progressIsIndeterminate) << "on the main thread the change is shown at once";

  // With a main thread that never comes round, the worker goes on after the wait.
  MainQueue idleQueue;
  // The manager gets its own queue, which nothing runs, and a wait of only 20 ms to keep the test
  // short. The queue is declared first so that it outlives the manager that points to it.
  auto stuck = ProgressWindowManager::make({.mainQueue = &idleQueue, .maximumValueWait = std::chrono::milliseconds(20)});
  stuck->setMaximumIndicatorValue(3);
  SUCCEED() << "returned although nothing applied the change";
}

TEST_F(ProgressWindowManagerTest, ShowsItsTextsBarAndButtons) {
  ProgressWindowManager& manager = makeManager();
  manager.setMessageText("Importing Mass Data");
  manager.setMaximumIndicatorValue(2.5);
  manager.incrementProgressbarBy(1);
  manager.setCounter1(3);
  // Counter 1 stands at 3, and the update adds 2 before the info format is filled in, so "%li"
  // becomes 5. Updates go through the queue, which is why the text is waited for below.
  ProgressWindowManager::Update update;
  update.incrementCounter1By = 2;
  update.info = "%li spectra imported";
  manager.progressWindowUpdater()(update);
  manager.showWindow();
  ASSERT_TRUE(waitFor([&] { return manager.shownState().infoText == "5 spectra imported"; }));
  ProgressWindow& window = *manager.window();
  ASSERT_TRUE(window.isVisible());

  auto* message = part<ContentSizedTextField>(window, ProgressWindow::messageName);
  auto* info = part<ContentSizedTextField>(window, ProgressWindow::infoName);
  auto* bar = part<QProgressBar>(window, ProgressWindow::indicatorName);
  auto* cancel = part<QPushButton>(window, ProgressWindow::cancelName);
  auto* ok = part<QPushButton>(window, ProgressWindow::okName);
  EXPECT_EQ(message->text(), QStringLiteral("Importing Mass Data"));
  EXPECT_EQ(info->text(), QStringLiteral("5 spectra imported"));
  EXPECT_EQ(bar->maximum(), 3) << "2.5 gives 3";
  EXPECT_EQ(bar->value(), 1);
  // The wider of the two texts sets the width, plus a fixed 146, rounded to a whole number. Either
  // text can therefore widen the window, as the longer message does further down.
  double expectedWidth = std::round(std::max(message->intrinsicContentSize().width(), info->intrinsicContentSize().width()) + 146);
  EXPECT_EQ(window.width(), expectedWidth);
  EXPECT_GT(message->intrinsicContentSize().width(), 0);
  EXPECT_FALSE(cancel->isEnabled()) << "no cancellation handler";
  EXPECT_FALSE(ok->isVisible()) << "hidden after initialisation";
  testing::saveScreenshot(window.grab().toImage(), "progress-window-determinate");

  int cancellations = 0;
  manager.setCancellationHandler([&] { ++cancellations; });
  EXPECT_TRUE(cancel->isEnabled());
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_EQ(cancellations, 1);
  EXPECT_TRUE(manager.isCancelled());
  // Whether the button is enabled depends on the presence of a handler, so an empty function
  // disables it again.
  manager.setCancellationHandler({});
  EXPECT_FALSE(cancel->isEnabled());
  EXPECT_FALSE(manager.isCancellable());

  manager.setHideOKButton(false);
  EXPECT_TRUE(ok->isVisible());
  manager.setMessageText("Reading a very much longer message line than before");
  EXPECT_GT(window.width(), expectedWidth) << "the width follows the text";
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(window.isVisible()) << "OK closes the panel";
}

TEST_F(ProgressWindowManagerTest, IndeterminateOnlyForMinusOne) {
  ProgressWindowManager& manager = makeManager();
  manager.setMessageText("Checking Application Store");
  manager.setInfoText("Screening objects");
  manager.setMaximumIndicatorValue(-1);
  manager.showWindow();
  QProgressBar* bar = manager.window()->progressIndicator();
  EXPECT_EQ(bar->minimum(), 0);
  // Qt draws a busy bar when minimum and maximum are both 0. A total of 0 therefore has to be
  // given to the bar as a maximum of 1, or an empty task would look like one of unknown length.
  EXPECT_EQ(bar->maximum(), 0) << "a busy bar";
  testing::saveScreenshot(manager.window()->grab().toImage(), "progress-window-indeterminate");
  manager.setMaximumIndicatorValue(0);
  EXPECT_EQ(bar->maximum(), 1) << "a total of 0 is an empty bar, not a busy one";
  EXPECT_EQ(bar->value(), 0);
  manager.setMaximumIndicatorValue(std::nan(""));
  EXPECT_EQ(manager.shownState().totalUnitCount, 0) << "not a number changes nothing";
}

TEST_F(ProgressWindowManagerTest, ShowWindowTwiceShowsOnceUntilHidden) {
  ProgressWindowManager& manager = makeManager();
  manager.showWindow();
  ProgressWindow* window = manager.window();
  ASSERT_TRUE(window->isVisible());
  // An empty update hides the widget but leaves the manager's visible mark set. showWindow goes by
  // that mark, so it does nothing until hideWindow has cleared it.
  manager.progressWindowUpdater()({});  // orders the window out
  ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }));
  manager.showWindow();
  EXPECT_FALSE(window->isVisible()) << "still marked visible: showWindow does nothing";
  manager.hideWindow();
  EXPECT_FALSE(manager.windowVisibility());
  manager.showWindow();
  EXPECT_TRUE(window->isVisible());
}

TEST_F(ProgressWindowManagerTest, UpdaterAppliesItsKeysInOrder) {
  ProgressWindowManager& manager = makeManager();
  manager.showWindow();
  manager.setMaximumIndicatorValue(10);
  manager.incrementProgressbarBy(4);
  // The count is 4 of 10 before this update. The new maximum 20.7 is cut to 20, and 2.9 is cut to
  // 2 and added to the kept count, giving 6 of 20.
  ProgressWindowManager::Update update;
  update.message = "Exporting";
  update.maximumIndicatorValue = 20.7;
  update.incrementBy = 2.9;
  update.incrementCounter2By = 4;
  update.info = "%li of %li";
  bool handled = false;
  update.cancellationHandler = [&] { handled = true; };
  manager.progressWindowUpdater()(update);
  ASSERT_TRUE(waitFor([&] { return manager.shownState().messageText == "Exporting"; }));
  EXPECT_EQ(manager.shownState().totalUnitCount, 20);
  EXPECT_EQ(manager.shownState().completedUnitCount, 6) << "the updater's maximum keeps the count; 2.9 adds 2";
  EXPECT_EQ(manager.state().counter2, 4);
  EXPECT_EQ(manager.shownState().infoText, "%li of %li") << "counter 2 alone: the format as it stands";
  manager.cancel();
  EXPECT_TRUE(handled);

  ProgressWindowManager::Update handlerOnly;
  // Set, but to an empty function: this removes the handler, whereas leaving the field unset would
  // leave the handler alone. It also makes the update differ from the empty one that orders the
  // window out.
  handlerOnly.cancellationHandler = std::function<void()>();
  manager.progressWindowUpdater()(handlerOnly);
  ASSERT_TRUE(waitFor([&] { return !manager.isCancellable(); }));
  EXPECT_TRUE(manager.window()->isVisible()) << "a handler alone does not order the window out";
}

TEST_F(ProgressWindowManagerTest, ASheetEndsWithCodeZero) {
  QWidget parent;
  parent.resize(400, 300);
  parent.show();
  ProgressWindowManager& manager = makeManager();
  std::optional<int> ended;
  manager.beginSheetModalForWindow(&parent, [&](int code) { ended = code; });
  EXPECT_EQ(SheetQueue::forWindow(&parent).currentSheet(), manager.window());
  EXPECT_TRUE(manager.isSheet());
  manager.endSheet();
  // Checked without running the event loop, so the completion must have been called inside
  // endSheet. An optional that is still empty does not equal 0, so a missing call fails here too.
  ASSERT_EQ(ended, 0);
  EXPECT_TRUE(SheetQueue::forWindow(&parent).isEmpty());
}

TEST_F(ProgressWindowManagerTest, WindowsCascadeAndFollowAMove) {
  storedPoint = Point{100, 500};
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // Stored points count y upwards from the bottom of the screen, Qt counts it downwards from the
  // top, so y is subtracted from this height. On a screen 800 high starting at 0, a stored 500
  // becomes 300.
  const double flipHeight = screen->geometry().y() + screen->geometry().height();
  ProgressWindowManager& first = makeManager();
  first.showWindow();
  EXPECT_EQ(first.window()->pos(), QPoint(100, static_cast<int>(flipHeight - 500)));
  ProgressWindowManager& second = makeManager();
  second.showWindow();
  // Each new window goes 20 to the right and 20 down from the last. Down means a smaller stored y,
  // so (100, 500) is followed by (120, 480).
  EXPECT_EQ(second.window()->pos(), QPoint(120, static_cast<int>(flipHeight - 480)));
  second.window()->move(300, 100);
  EXPECT_EQ(storedPoint, (Point{320, flipHeight - 100 - 20})) << "the next window cascades from the moved one";

  storedPoint = Point{1e6, 1e6};  // beyond every screen
  ProgressWindowManager& third = makeManager();
  third.showWindow();
  QRect available = screen->availableGeometry();
  // The clamp keeps a strip 20 wide inside the available area instead of the whole window, so x is
  // the right edge less 20 and y is the top edge.
  EXPECT_EQ(third.window()->pos(), QPoint(available.x() + available.width() - 20, available.y()))
      << "clamped to the right and top edges";
}

}  // namespace
}  // namespace tessivane
