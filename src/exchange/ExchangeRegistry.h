// ExchangeRegistry - the table of ExchangeEntity entries by entity name, one in each program's
// services (ProcessServices::registry).
//
// Each program registers the entries of the entities it exchanges at start. Thread-safe; an entry
// answered by entry() stays valid as long as the registry, also when it is replaced.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ExchangeEntity.h"

namespace tessivane {

class EntityDescription;
class ManagedObjectContext;

class ExchangeRegistry {
public:
  // The registry of the services lent to the store of context; an empty one when none were (or
  // context is null), so that no object there has an exchange of its own.
  static const ExchangeRegistry& of(const ManagedObjectContext* context);

  // Registers entry for the entity of that name; a second registration of a name replaces the first.
  void registerEntity(std::string entityName, ExchangeEntity entry);

  // The entry of entity or, when it has none, of its nearest ancestor that has one; nullptr when
  // none of them has one. Sub-entities thus inherit their parent's exchange unless they register
  // their own.
  const ExchangeEntity* entry(const EntityDescription& entity) const;

private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const ExchangeEntity>, std::less<>> entries_;
  // Replaced entries are kept so that pointers handed out earlier stay valid.
  std::vector<std::shared_ptr<const ExchangeEntity>> retired_;
};

}  // namespace tessivane
