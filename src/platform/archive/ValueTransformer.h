// ValueTransformer - turns an in-memory value into stored bytes and back, for attributes whose
// type is not one of the store's plain types (dictionaries, attributed text, sets of records).
//
// Implementations are stateless and called from any thread.
#pragma once

#include <any>
#include <cstdint>
#include <span>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class ValueTransformer {
public:
  virtual ~ValueTransformer() = default;

  // The bytes that store value; an error when value holds a type the transformer does not know.
  virtual Expected<Data> transformedValue(const std::any& value) const = 0;

  // The value that bytes encode; bytes come from storage and are treated as outside input.
  virtual Expected<std::any> reverseTransformedValue(std::span<const std::uint8_t> bytes) const = 0;
};

}  // namespace tessivane
