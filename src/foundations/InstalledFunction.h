// InstalledFunction - a function a program installs for the shared code it runs to call: how its
// progress windows are made, how it asks the user for a value, how it opens a result. It is kept
// in the registry of the program's services (ProcessServices::registry), so it goes with the
// delegate that made them: two delegates of one process (the tests of a suite, each with its own)
// never call each other's. Tag tells apart functions of the same type. Thread-safe.
#pragma once

#include <mutex>
#include <utility>

#include "foundations/ProcessServices.h"

namespace tessivane {

template <typename Tag, typename Function>
class InstalledFunction {
public:
  // Installs function in services; an empty one removes it.
  static void install(const ProcessServices& services, Function function) {
    services.registry<InstalledFunction>().set(std::move(function));
  }
  // The function installed in services; empty when none is.
  static Function of(const ProcessServices& services) { return services.registry<InstalledFunction>().get(); }

  void set(Function function) {
    std::lock_guard lock(mutex_);
    function_ = std::move(function);
  }
  Function get() const {
    std::lock_guard lock(mutex_);
    return function_;
  }

private:
  mutable std::mutex mutex_;
  Function function_;
};

}  // namespace tessivane
