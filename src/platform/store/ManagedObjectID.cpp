// ManagedObjectID - the permanent identity of a stored object: its store, entity and primary key.
#include "platform/store/ManagedObjectID.h"

#include <fmt/format.h>

#include "platform/store/EntityDescription.h"

namespace tessivane {

// Builds the URI text of an ID, and orders and hashes IDs by the same three parts, so they can
// serve as keys in sorted and hashed containers.
std::string ManagedObjectID::uriRepresentation() const {
  return fmt::format("tessivane-store://{}/{}/p{}", storeIdentifier_.string(), entity_->name(), primaryKey_);
}

std::strong_ordering operator<=>(const ManagedObjectID& a, const ManagedObjectID& b) {
  if (auto order = a.storeIdentifier_ <=> b.storeIdentifier_; order != 0) return order;
  // Names are compared, not addresses, so the order does not vary between runs.
  if (auto order = a.entity_->name() <=> b.entity_->name(); order != 0) return order;
  return a.primaryKey_ <=> b.primaryKey_;
}

}  // namespace tessivane

std::size_t std::hash<tessivane::ManagedObjectID>::operator()(const tessivane::ManagedObjectID& id) const noexcept {
  // The entity goes in by address, as operator== compares it.
  return std::hash<tessivane::Uuid>{}(id.storeIdentifier()) ^
         (std::hash<std::int64_t>{}(id.primaryKey()) * 31 + std::hash<const void*>{}(&id.entity()));
}
