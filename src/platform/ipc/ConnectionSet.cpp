// ConnectionSet - the open service connections of a process.
#include "platform/ipc/ConnectionSet.h"

#include <algorithm>

#include "platform/ipc/ServiceConnection.h"

namespace tessivane {

// Keeps shared ownership of connections until they are removed, and lets a thread wait until none
// are left. One mutex guards the set, and each change wakes the waiters, which then check again
// whether it is empty.
void ConnectionSet::add(std::shared_ptr<ServiceConnection> connection) {
  std::lock_guard lock(mutex_);
  connections_.insert(std::move(connection));
  changed_.notify_all();
}

void ConnectionSet::remove(const ServiceConnection* connection) {
  std::shared_ptr<ServiceConnection> removed;  // released after the lock: it may be the last reference
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(connections_.begin(), connections_.end(),
                              [&](const auto& member) { return member.get() == connection; });
    if (found == connections_.end()) return;
    removed = *found;
    connections_.erase(found);
    changed_.notify_all();
  }
}

std::size_t ConnectionSet::size() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

// An empty set returns true at once, even with a zero timeout. The wait releases the mutex, so
// other threads can still remove connections.
bool ConnectionSet::waitUntilEmpty(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return connections_.empty(); });
}

void ConnectionSet::remove(const std::weak_ptr<ConnectionSet>& set, const ServiceConnection* connection) {
  // The locked pointer keeps the set alive until the removal has finished.
  if (std::shared_ptr<ConnectionSet> held = set.lock()) held->remove(connection);
}

}  // namespace tessivane
