// StoreDerivedValue - a value computed from a store's rows alone, with the bytes it holds, for the
// store to keep for every context that asks next (PersistentStore::derivedValue).
#pragma once

#include <cstddef>
#include <memory>

namespace tessivane {

struct StoreDerivedValue {
  std::shared_ptr<const void> value;
  std::size_t bytes = 0;
};

}  // namespace tessivane
