// StoredRow - the values of one object's row as a read of the store found them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/store/PropertyValue.h"

namespace tessivane {

class EntityDescription;

struct StoredRow {
  const EntityDescription* entity = nullptr;
  std::int64_t primaryKey = 0;
  std::int64_t version = 0;
  std::vector<PropertyValue> attributes;  // by attribute index; nil for transient attributes
  std::vector<std::int64_t> toOneKeys;    // by relationship index; 0 for none and for to-many
};

}  // namespace tessivane
