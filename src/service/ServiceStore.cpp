// ServiceStore - the store a service works with, once the application has named it.
#include "service/ServiceStore.h"

#include <fmt/format.h>

namespace tessivane {

// Passes one outcome from the thread that settles it to those waiting, with outcome_ guarded by
// the mutex.
void ServiceStore::settle(Expected<Open> outcome) {
  {
    std::lock_guard lock(mutex_);
    if (outcome_) return;
    outcome_ = std::move(outcome);
  }
  settled_.notify_all();
}

bool ServiceStore::isSettled() const {
  std::lock_guard lock(mutex_);
  return outcome_.has_value();
}

Expected<ServiceStore::Open> ServiceStore::waitUntilSettled(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping, so an outcome settled earlier returns at once, and a
  // spurious wake-up resumes the wait.
  if (!settled_.wait_for(lock, timeout, [&] { return outcome_.has_value(); }))
    return unexpected(Error::timedOut(
        fmt::format("The application did not name its store within {} s", timeout.count() / 1000.0)));
  return *outcome_;
}

}  // namespace tessivane
