// StoreDerivedValue - a value computed from a store's rows alone, with the bytes it holds, for the
// store to keep for every context that asks next (PersistentStore::derivedValue).
#pragma once

#include <cstddef>
#include <memory>

namespace tessivane {

// What a derived value read of its tree: the rows alone (attributes and to-one columns), or also
// its objects' to-many members, which saves of other trees change through to-ones and joins.
enum class DerivedValueReads { rowsAndMembers, rowsOnly };

struct StoreDerivedValue {
  std::shared_ptr<const void> value;
  std::size_t bytes = 0;
  DerivedValueReads reads = DerivedValueReads::rowsAndMembers;
};

}  // namespace tessivane
