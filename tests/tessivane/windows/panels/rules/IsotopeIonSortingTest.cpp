// How the rows of the isotope distribution window compare: by (m/z - 1) x charge with a charge of 0
// counting as 1, and missing ions at one end.
#include <gtest/gtest.h>

#include "tessivane/windows/panels/rules/IsotopeIonSorting.h"

namespace tessivane {
namespace {

TEST(IsotopeIonSorting, TheSortValueIsTheNeutralishMassAndAZeroChargeCountsAsOne) {
  EXPECT_DOUBLE_EQ(IsotopeIonSorting::sortValue(501.0, 2), 1000.0);
  EXPECT_DOUBLE_EQ(IsotopeIonSorting::sortValue(501.0, 0), 500.0);
  EXPECT_DOUBLE_EQ(IsotopeIonSorting::sortValue(501.0, 1), 500.0);
  EXPECT_DOUBLE_EQ(IsotopeIonSorting::sortValue(334.0, 3), 999.0);
}

TEST(IsotopeIonSorting, LargerValuesOrderAfterAndMissingIonsGatherAtOneEnd) {
  struct Case {
    std::optional<double> a;
    std::optional<double> b;
    int expected;
  };
  const Case cases[] = {
      {1000.0, 999.0, 1}, {999.0, 1000.0, -1}, {500.0, 500.0, 0},
      {500.0, std::nullopt, -1}, {std::nullopt, 500.0, 1}, {std::nullopt, std::nullopt, 0},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(IsotopeIonSorting::compare(test.a, test.b), test.expected)
        << test.a.value_or(-1.0) << " vs " << test.b.value_or(-1.0);
  }
}

}  // namespace
}  // namespace tessivane
