// IsotopeIonSorting - how the rows of the isotope distribution window sort by a chromatogram's
// column: by the ion's (m/z - 1) x charge, a charge of 0 counting as 1. A cell whose ion is missing
// (no ion volume, or an ion since deleted) sorts before every cell that has one when descending,
// i.e. it compares as larger; two such cells compare as equal.
#pragma once

#include <cstdint>
#include <optional>

namespace tessivane {

struct IsotopeIonSorting {
  static double sortValue(double mz, std::int64_t charge);
  // -1 when a orders first, +1 when b does, 0 when equal; none stands for a missing ion.
  static int compare(std::optional<double> a, std::optional<double> b);
};

}  // namespace tessivane
