// ServiceStore - the store a service works with: settled once, when the application has named its
// store, as the open store or the reason there is none. Imports wait for it to settle.
//
// Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/Error.h"

namespace tessivane {

class DataLibrary;
class PersistentStoreCoordinator;

class ServiceStore {
public:
  struct Open {
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::shared_ptr<DataLibrary> dataLibrary;
  };

  // The first outcome stays; later ones are ignored.
  void settle(Expected<Open> outcome);
  bool isSettled() const;
  // The outcome once settled; a timedOut error when it does not settle within timeout.
  [[nodiscard]] Expected<Open> waitUntilSettled(std::chrono::milliseconds timeout) const;

private:
  mutable std::mutex mutex_;
  mutable std::condition_variable settled_;
  std::optional<Expected<Open>> outcome_;
};

}  // namespace tessivane
