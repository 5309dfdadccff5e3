#include "tessivane/displays/framework/WindowServices.h"

namespace tessivane {

namespace {
WindowServices*& sharedWindowServices() {
  static WindowServices* services = nullptr;
  return services;
}
}  // namespace

WindowServices* WindowServices::shared() { return sharedWindowServices(); }

void WindowServices::setShared(WindowServices* services) { sharedWindowServices() = services; }

}  // namespace tessivane
