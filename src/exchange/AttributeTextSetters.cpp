// AttributeTextSetters - the attribute setters of the exchange readers, by entity.
#include "exchange/AttributeTextSetters.h"

#include <mutex>
#include <optional>
#include <utility>

#include "foundations/ProcessServices.h"

namespace tessivane {

const AttributeTextSetters& AttributeTextSetters::of(const ManagedObjectContext* context) {
  if (const std::optional<ProcessServices> services = ProcessServices::of(context))
    return services->registry<AttributeTextSetters>();
  // A static table outlives every caller, so the returned reference stays valid. It is const, so
  // nothing can be registered in it.
  static const AttributeTextSetters none;
  return none;
}

void AttributeTextSetters::registerSetter(std::string entityName, std::string attributeName,
                                          AttributeTextSetter setter) {
  std::unique_lock lock(mutex_);
  std::shared_ptr<const ByAttribute>& held = setters_[std::move(entityName)];
  // The change is made in a copy, because readers may hold the current table and read it without a
  // lock. They keep the old one whole; lookups after this call get the new one.
  auto replaced = held ? std::make_shared<ByAttribute>(*held) : std::make_shared<ByAttribute>();
  replaced->insert_or_assign(std::move(attributeName), std::move(setter));
  held = std::move(replaced);
}

std::shared_ptr<const AttributeTextSetters::ByAttribute> AttributeTextSetters::ofEntity(std::string_view entityName) const {
  std::shared_lock lock(mutex_);
  auto found = setters_.find(entityName);
  // The shared pointer is copied under the lock and keeps the table alive after a later
  // registration replaces it.
  return found != setters_.end() ? found->second : nullptr;
}

}  // namespace tessivane
