// FormatImportOperations - the import operation of each XML format.
#include "rawforge/FormatImportOperations.h"

#include "rawforge/FormatImportOperation.h"

namespace tessivane {

// Keeps one factory per type of data; registering a type again replaces its factory, and make()
// gives null for an unknown type.
void FormatImportOperations::registerOperation(std::string typeOfData, Factory factory) {
  std::lock_guard lock(mutex_);
  factories_.insert_or_assign(std::move(typeOfData), std::move(factory));
}

std::shared_ptr<FormatImportOperation> FormatImportOperations::make(std::string_view typeOfData) const {
  Factory factory;
  {
    std::lock_guard lock(mutex_);
    auto found = factories_.find(typeOfData);
    if (found == factories_.end()) return nullptr;
    // Copied so that the factory runs after the lock is released and may itself use this registry.
    factory = found->second;
  }
  return factory ? factory() : nullptr;
}

}  // namespace tessivane
