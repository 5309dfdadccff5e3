// DataLibraryObjects - what the data library asks of the stored objects whose data it keeps.
#include "foundations/DataLibraryObjects.h"

#include <atomic>

namespace tessivane {
namespace {

std::atomic<const DataLibraryObjects*>& registeredObjects() {
  static std::atomic<const DataLibraryObjects*> objects{nullptr};
  return objects;
}

}  // namespace

const DataLibraryObjects* DataLibraryObjects::registered() {
  return registeredObjects().load(std::memory_order_acquire);
}

void DataLibraryObjects::setRegistered(const DataLibraryObjects* objects) {
  registeredObjects().store(objects, std::memory_order_release);
}

}  // namespace tessivane
