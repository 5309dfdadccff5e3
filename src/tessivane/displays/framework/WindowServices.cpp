#include "tessivane/displays/framework/WindowServices.h"

#include <utility>

namespace tessivane {

namespace {
WindowServices*& sharedWindowServices() {
  static WindowServices* services = nullptr;
  return services;
}
}  // namespace

WindowServices* WindowServices::shared() { return sharedWindowServices(); }

WindowServices* WindowServices::setShared(WindowServices* services) {
  return std::exchange(sharedWindowServices(), services);
}

}  // namespace tessivane
