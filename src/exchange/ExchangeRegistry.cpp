// ExchangeRegistry - the table of ExchangeEntity entries by entity name.
#include "exchange/ExchangeRegistry.h"

#include "foundations/ProcessServices.h"
#include "platform/store/EntityDescription.h"

namespace tessivane {

// Finds the exchange entry of an entity by name, walking up its parent entities when it has none
// itself. A mutex guards the table in both registration and lookup.
const ExchangeRegistry& ExchangeRegistry::of(const ManagedObjectContext* context) {
  if (const std::optional<ProcessServices> services = ProcessServices::of(context))
    return services->registry<ExchangeRegistry>();
  // One empty registry serves all callers without services, so the returned reference stays valid.
  static const ExchangeRegistry none;
  return none;
}

void ExchangeRegistry::registerEntity(std::string entityName, ExchangeEntity entry) {
  auto shared = std::make_shared<const ExchangeEntity>(std::move(entry));
  std::lock_guard lock(mutex_);
  // Passes a copy of the pointer, because shared is still needed below when the name is already
  // taken.
  auto [position, inserted] = entries_.try_emplace(std::move(entityName), shared);
  if (!inserted) {
    retired_.push_back(std::move(position->second));
    position->second = std::move(shared);
  }
}

const ExchangeEntity* ExchangeRegistry::entry(const EntityDescription& entity) const {
  std::lock_guard lock(mutex_);
  for (const EntityDescription* current = &entity; current != nullptr; current = current->parentEntity()) {
    auto found = entries_.find(current->name());
    if (found != entries_.end()) return found->second.get();
  }
  return nullptr;
}

}  // namespace tessivane
