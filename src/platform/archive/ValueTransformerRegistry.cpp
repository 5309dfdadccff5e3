// ValueTransformerRegistry - the process-wide table of value transformers by name.
#include "platform/archive/ValueTransformerRegistry.h"

namespace tessivane {

// Maps names to transformers under one mutex, which registration and lookup both take. Lookup
// answers a raw pointer that outlives the lock, so ownership stays with the table or, after a
// replacement, with the retired list.
ValueTransformerRegistry& ValueTransformerRegistry::shared() {
  static ValueTransformerRegistry registry;
  return registry;
}

void ValueTransformerRegistry::registerTransformer(std::string name,
                                                   std::shared_ptr<const ValueTransformer> transformer) {
  std::lock_guard lock(mutex_);
  // Copied rather than moved, because a taken name still needs the pointer below.
  auto [entry, inserted] = transformers_.try_emplace(std::move(name), transformer);
  if (!inserted) {
    retired_.push_back(std::move(entry->second));
    entry->second = std::move(transformer);
  }
}

const ValueTransformer* ValueTransformerRegistry::transformer(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto entry = transformers_.find(name);
  return entry == transformers_.end() ? nullptr : entry->second.get();
}

}  // namespace tessivane
