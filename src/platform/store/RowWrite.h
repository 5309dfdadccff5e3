// RowWrite - one object's row for a save to write. version is the new version; expectedVersion the
// one it was read at.
#pragma once

#include <cstdint>
#include <span>

#include "platform/store/PropertyValue.h"

namespace tessivane {

class EntityDescription;
class PropertyBits;

struct RowWrite {
  const EntityDescription* entity;
  std::int64_t primaryKey;
  std::int64_t version;
  std::int64_t expectedVersion;
  std::span<const PropertyValue> attributes;
  std::span<const std::int64_t> toOneKeys;  // by relationship index; 0: none
  // An update writes only these columns (the attributes by index, then the relationships, as a
  // ManagedObject marks its changes) besides the version: the stored row holds the others, since
  // it is still at expectedVersion. nullptr: every column.
  const PropertyBits* changed = nullptr;
};

}  // namespace tessivane
