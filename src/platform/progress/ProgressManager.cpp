// ProgressManager - what long work reports its progress to.
#include "platform/progress/ProgressManager.h"

#include <algorithm>
#include <cmath>

namespace tessivane {
namespace {

// Turns each setter call into one ProgressUpdate and sends it through apply(), which changes the
// state and calls present() under the mutex, then calls presented() once unlocked. Holding the
// lock across the first two steps is what makes the display's order match the state's.
// Cancellation shares the mutex but not this path: cancel() sets a flag that stays set, then runs
// the handler if there is one.
std::int64_t wholeNumber(double value) {
  if (!std::isfinite(value)) return 0;
  // The bounds lie just inside the int64 range, since casting a double beyond it is undefined. The
  // cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2.
  return static_cast<std::int64_t>(std::clamp(value, -9.0e18, 9.0e18));
}

void applyTo(ProgressState& state, const ProgressUpdate& update) {
  using Kind = ProgressUpdate::Kind;
  std::int64_t count = wholeNumber(update.number);
  switch (update.kind) {
    case Kind::messageText: state.messageText = update.text; break;
    case Kind::infoText: state.infoText = update.text; break;
    case Kind::maximumIndicatorValue: state.maximumIndicatorValue = update.number; break;
    case Kind::indicatorValue: state.indicatorValue = update.number; break;
    // The indicator keeps its fraction: three increments of 0.5 from 0 make 1.5, which
    // indicatorValue() reports as 1.
    case Kind::incrementIndicator: state.indicatorValue += update.number; break;
    case Kind::counter1: state.counter1 = count; break;
    case Kind::counter2: state.counter2 = count; break;
    case Kind::incrementCounter1: state.counter1 += count; break;
    case Kind::incrementCounter2: state.counter2 += count; break;
    case Kind::show: state.visible = true; break;
    case Kind::close: state.visible = false; break;
  }
}

}  // namespace

void ProgressManager::apply(ProgressUpdate update) {
  {
    std::lock_guard lock(mutex_);
    applyTo(state_, update);
    present(update, state_);
  }
  // The inner block has released the mutex by now. A display that waits here for another thread
  // would deadlock if that thread needed the manager while it was still locked.
  presented(&update);
}

void ProgressManager::setMessageText(std::string text) {
  apply({ProgressUpdate::Kind::messageText, 0, std::move(text)});
}
void ProgressManager::setInfoText(std::string text) { apply({ProgressUpdate::Kind::infoText, 0, std::move(text)}); }
void ProgressManager::setMaximumIndicatorValue(double maximum) {
  apply({ProgressUpdate::Kind::maximumIndicatorValue, maximum, {}});
}
void ProgressManager::setIndicatorValue(double value) { apply({ProgressUpdate::Kind::indicatorValue, value, {}}); }
void ProgressManager::incrementProgressbarBy(double amount) {
  apply({ProgressUpdate::Kind::incrementIndicator, amount, {}});
}
void ProgressManager::setCounter1(std::int64_t value) {
  apply({ProgressUpdate::Kind::counter1, static_cast<double>(value), {}});
}
void ProgressManager::setCounter2(std::int64_t value) {
  apply({ProgressUpdate::Kind::counter2, static_cast<double>(value), {}});
}
void ProgressManager::incrementCounter1By(std::int64_t amount) {
  apply({ProgressUpdate::Kind::incrementCounter1, static_cast<double>(amount), {}});
}
void ProgressManager::incrementCounter2By(std::int64_t amount) {
  apply({ProgressUpdate::Kind::incrementCounter2, static_cast<double>(amount), {}});
}
void ProgressManager::showWindow() { apply({ProgressUpdate::Kind::show, 0, {}}); }
void ProgressManager::closeWindow() { apply({ProgressUpdate::Kind::close, 0, {}}); }

std::int64_t ProgressManager::indicatorValue() const {
  std::lock_guard lock(mutex_);
  return wholeNumber(state_.indicatorValue);
}

std::int64_t ProgressManager::maximumIndicatorValue() const {
  std::lock_guard lock(mutex_);
  return wholeNumber(state_.maximumIndicatorValue);
}

ProgressState ProgressManager::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void ProgressManager::setCancellationHandler(std::function<void()> handler) {
  {
    std::lock_guard lock(mutex_);
    cancellationHandler_ = std::move(handler);
    // An empty handler reports false. Reporting under the lock keeps the last value the display
    // hears in step with the handler stored.
    presentCancellable(static_cast<bool>(cancellationHandler_));
  }
  presented(nullptr);
}

bool ProgressManager::isCancellable() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(cancellationHandler_);
}

void ProgressManager::cancel() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    // The copy lets the handler run unlocked, so it may call the manager, and it stays valid if
    // another thread replaces the stored one meanwhile. The flag is set first, so isCancelled() is
    // already true inside the handler.
    handler = cancellationHandler_;
  }
  if (handler) handler();
}

bool ProgressManager::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

}  // namespace tessivane
