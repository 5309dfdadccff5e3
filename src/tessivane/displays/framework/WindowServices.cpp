/*
 * Holds the process-wide WindowServices pointer, which is borrowed: replacing it deletes nothing.
 */
#include "tessivane/displays/framework/WindowServices.h"

#include <utility>

#include "tessivane/ui/ProcessHooks.h"

namespace tessivane {

namespace {
WindowServices*& sharedWindowServices() {
  static WindowServices* services = nullptr;
  // Being static, the hook registers once, on the first call of either accessor.
  static const ProcessHookRegistration hook("WindowServices::setShared", [] { return services != nullptr; });
  return services;
}
}  // namespace

WindowServices* WindowServices::shared() { return sharedWindowServices(); }

WindowServices* WindowServices::setShared(WindowServices* services) {
  // Returns the previous pointer, so a caller can put it back later.
  return std::exchange(sharedWindowServices(), services);
}

}  // namespace tessivane
