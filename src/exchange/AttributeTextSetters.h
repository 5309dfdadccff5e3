// AttributeTextSetters - the setters that restore one attribute of an entity from its exchange text
// in place of the generic conversion (AttributeRestorer.h), by entity and attribute name; one table
// in each program's services (ProcessServices::registry), filled at start.
//
// An entity's table is replaced whole on each registration, so a restore looks it up once and reads
// it without a lock. Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace tessivane {

class ManagedObject;
class ManagedObjectContext;

// Sets the attribute of object from text, for an attribute whose own setter does more than store
// the value (e.g. an archive whose members must be pointed at the object that holds them).
using AttributeTextSetter = std::function<void(ManagedObject& object, std::string_view text)>;

class AttributeTextSetters {
public:
  using ByAttribute = std::map<std::string, AttributeTextSetter, std::less<>>;

  // The table of the services lent to the store of context; an empty one when none were (or
  // context is null): every attribute there restores by the generic conversion.
  static const AttributeTextSetters& of(const ManagedObjectContext* context);

  // A second registration for the same entity and attribute replaces the first.
  void registerSetter(std::string entityName, std::string attributeName, AttributeTextSetter setter);

  // The setters of the entity of that name; nullptr when it has none.
  std::shared_ptr<const ByAttribute> ofEntity(std::string_view entityName) const;

private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::shared_ptr<const ByAttribute>, std::less<>> setters_;
};

}  // namespace tessivane
