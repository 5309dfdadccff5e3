// QuantityOrder - comparing quantities with missing ones.
#include "tessivane/displays/common/rules/QuantityOrder.h"

#include <cmath>

namespace tessivane {

int compareQuantities(std::optional<double> a, std::optional<double> b) {
  // NaN compares false with everything, so left in place it would tie with every number and break
  // the ordering.
  if (a && std::isnan(*a)) a.reset();
  if (b && std::isnan(*b)) b.reset();
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  if (*a < *b) return -1;
  if (*b < *a) return 1;
  return 0;
}

int compareReferencedQuantities(const ReferencedQuantity& a, const ReferencedQuantity& b) {
  // As integers the flags give -1 when only b has a reference, 1 when only a has, and 0 when
  // neither has, whatever the values.
  if (!a.hasReference || !b.hasReference) return static_cast<int>(a.hasReference) - static_cast<int>(b.hasReference);
  return compareQuantities(a.value, b.value);
}

}  // namespace tessivane
