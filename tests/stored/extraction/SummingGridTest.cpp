// SummingGrid: the cell of a stored point looked up by its grid index is the cell of its m/z, on
// every kind of axis, on the grid, around it and far from it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/XAxisFunctions.h"
#include "stored/extraction/SummingGrid.h"

namespace tessivane {
namespace {

TEST(SummingGrid, AStoredPointsCellByItsGridIndexIsTheCellOfItsMz) {
  using namespace xAxisFunctionNames;
  struct Case {
    const char* what;
    std::vector<double> coefficients;
    std::string_view xForIndex, indexForX;
    double xmin, xmax;
  };
  const Case cases[] = {
      {"generic -0.5", {std::pow(300.0, -0.5), -2.0e7, -0.5}, xForIndexGeneric, indexForXGeneric, 400.0, 403.0},
      {"generic 2", {300.0 * 300.0, 0.05, 2.0}, xForIndexGeneric, indexForXGeneric, 400.0, 401.0},
      {"linear", {300.0, 0.01}, xForIndexLinear, indexForXLinear, 400.0, 420.0},
      {"quadratic", {std::sqrt(300.0), 0.0002}, xForIndexQuadratic, indexForXQuadratic, 400.0, 405.0},
      {"linear from the first index", {300.0, 0.01}, xForIndexLinear, indexForXLinear, 300.0, 300.5},
  };
  for (const Case& c : cases) {
    auto model = std::make_shared<SpectrumModel>();
    model->setXAxisModelCoefficients(c.coefficients);
    ASSERT_TRUE(model->setXForIndexSelector(c.xForIndex).has_value()) << c.what;
    ASSERT_TRUE(model->setIndexForXSelector(c.indexForX).has_value()) << c.what;
    Expected<SummingGrid> grid = SummingGrid::make(model, c.xmin, c.xmax, 0.0);
    ASSERT_TRUE(grid.has_value()) << c.what;
    grid->rememberCellsOfGridIndexes();
    // Indexes from well below the grid to well above it: inside, in the margins and beyond them.
    const std::uint64_t first = model->indexForX(c.xmin);
    const std::uint64_t last = model->indexForX(c.xmax);
    const std::uint64_t from = first > 200 ? first - 200 : 0;
    std::size_t onTheGrid = 0;
    for (std::uint64_t index = from; index <= last + 200; ++index) {
      const double x = model->xForIndex(static_cast<std::int64_t>(index));
      const std::optional<std::size_t> cell = grid->cellOfStoredPoint(x, index);
      ASSERT_EQ(cell, grid->cellOfX(x)) << c.what << ": index " << index;
      onTheGrid += cell.has_value() ? 1 : 0;
    }
    EXPECT_EQ(onTheGrid, grid->size()) << c.what << ": every cell has its index";
  }
}

}  // namespace
}  // namespace tessivane
