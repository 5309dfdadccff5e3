/*
 * Reduces an ion to one number, then orders two such numbers, with missing ones last when
 * ascending.
 */
#include "tessivane/windows/panels/rules/IsotopeIonSorting.h"

namespace tessivane {

double IsotopeIonSorting::sortValue(double mz, std::int64_t charge) {
  // Without this, each ion of charge 0 would get the sort value 0 whatever its m/z.
  const double effectiveCharge = charge == 0 ? 1.0 : static_cast<double>(charge);
  return (mz - 1.0) * effectiveCharge;
}

int IsotopeIonSorting::compare(std::optional<double> a, std::optional<double> b) {
  if (a && !b) return -1;
  if (!a && b) return 1;
  if (!a && !b) return 0;
  if (*a > *b) return 1;
  if (*a < *b) return -1;
  return 0;
}

}  // namespace tessivane
