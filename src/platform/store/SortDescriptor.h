// SortDescriptor - one key of a fetch's order: a key path, ascending or descending, and a comparator
// from a fixed table (never resolved from a name found in data).
//
// Nil sorts before every value, as in SQLite; ties keep the objects in primary-key order.
#pragma once

#include <string>

namespace tessivane {

struct SortDescriptor {
  enum class Comparator {
    compare,                 // numbers by value, texts by their bytes, dates by time
    caseInsensitiveCompare,  // texts with ASCII letters folded to one case
  };

  std::string key;  // a key path, e.g. "startX2" or "batch.name"
  bool ascending = true;
  Comparator comparator = Comparator::compare;
};

}  // namespace tessivane
