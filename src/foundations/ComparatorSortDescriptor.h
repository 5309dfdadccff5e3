// ComparatorSortDescriptor - a sort order: a key (naming the order, e.g. a table column's), a
// direction and a comparator that sees whole objects.
//
// The comparator answers -1, 0 or +1 for ascending order; a descending descriptor turns -1 and
// +1 around. Comparators that compare the values at the key take them from a key-path reader
// and compare them with a method of the fixed table of ValueComparisons.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "foundations/ValueComparisons.h"
#include "platform/core/Value.h"

namespace tessivane {

template <typename Object>
class ComparatorSortDescriptor {
public:
  using Comparator = std::function<int(const Object&, const Object&)>;
  using KeyPathReader = std::function<Value(const Object&, std::string_view keyPath)>;

  ComparatorSortDescriptor(std::string key, bool ascending, Comparator comparator)
      : key_(std::move(key)), ascending_(ascending), comparator_(std::move(comparator)) {}

  static ComparatorSortDescriptor sortDescriptorWithKeyAscendingComparator(std::string key, bool ascending,
                                                                            Comparator comparator) {
    return ComparatorSortDescriptor(std::move(key), ascending, std::move(comparator));
  }

  // Compares the values at key with "compare:".
  static ComparatorSortDescriptor initWithKeyAscending(std::string key, bool ascending, KeyPathReader valueAtKeyPath) {
    return initWithKeyAscendingSelector(std::move(key), ascending, std::move(valueAtKeyPath), "compare:");
  }

  // Compares the values at key with the method named selectorName; a name outside the fixed
  // table compares everything as the same (0).
  static ComparatorSortDescriptor initWithKeyAscendingSelector(std::string key, bool ascending,
                                                               KeyPathReader valueAtKeyPath,
                                                               std::string_view selectorName) {
    ValueComparison comparison = valueComparisonForSelector(selectorName);
    Comparator comparator = [key, valueAtKeyPath = std::move(valueAtKeyPath), comparison](const Object& a,
                                                                                          const Object& b) {
      return comparison ? comparison(valueAtKeyPath(a, key), valueAtKeyPath(b, key)) : 0;
    };
    return ComparatorSortDescriptor(std::move(key), ascending, std::move(comparator));
  }

  const std::string& key() const { return key_; }
  bool ascending() const { return ascending_; }
  const Comparator& comparator() const { return comparator_; }

  int compareObjectToObject(const Object& a, const Object& b) const {
    int result = comparator_(a, b);
    if (!ascending_ && (result == 1 || result == -1)) return -result;
    return result;
  }

  ComparatorSortDescriptor reversedSortDescriptor() const {
    return ComparatorSortDescriptor(key_, !ascending_, comparator_);
  }

private:
  std::string key_;
  bool ascending_;
  Comparator comparator_;
};

}  // namespace tessivane
