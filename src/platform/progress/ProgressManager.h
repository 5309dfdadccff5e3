// ProgressManager - what long work reports its progress to: a message, an info line, an
// indicator with its maximum (negative: indeterminate), two counters, and a cancellation handler
// run when the user cancels.
//
// Every call may come from any thread. Calls are applied to the state in the order they are
// made and handed to present() in that same order, so a display that forwards them (to the main
// thread, to another process) shows them in call order.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/progress/ProgressUpdate.h"

namespace tessivane {

class ProgressManager {
public:
  virtual ~ProgressManager() = default;

  void setMessageText(std::string text);
  void setInfoText(std::string text);
  void setMaximumIndicatorValue(double maximum);
  void setIndicatorValue(double value);
  void incrementProgressbarBy(double amount);
  void setCounter1(std::int64_t value);
  void setCounter2(std::int64_t value);
  void incrementCounter1By(std::int64_t amount);
  void incrementCounter2By(std::int64_t amount);
  void showWindow();
  void closeWindow();

  // The indicator's value and maximum as the platform reads them: whole numbers.
  std::int64_t indicatorValue() const;
  std::int64_t maximumIndicatorValue() const;
  ProgressState state() const;

  // handler runs, on the cancelling thread, each time cancel() is called; the manager is cancellable
  // exactly while it has one.
  void setCancellationHandler(std::function<void()> handler);
  bool isCancellable() const;
  // What the display's Cancel button does.
  void cancel();
  bool isCancelled() const;

protected:
  // Receives each update with the state after it, in call order, while the manager is locked:
  // hand it on without waiting and without calling back into the manager.
  virtual void present(const ProgressUpdate& update, const ProgressState& state) = 0;
  // Receives, under the same lock and in the same order, whether the manager is cancellable, each
  // time its cancellation handler is set or taken away.
  virtual void presentCancellable(bool /*cancellable*/) {}
  // Called after present() (with the update) and after presentCancellable() (with null) on the
  // calling thread, with the manager unlocked: a display may wait here until it shows the change.
  virtual void presented(const ProgressUpdate* /*update*/) {}

private:
  void apply(ProgressUpdate update);

  mutable std::mutex mutex_;
  ProgressState state_;
  std::function<void()> cancellationHandler_;
  bool cancelled_ = false;
};

}  // namespace tessivane
