/*
 * Routes a pane's input and timer events into the one running gesture. The public event methods
 * filter first, then go through feed, which calls the handler, drops a gesture that has ended, and
 * arms the next timer. Handlers may call begin or cancel themselves, so an ended gesture moves to
 * retired_ and is destroyed only when feeding_ is back at zero. Timer callbacks carry a generation
 * number, and one that no longer matches does nothing.
 */
#include "tessivane/displays/framework/GestureTracker.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QStyleHints>
#include <algorithm>
#include <chrono>

#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/ui/TimerDelayedTaskScheduler.h"

namespace tessivane {

namespace {

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ClickCounter platformClickCounter() {
  // Qt gives the interval in milliseconds while the tracker's clock runs in seconds: 400 becomes
  // 0.4.
  const QStyleHints* hints = QGuiApplication::styleHints();
  return ClickCounter(hints->mouseDoubleClickInterval() / 1000.0, hints->mouseDoubleClickDistance());
}

}  // namespace

GestureTracker::GestureTracker()
    : clock_(steadySeconds), clicks_(platformClickCounter()), liveness_(std::make_shared<Liveness>(Liveness{this})) {}

// Defined here because the header only forward-declares DelayedTaskScheduler, and destroying
// ownScheduler_ needs the full type.
GestureTracker::~GestureTracker() = default;

void GestureTracker::setScheduler(DelayedTaskScheduler* scheduler) {
  scheduler_ = scheduler;
  // Timers already waiting on the former scheduler are dropped: arm again on the new one.
  armedTime_.reset();
  // Needed besides the increment in armTimer, which returns before its own when no timer is
  // wanted.
  ++timerGeneration_;
  armTimer();
}

DelayedTaskScheduler& GestureTracker::scheduler() {
  if (scheduler_ != nullptr) return *scheduler_;
  if (ownScheduler_ == nullptr) ownScheduler_ = std::make_unique<TimerDelayedTaskScheduler>();
  return *ownScheduler_;
}

GestureEvent GestureTracker::mouseEvent(const QMouseEvent& event) const {
  GestureEvent made;
  made.time = now();
  made.position = event.position();
  made.button = event.button();
  made.modifiers = ModifierMap::fromQt(event.modifiers());
  return made;
}

GestureEvent GestureTracker::pressEvent(const QMouseEvent& event) {
  GestureEvent press = mouseEvent(event);
  if (press.button == Qt::LeftButton)
    press.clickCount = clicks_.press(press.time, Point{press.position.x(), press.position.y()});
  return press;
}

GestureEvent GestureTracker::keyEvent(const QKeyEvent& event) const {
  GestureEvent made;
  made.time = now();
  made.modifiers = ModifierMap::fromQt(event.modifiers());
  made.key = event.key();
  made.isAutoRepeat = event.isAutoRepeat();
  return made;
}

void GestureTracker::begin(std::unique_ptr<Gesture> gesture, const GestureEvent& start, std::optional<Rect> area) {
  // A gesture that takes over from a move or a timer goes on with the button held for the one before.
  const Qt::MouseButton held = current_ != nullptr ? button_ : Qt::NoButton;
  if (current_ != nullptr) retired_.push_back(std::move(current_));
  current_ = std::move(gesture);
  // A press sets its own button; a start event without one, such as a timer's, keeps the held one.
  // A key press from idle leaves NoButton, so moves then pass to the pane.
  button_ = start.button != Qt::NoButton ? start.button : held;
  area_ = area;
  // Beginning with a null gesture ends the running one, as cancel does.
  if (current_ == nullptr) {
    retire();
    armTimer();
    return;
  }
  feed([&start](Gesture& running) { return running.start(start); });
}

void GestureTracker::cancel() {
  if (current_ != nullptr) retired_.push_back(std::move(current_));
  retire();
  armTimer();
}

Gesture::Progress GestureTracker::feed(const std::function<Gesture::Progress(Gesture&)>& handler) {
  Gesture* gesture = current_.get();
  if (gesture == nullptr) return Gesture::Progress::finished;
  ++feeding_;
  const Gesture::Progress progress = handler(*gesture);
  // The pointer comparison is reliable because a replaced gesture stays alive in retired_ while
  // feeding_ is above zero, so a new one cannot take its address.
  --feeding_;
  // A handler that began another gesture handed the events over: its own answer no longer counts.
  if (current_.get() == gesture && progress != Gesture::Progress::tracking) retired_.push_back(std::move(current_));
  retire();
  armTimer();
  return progress;
}

void GestureTracker::retire() {
  if (feeding_ == 0) retired_.clear();
}

void GestureTracker::armTimer() {
  const std::optional<double> wanted = current_ != nullptr ? current_->timerTime() : std::nullopt;
  // Runs after each fed event, so an unchanged time must not schedule a second callback.
  if (wanted == armedTime_) return;
  ++timerGeneration_;
  armedTime_ = wanted;
  if (!wanted) return;
  // Wanting 12.5 at 12.0 waits 0.5 s; a time already past waits 0 and fires as soon as the
  // scheduler allows.
  const double delay = std::max(0.0, *wanted - now());
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(delay));
  scheduler().scheduleAfter(nanoseconds, [liveness = std::weak_ptr<Liveness>(liveness_), generation = timerGeneration_] {
    if (std::shared_ptr<Liveness> live = liveness.lock()) live->tracker->timerFired(generation);
  });
}

void GestureTracker::timerFired(std::uint64_t generation) {
  if (generation != timerGeneration_ || current_ == nullptr) return;
  // Cleared so that a gesture asking for the same time again is armed again. One that keeps
  // answering a past time is therefore fired over and over.
  armedTime_.reset();
  const double time = now();
  feed([time](Gesture& running) { return running.timer(time); });
}

bool GestureTracker::mousePress(const QMouseEvent& event) {
  if (current_ == nullptr) return false;
  // Built with mouseEvent, not pressEvent, so the click counter does not see it. A declined press
  // can then be counted once, by the pane.
  const GestureEvent press = mouseEvent(event);
  return feed([&press](Gesture& running) { return running.otherPress(press); }) != Gesture::Progress::declined;
}

bool GestureTracker::mouseMove(const QMouseEvent& event) {
  if (current_ == nullptr || button_ == Qt::NoButton) return false;
  // The move is taken but not fed when the tracked button is no longer down.
  if (!event.buttons().testFlag(button_)) return true;
  if (area_ && !rectContainsPoint(*area_, Point{event.position().x(), event.position().y()})) return true;
  const GestureEvent move = mouseEvent(event);
  feed([&move](Gesture& running) { return running.move(move); });
  return true;
}

bool GestureTracker::mouseRelease(const QMouseEvent& event) {
  if (current_ == nullptr) return false;
  if (event.button() != button_) return true;
  const GestureEvent release = mouseEvent(event);
  feed([&release](Gesture& running) { return running.release(release); });
  return true;
}

bool GestureTracker::keyPress(const QKeyEvent& event) {
  if (current_ == nullptr) return false;
  const GestureEvent key = keyEvent(event);
  feed([&key](Gesture& running) { return running.key(key, true); });
  return true;
}

bool GestureTracker::keyRelease(const QKeyEvent& event) {
  if (current_ == nullptr) return false;
  if (event.isAutoRepeat()) return true;
  const GestureEvent key = keyEvent(event);
  feed([&key](Gesture& running) { return running.key(key, false); });
  return true;
}

}  // namespace tessivane
