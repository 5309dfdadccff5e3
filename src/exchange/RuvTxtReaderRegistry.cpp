// RuvTxtReaderRegistry - the process-wide table of the ruvTxt readers by entity name.
#include "exchange/RuvTxtReaderRegistry.h"

#include "platform/store/EntityDescription.h"
#include "exchange/RuvTxtEntityReader.h"

namespace tessivane {

RuvTxtReaderRegistry& RuvTxtReaderRegistry::shared() {
  static RuvTxtReaderRegistry registry;
  return registry;
}

void RuvTxtReaderRegistry::registerReader(std::string entityName, std::shared_ptr<const RuvTxtEntityReader> reader) {
  std::lock_guard lock(mutex_);
  auto found = readers_.find(entityName);
  if (found != readers_.end()) {
    retired_.push_back(std::move(found->second));
    readers_.erase(found);
  }
  if (reader != nullptr) readers_.emplace(std::move(entityName), std::move(reader));
}

const RuvTxtEntityReader* RuvTxtReaderRegistry::reader(const EntityDescription& entity) const {
  std::lock_guard lock(mutex_);
  for (const EntityDescription* current = &entity; current != nullptr; current = current->parentEntity()) {
    auto found = readers_.find(current->name());
    if (found != readers_.end()) return found->second.get();
  }
  return nullptr;
}

}  // namespace tessivane
