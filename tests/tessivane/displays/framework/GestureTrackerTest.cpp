// Tests of the gestures a pane tracks: which events reach a running gesture, click counting,
// timers on an injected clock, a gesture handing over to another, the press that waits for its
// release, the click that waits for a second one and the held key that steps.
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/HoldToStepGesture.h"
#include "tessivane/displays/framework/PressWaitGesture.h"
#include "tessivane/displays/framework/SecondClickWaitGesture.h"
#include "tessivane/displays/framework/rules/GestureTiming.h"

namespace tessivane::testing {
namespace {

// Qt mouse and key events are sent straight to a pane, and the effect is read back from what its
// gestures and the pane recorded, in order. For a press the pane begins whatever gesture the
// test's factory returns. Time stands still unless a test assigns now_, and delayed tasks wait in
// a recording scheduler until runAll, so a wait is passed by first moving the clock and then
// running the tasks. The table tests reuse one fixture and reset its state for each case.
std::string at(const QPointF& point) {
  return "(" + std::to_string(static_cast<int>(point.x())) + "," + std::to_string(static_cast<int>(point.y())) + ")";
}

// Writes what it gets into a shared log; ends at the release, as gestures do by default.
class RecordingGesture : public Gesture {
public:
  explicit RecordingGesture(std::vector<std::string>& log, std::string name = "gesture")
      : log_(log), name_(std::move(name)) {}

  Progress start(const GestureEvent& event) override { return note("start " + at(event.position)); }
  Progress move(const GestureEvent& event) override { return note("move " + at(event.position)); }
  // The progress from note is dropped here: finished is what makes the tracker let the gesture go,
  // while the other handlers answer tracking and keep it running.
  Progress release(const GestureEvent& event) override {
    note("release " + at(event.position));
    return Progress::finished;
  }
  Progress otherPress(const GestureEvent& event) override { return note("press of button " + std::to_string(static_cast<int>(event.button))); }
  Progress key(const GestureEvent& event, bool pressed) override {
    return note(std::string(pressed ? "key press " : "key release ") + std::to_string(event.key));
  }

private:
  Progress note(const std::string& what) {
    log_.push_back(name_ + ": " + what);
    return Progress::tracking;
  }
  std::vector<std::string>& log_;
  std::string name_;
};

// A pane whose presses outside its controls begin what the test chooses, and note their click count.
class GesturePane : public DisplayPane {
public:
  // The count is stored before the factory runs, so a factory can read clickCounts.back() for the
  // press it is asked about. It may return null for a press that should begin nothing; the press
  // still counts as handled.
  bool mouseDown(const GestureEvent& press) override {
    clickCounts.push_back(press.clickCount);
    if (makeGesture) gestureTracker().begin(makeGesture(), press, area);
    return true;
  }
  std::function<std::unique_ptr<Gesture>()> makeGesture;
  std::optional<Rect> area;
  std::vector<int> clickCounts;
};

// The helpers are public: the tables of cases call them.
class GestureTrackerTest : public ::testing::Test {
public:
  GestureTrackerTest() {
    pane_.resize(400, 300);
    pane_.gestureTracker().setClock([this] { return now_; });
    pane_.gestureTracker().setScheduler(&scheduler_);
  }

  // sendEvent delivers at once, so the handlers have run when this returns. held is the button
  // state after the event, as Qt reports it: a press includes its own button, a release does not.
  void mouse(QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons held,
             Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent event(type, position, pane_.mapToGlobal(position), button, held, modifiers);
    QApplication::sendEvent(&pane_, &event);
  }
  void press(QPointF position, Qt::MouseButton button = Qt::LeftButton) {
    mouse(QEvent::MouseButtonPress, position, button, button);
  }
  void drag(QPointF position) { mouse(QEvent::MouseMove, position, Qt::NoButton, Qt::LeftButton); }
  void release(QPointF position, Qt::MouseButton button = Qt::LeftButton) {
    mouse(QEvent::MouseButtonRelease, position, button, Qt::NoButton);
  }
  void key(QEvent::Type type, int key, bool autoRepeat) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&pane_, &event);
  }

  void secondsAfterFirstPress(double seconds) { now_ = firstPress_ + seconds; }

  double now_ = 0.0;
  double firstPress_ = 0.0;
  // Declared before the pane so that it is destroyed after it: the tracker is given a plain
  // pointer to the scheduler.
  RecordingDelayedTaskScheduler scheduler_;
  GesturePane pane_;
  std::vector<std::string> log_;
};

