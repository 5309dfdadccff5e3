// ConnectionSet - the open service connections of a process, so that quitting can wait for
// them. Thread-safe: connections are added, removed and waited for from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>

namespace tessivane {

class ServiceConnection;

class ConnectionSet {
public:
  void add(std::shared_ptr<ServiceConnection> connection);
  // Removing a connection that is not in the set does nothing.
  void remove(const ServiceConnection* connection);
  // Removes connection from the set of a weak handle, when the set is still there.
  static void remove(const std::weak_ptr<ConnectionSet>& set, const ServiceConnection* connection);
  std::size_t size() const;
  bool isEmpty() const { return size() == 0; }
  // True once the set is empty; false when it still holds connections after `timeout`.
  bool waitUntilEmpty(std::chrono::milliseconds timeout) const;

private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::set<std::shared_ptr<ServiceConnection>> connections_;
};

}  // namespace tessivane
