// ProgressDictionaryReceiver - the application's side of a service's progress: it opens a progress
// window when the service asks for one, applies the service's progress dictionaries to it and closes
// it, one after another in the order they came, on the scheduler's thread (the main queue). Updates
// that come faster than the window takes them merge by the progress dictionary's rules.
//
// open(), update() and close() are called from any thread (a connection's) and never wait for the
// window. An update or close while no window is open changes nothing; an open while one is open
// closes that one and replaces it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/ipc/ProgressCoalescer.h"

namespace tessivane {

class ProgressManager;

class ProgressDictionaryReceiver : public std::enable_shared_from_this<ProgressDictionaryReceiver> {
public:
  // Makes the window at an open; runs on the scheduler's thread.
  using WindowFactory = std::function<std::shared_ptr<ProgressManager>()>;

  // The message a new window shows until the service sends its own.
  static constexpr std::string_view openingMessage = "Importing Data";

  // cancelAction runs when the user cancels a window whose Cancel button the service enabled.
  static std::shared_ptr<ProgressDictionaryReceiver> make(ProgressCoalescer::Schedule schedule,
                                                          WindowFactory makeWindow, std::function<void()> cancelAction);

  void open();
  void update(Value::Dictionary values);
  void close();

  // Waits until what was received has been applied. Requires: not on the scheduler's thread while it
  // waits for that thread.
  void waitUntilApplied();
  // The open window, or null.
  std::shared_ptr<ProgressManager> window() const;

private:
  ProgressDictionaryReceiver(WindowFactory makeWindow, std::function<void()> cancelAction);
  void deliver(const ProgressEvent& event);

  WindowFactory makeWindow_;
  std::function<void()> cancelAction_;
  std::shared_ptr<ProgressCoalescer> coalescer_;
  mutable std::mutex windowMutex_;
  std::shared_ptr<ProgressManager> window_;
};

}  // namespace tessivane