TEST_F(GestureTrackerTest, ARunningGestureGetsTheEventsOfItsButtonInItsAreaAndKeys) {
  pane_.makeGesture = [this] { return std::make_unique<RecordingGesture>(log_); };
  pane_.area = Rect{10, 10, 100, 100};
  press({20, 20});
  drag({30, 40});
  drag({110, 50});  // just outside: the area is half-open
  mouse(QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::NoButton);  // without the button held
  // Another button's press is passed on as otherPress, logged as 2, the value of Qt::RightButton.
  // Its release is not passed on and does not end the gesture, which belongs to the left button.
  press({60, 60}, Qt::RightButton);
  release({60, 60}, Qt::RightButton);
  key(QEvent::KeyPress, Qt::Key_A, false);
  key(QEvent::KeyRelease, Qt::Key_A, true);  // X11's half of an auto-repeat
  key(QEvent::KeyRelease, Qt::Key_A, false);
  EXPECT_TRUE(pane_.gestureTracker().isTracking());
  release({300, 200});  // the release ends the gesture wherever it falls
  EXPECT_FALSE(pane_.gestureTracker().isTracking());
  drag({40, 40});

  const std::vector<std::string> expected{
      "gesture: start (20,20)",        "gesture: move (30,40)",
      "gesture: press of button 2",    "gesture: key press " + std::to_string(Qt::Key_A),
      "gesture: key release " + std::to_string(Qt::Key_A), "gesture: release (300,200)"};
  EXPECT_EQ(log_, expected);
}

// No factory is set, so the presses are just counted. At 0.0 the count is 1; at 0.05, one pixel
// away, it goes on to 2; at 10.05 the interval is long past and it starts at 1 again.
TEST_F(GestureTrackerTest, PressesCountOnWithinTheDoubleClickIntervalAndOnlyForTheLeftButton) {
  press({50, 50});
  release({50, 50});
  now_ += 0.05;
  press({51, 50});
  release({51, 50});
  now_ += 10.0;
  press({51, 50});
  release({51, 50});
  EXPECT_EQ(pane_.clickCounts, (std::vector<int>{1, 2, 1}));
  // A right press at the place and time of the last left one, where a left press would have
  // counted 2, has a count of 0. Asking pressEvent directly leaves the pane's own list alone.
  EXPECT_EQ(pane_.gestureTracker().pressEvent(QMouseEvent(QEvent::MouseButtonPress, QPointF(51, 50), QPointF(51, 50),
                                                          Qt::RightButton, Qt::RightButton, Qt::NoModifier))
                .clickCount,
            0);
}

// Begins a recording gesture in place of itself at its first move, and still notes that move
// afterwards: the tracker must keep it alive until the handler has returned.
class HandingOverGesture : public Gesture {
public:
  HandingOverGesture(GestureTracker& tracker, std::vector<std::string>& log) : tracker_(tracker), log_(log) {}
  Progress move(const GestureEvent& event) override {
    tracker_.begin(std::make_unique<RecordingGesture>(log_, "successor"), event);
    log_.push_back("handed over");
    return Progress::finished;  // no longer counts: the successor runs
  }

private:
  GestureTracker& tracker_;
  std::vector<std::string>& log_;
};

// The first gesture logs nothing at the press. At the first move begin starts the successor before
// it returns, so its start comes ahead of "handed over", and the finished that the old handler
// then returns must not end the successor.
TEST_F(GestureTrackerTest, AGestureBegunFromAHandlerTakesOverTheEventsThatFollow) {
  pane_.makeGesture = [this] { return std::make_unique<HandingOverGesture>(pane_.gestureTracker(), log_); };
  press({20, 20});
  drag({30, 30});
  drag({40, 40});
  release({40, 40});
  const std::vector<std::string> expected{"successor: start (30,30)", "handed over", "successor: move (40,40)",
                                          "successor: release (40,40)"};
  EXPECT_EQ(log_, expected);
  EXPECT_FALSE(pane_.gestureTracker().isTracking());
}

