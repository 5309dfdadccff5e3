// KeyValueCoding - what a value object (not stored) offers to predicates: its values by key.
#pragma once

#include <string_view>

#include "platform/core/Error.h"
#include "platform/store/PredicateValue.h"

namespace tessivane {

class KeyValueCoding {
public:
  virtual ~KeyValueCoding() = default;
  // The value of key; an unknown key is an error naming it. A stored object answered here lets a key
  // path continue into the object graph.
  [[nodiscard]] virtual Expected<PredicateValue> valueForKey(std::string_view key) const = 0;
};

}  // namespace tessivane
