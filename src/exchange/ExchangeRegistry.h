// ExchangeRegistry - the process-wide table of ExchangeEntity entries by entity name.
//
// Each program registers the entries of the entities it exchanges at start. Thread-safe; an entry
// answered by entry() stays valid for the life of the process, also when it is replaced.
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

class ExchangeRegistry {
public:
  static ExchangeRegistry& shared();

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
