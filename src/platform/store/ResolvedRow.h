// ResolvedRow - the values a save writes in place of an update that met a newer stored row: the
// update merged with that row. version is the new row version.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/store/PropertyValue.h"

namespace tessivane {

struct ResolvedRow {
  std::int64_t version = 0;
  std::vector<PropertyValue> attributes;
  std::vector<std::int64_t> toOneKeys;
};

}  // namespace tessivane
