// XMLExportable - the display answers of the entities exported as documents of their own.
#include "exchange/XMLExportable.h"

#include "platform/store/ManagedObject.h"
#include "exchange/ExchangeRegistry.h"

namespace tessivane {

const XMLExportable* xmlExportable(const ManagedObject& object) {
  const ExchangeEntity* entry = ExchangeRegistry::of(object.managedObjectContext()).entry(object.entity());
  if (entry == nullptr || !entry->exportable) return nullptr;
  return &*entry->exportable;
}

}  // namespace tessivane
