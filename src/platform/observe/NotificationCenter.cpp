// NotificationCenter - delivers posted notifications to the observers registered for their name
// and sender.
#include "platform/observe/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace tessivane {

// Keeps registrations in a shared, locked list and delivers each post from a copy of that list, in
// order of registration. Handlers run with the lock released, so they may post, add or remove
// observers themselves. A flag on each registration, cleared on removal, stops deliveries from
// copies taken earlier.
struct NotificationCenter::Observer {
  std::string name;
  const void* object;
  NotificationCenter::Handler handler;
  std::atomic<bool> active{true};

  bool matches(std::string_view notificationName, const void* sender) const {
    return (name.empty() || name == notificationName) && (object == nullptr || object == sender);
  }
};

struct NotificationCenter::Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<Observer>> observers;

  // The flag is cleared before the lock is taken, so a post already under way skips this observer
  // even while removal waits for the mutex.
  void remove(const std::shared_ptr<Observer>& observer) {
    observer->active = false;
    std::lock_guard lock(mutex);
    std::erase(observers, observer);
  }

  std::vector<std::shared_ptr<Observer>> snapshot() {
    std::lock_guard lock(mutex);
    return observers;
  }
};

NotificationCenter::NotificationCenter() : registry_(std::make_shared<Registry>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

Subscription NotificationCenter::addObserver(std::string name, const void* object, Handler handler) {
  // The arguments fill the fields in declaration order and active keeps its default, so reordering
  // the fields would break this call.
  auto observer = std::make_shared<Observer>(std::move(name), object, std::move(handler));
  {
    std::lock_guard lock(registry_->mutex);
    registry_->observers.push_back(observer);
  }
  // The weak pointer lets the subscription outlive the center: once the registry is gone, only the
  // flag is cleared.
  return Subscription([weakRegistry = std::weak_ptr<Registry>(registry_), observer] {
    observer->active = false;
    if (std::shared_ptr<Registry> registry = weakRegistry.lock()) registry->remove(observer);
  });
}

void NotificationCenter::post(const Notification& notification) {
  for (const std::shared_ptr<Observer>& observer : registry_->snapshot()) {
    // The flag is read again just before each call, because an earlier handler in this loop may
    // have removed the observer.
    if (observer->active && observer->matches(notification.name, notification.object)) observer->handler(notification);
  }
}

bool NotificationCenter::hasObserverFor(std::string_view name, const void* object) const {
  std::lock_guard lock(registry_->mutex);
  return std::any_of(registry_->observers.begin(), registry_->observers.end(),
                     [&](const std::shared_ptr<Observer>& observer) { return observer->active && observer->matches(name, object); });
}

void NotificationCenter::post(std::string name, const void* object, Value userInfo) {
  post(Notification{std::move(name), object, std::move(userInfo)});
}

}  // namespace tessivane
