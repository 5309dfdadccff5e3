// RuvTxtReaderRegistry - the table of the ruvTxt readers by entity name.
#include "exchange/RuvTxtReaderRegistry.h"

#include "foundations/ProcessServices.h"
#include "platform/store/EntityDescription.h"
#include "exchange/RuvTxtEntityReader.h"

namespace tessivane {

// Keeps the readers in a map behind one mutex, so that registering and looking up may happen on
// different threads. A lookup hands out a plain pointer that is used after the lock is released,
// which works because registration sets a displaced reader aside instead of destroying it.
const RuvTxtReaderRegistry& RuvTxtReaderRegistry::of(const ManagedObjectContext* context) {
  if (const std::optional<ProcessServices> services = ProcessServices::of(context))
    return services->registry<RuvTxtReaderRegistry>();
  static const RuvTxtReaderRegistry none;
  return none;
}

void RuvTxtReaderRegistry::registerReader(std::string entityName, std::shared_ptr<const RuvTxtEntityReader> reader) {
  std::lock_guard lock(mutex_);
  auto found = readers_.find(entityName);
  if (found != readers_.end()) {
    // This must come before the erase, which would otherwise release the reader; it also covers
    // removal with nullptr.
    retired_.push_back(std::move(found->second));
    readers_.erase(found);
  }
  if (reader != nullptr) readers_.emplace(std::move(entityName), std::move(reader));
}

const RuvTxtEntityReader* RuvTxtReaderRegistry::reader(const EntityDescription& entity) const {
  std::lock_guard lock(mutex_);
  // The walk starts at the entity itself, so its own reader wins over an inherited one.
  for (const EntityDescription* current = &entity; current != nullptr; current = current->parentEntity()) {
    auto found = readers_.find(current->name());
    if (found != readers_.end()) return found->second.get();
  }
  return nullptr;
}

}  // namespace tessivane