TEST_F(GestureTrackerTest, APressThatWaitsForItsReleaseIsAClickOrHandsOverToItsDrag) {
  struct Case {
    const char* what;
    std::function<void(GestureTrackerTest&)> after;
    std::vector<std::string> expected;
  };
  // A release at exactly 0.2 is still a click, while a timer that runs at 0.2 hands over: on the
  // boundary whichever comes first decides. The move seen before a click is dropped, as the
  // expected log shows.
  const Case cases[] = {
      {"released in time",
       [](GestureTrackerTest& t) {
         t.drag({25, 25});
         t.now_ = 0.2;
         t.release({25, 25});
       },
       {"click"}},
      {"held past the wait: the drag gets the press, the moves so far and the rest",
       [](GestureTrackerTest& t) {
         t.drag({25, 25});
         t.now_ = 0.1;
         t.scheduler_.runAll();  // early: still waiting
         t.now_ = 0.2;
         t.scheduler_.runAll();
         t.drag({30, 35});
         t.release({30, 35});
       },
       {"drag: start (20,20)", "drag: move (25,25)", "drag: move (30,35)", "drag: release (30,35)"}},
      {"released late before the timer came",
       [](GestureTrackerTest& t) {
         // No task is run in this case, so the release itself has to see from the clock that 0.25
         // is past 0.2 and go to the drag, not the click.
         t.now_ = 0.25;
         t.release({22, 22});
       },
       {"drag: start (20,20)", "drag: release (22,22)"}},
  };
  for (const Case& c : cases) {
    // One pane, log and scheduler serve all cases, so each starts with an empty log, the clock at
    // zero and no leftover task; a task from an earlier case would upset the check for exactly
    // one.
    log_.clear();
    now_ = 0.0;
    scheduler_.scheduled.clear();
    pane_.makeGesture = [this] {
      return std::make_unique<PressWaitGesture>(
          0.2, [this] { log_.push_back("click"); }, [this] { return std::make_unique<RecordingGesture>(log_, "drag"); });
    };
    press({20, 20});
    ASSERT_EQ(scheduler_.scheduled.size(), 1u) << c.what;
    EXPECT_EQ(scheduler_.scheduled.front().first, std::chrono::milliseconds(200)) << c.what;
    c.after(*this);
    EXPECT_EQ(log_, c.expected) << c.what;
    EXPECT_FALSE(pane_.gestureTracker().isTracking()) << c.what;
    scheduler_.runAll();  // a timer left from the wait finds nothing to do
    EXPECT_EQ(log_, c.expected) << c.what;
  }
}

TEST_F(GestureTrackerTest, APressHeldPastItsWaitWithoutADragToHandOverToEnds) {
  // The factory gives a null gesture, so at 0.3, past the wait of 0.2, the tracker must fall idle
  // although the button is still down.
  pane_.makeGesture = [] { return std::make_unique<PressWaitGesture>(0.2, [] {}, [] { return nullptr; }); };
  press({20, 20});
  now_ = 0.3;
  scheduler_.runAll();
  EXPECT_FALSE(pane_.gestureTracker().isTracking());
}

