// The bar picture of a cell's isotope ratios: band heights as shares of 30 points, bands stacked
// down from the top, colours from the end of the stack cycling, and ratios that give no picture.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tessivane/windows/panels/rules/IsotopeBarPicture.h"

namespace tessivane {
namespace {

using Bands = std::vector<IsotopeBand>;

TEST(IsotopeBarPicture, BandsStackDownFromTheTopAsSharesOfThirtyPoints) {
  struct Case {
    std::vector<double> ratios;
    std::size_t colours;
    Bands expected;
  };
  const Case cases[] = {
      // 60/30/10 of 30 points, the first isotope on top in the last colour of the stack.
      {{0.6, 0.3, 0.1}, 5, {{0, 18, 4}, {18, 9, 3}, {27, 3, 2}}},
      // Only the ratios' proportions count.
      {{6.0, 3.0, 1.0}, 5, {{0, 18, 4}, {18, 9, 3}, {27, 3, 2}}},
      // Rounded heights that add up to less than 30 leave the bottom empty: 3 x round(9.3..) = 27.
      {{1.0, 1.0, 1.0, 0.2}, 4, {{0, 9, 3}, {9, 9, 2}, {18, 9, 1}, {27, 2, 0}}},
      {{0.3, 0.3, 0.3, 0.1}, 4, {{0, 9, 3}, {9, 9, 2}, {18, 9, 1}, {27, 3, 0}}},
      // More isotopes than colours: the colours repeat from the end of the stack.
      {{1.0, 1.0, 1.0, 1.0, 1.0}, 2, {{0, 6, 1}, {6, 6, 0}, {12, 6, 1}, {18, 6, 0}, {24, 6, 1}}},
      // A zero ratio takes no band but keeps its place in the colour cycle.
      {{1.0, 0.0, 1.0}, 3, {{0, 15, 2}, {15, 15, 0}}},
      {{2.5}, 1, {{0, 30, 0}}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(IsotopeBarPicture::bands(test.ratios, test.colours), test.expected)
        << test.ratios.size() << " ratios, first " << test.ratios.front();
  }
}

TEST(IsotopeBarPicture, RatiosThatCannotBePicturedGiveAnEmptyPicture) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const std::vector<double> cases[] = {
      {}, {0.0, 0.0}, {nan, 1.0}, {1.0, -0.5}, {-1.0, -1.0}, {infinity, 1.0}, {1e308, 1e308},
  };
  for (const std::vector<double>& ratios : cases) {
    EXPECT_TRUE(IsotopeBarPicture::bands(ratios, 5).empty()) << ratios.size() << " ratios";
  }
  const std::vector<double> fine{0.5, 0.5};
  EXPECT_TRUE(IsotopeBarPicture::bands(fine, 0).empty()) << "no colours";
}

}  // namespace
}  // namespace tessivane
