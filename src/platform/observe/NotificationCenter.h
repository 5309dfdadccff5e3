// NotificationCenter - delivers posted notifications to the observers registered for their name
// and sender, synchronously on the posting thread.
//
// Thread-safe. Observers may be added and removed from any thread, also while a notification is
// being delivered (by its own handler included): an observer removed during a post is not
// called after its removal; one added during a post first hears the next post. A handler that
// is already running on another thread when its observer is removed may still finish.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/observe/Notification.h"
#include "platform/observe/Subscription.h"

namespace tessivane {

class NotificationCenter {
public:
  using Handler = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The process's default center.
  static NotificationCenter& defaultCenter();

  // Calls handler for notifications named name (every name when empty) from object (every
  // sender when nullptr) until the subscription ends. The subscription may outlive the center.
  Subscription addObserver(std::string name, const void* object, Handler handler);

  // Whether a notification of name from object would reach an observer now; lets a poster skip
  // building a costly userInfo that nobody would read.
  bool hasObserverFor(std::string_view name, const void* object) const;

  void post(const Notification& notification);
  void post(std::string name, const void* object = nullptr, Value userInfo = {});

private:
  struct Observer;
  struct Registry;
  std::shared_ptr<Registry> registry_;
};

}  // namespace tessivane