TEST_F(GestureTrackerTest, ASingleClickWaitsForASecondPressBeforeItActs) {
  struct Case {
    const char* what;
    std::function<void(GestureTrackerTest&)> after;
    std::vector<std::string> expected;
    std::vector<int> clickCounts;  // of the presses that reached the pane
  };
  const Case cases[] = {
      {"a second press in time: no single action, the pane gets the press as a double click",
       [](GestureTrackerTest& t) {
         t.secondsAfterFirstPress(0.1);
         t.release({20, 20});
         t.secondsAfterFirstPress(0.15);
         // Still within the wait: the press ends the gesture without its action and reaches the
         // pane with a count of 2, for which the factory below returns no gesture.
         t.press({21, 20});
         t.release({21, 20});
       },
       {},
       {1, 2}},
      {"no second press: the action gets the press, the moves and the release that came meanwhile",
       [](GestureTrackerTest& t) {
         t.drag({24, 22});
         t.secondsAfterFirstPress(0.1);
         t.release({24, 22});
         t.scheduler_.runAll();  // early: still waiting
         t.secondsAfterFirstPress(0.2);
         t.scheduler_.runAll();
       },
       {"single: start (20,20)", "single: move (24,22)", "single: release (24,22)"},
       {1}},
      {"held past the wait: the action goes on live",
       [](GestureTrackerTest& t) {
         t.secondsAfterFirstPress(0.2);
         t.scheduler_.runAll();
         t.drag({30, 35});
         t.release({30, 35});
       },
       {"single: start (20,20)", "single: move (30,35)", "single: release (30,35)"},
       {1}},
      {"a second press after the wait, before the timer came: the single action first, then the press",
       [](GestureTrackerTest& t) {
         t.secondsAfterFirstPress(0.1);
         t.release({20, 20});
         // 0.25 is past the wait of 0.2 but still inside the double-click interval, so the press
         // counts 2. No task is run, so it is this press that sets off the overdue single action.
         t.secondsAfterFirstPress(0.25);
         t.press({20, 20});
         t.release({20, 20});
       },
       {"single: start (20,20)", "single: release (20,20)"},
       {1, 2}},
      {"a right press while waiting is swallowed",
       [](GestureTrackerTest& t) {
         // Neither of these two may show up: the pane's count list stays {1}, and the recording
         // gesture, which would log another button's press, gets none.
         t.press({20, 20}, Qt::RightButton);
         t.release({20, 20}, Qt::RightButton);
         t.secondsAfterFirstPress(0.05);
         t.release({20, 20});
         t.secondsAfterFirstPress(0.2);
         t.scheduler_.runAll();
       },
       {"single: start (20,20)", "single: release (20,20)"},
       {1}},
  };
  for (const Case& c : cases) {
    log_.clear();
    firstPress_ = 10.0 * static_cast<double>(&c - cases);  // far apart: each case counts its own clicks
    now_ = firstPress_;
    scheduler_.scheduled.clear();
    pane_.clickCounts.clear();
    pane_.makeGesture = [this] {
      if (pane_.clickCounts.back() != 1) return std::unique_ptr<Gesture>();
      return std::unique_ptr<Gesture>(std::make_unique<SecondClickWaitGesture>(
          secondClickWaitSeconds, [this] { return std::make_unique<RecordingGesture>(log_, "single"); }));
    };
    press({20, 20});
    ASSERT_EQ(scheduler_.scheduled.size(), 1u) << c.what;
    EXPECT_NEAR(std::chrono::duration<double>(scheduler_.scheduled.front().first).count(), 0.2, 1e-6) << c.what;
    c.after(*this);
    EXPECT_EQ(log_, c.expected) << c.what;
    EXPECT_EQ(pane_.clickCounts, c.clickCounts) << c.what;
    EXPECT_FALSE(pane_.gestureTracker().isTracking()) << c.what;
  }
}

TEST_F(GestureTrackerTest, AHeldKeyStepsAfterItsDelayFasterTheLongerItIsHeldAndEndsAtItsRelease) {
  std::vector<int> strides;
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  // Begun straight on the tracker, with no press on the pane. The clock stands at 0.0 here, so the
  // times in the table are also how long the key has been held.
  pane_.gestureTracker().begin(std::make_unique<HoldToStepGesture>([&strides](int stride) { strides.push_back(stride); }),
                               pane_.gestureTracker().keyEvent(down));
  // The steps come from the key's own repeats, judged by the clock; no delayed task is run. 0.75
  // gives a stride of 1 and 0.76, just 0.01 s later, gives nothing. 1.8 is 1.1 s after stepping
  // began at 0.7 and gives 2, and the release at 1.85 gives 2 again.
  const struct {
    double time;
    QEvent::Type type;
    int key;
    bool autoRepeat;
  } events[] = {
      {0.3, QEvent::KeyPress, Qt::Key_Up, true},      // within the delay
      {0.7, QEvent::KeyPress, Qt::Key_Up, true},      // enters stepping
      {0.71, QEvent::KeyRelease, Qt::Key_Up, true},   // X11's half of the repeat
      {0.75, QEvent::KeyPress, Qt::Key_Up, true},     // a step
      {0.76, QEvent::KeyPress, Qt::Key_Up, true},     // too soon after it
      {1.2, QEvent::KeyPress, Qt::Key_Down, false},   // another key
      {1.8, QEvent::KeyPress, Qt::Key_Up, true},      // a second on: the stride doubles
      {1.85, QEvent::KeyRelease, Qt::Key_Up, false},  // the release steps and ends
  };
  for (const auto& event : events) {
    now_ = event.time;
    key(event.type, event.key, event.autoRepeat);
  }
  EXPECT_EQ(strides, (std::vector<int>{1, 2, 2}));
  EXPECT_FALSE(pane_.gestureTracker().isTracking());
}

}  // namespace
}  // namespace tessivane::testing
