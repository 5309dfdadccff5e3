// XAxisTest - the m/z grid: the three axis kinds, their names and the m/z uncertainty.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {
namespace {

SpectrumModel modelWithAxis(std::vector<double> coefficients, std::string_view xForIndex, std::string_view indexForX) {
  SpectrumModel model;
  model.setXAxisModelCoefficients(std::move(coefficients));
  EXPECT_TRUE(model.setXForIndexSelector(xForIndex));
  EXPECT_TRUE(model.setIndexForXSelector(indexForX));
  return model;
}

TEST(XAxisTest, EachKindMapsIndexToMzAndBack) {
  struct Case {
    const char* what;
    std::vector<double> coefficients;
    std::string_view xForIndex, indexForX;
    std::int64_t type;
  };
  using namespace xAxisFunctionNames;
  const Case cases[] = {
      {"linear", {300.0, 0.01}, xForIndexLinear, indexForXLinear, 0},
      {"quadratic", {std::sqrt(300.0), 0.0002}, xForIndexQuadratic, indexForXQuadratic, 1},
      {"generic", {std::pow(300.0, -0.5), -2.0e7, -0.5}, xForIndexGeneric, indexForXGeneric, 2},
  };
  for (const Case& c : cases) {
    const SpectrumModel model = modelWithAxis(c.coefficients, c.xForIndex, c.indexForX);
    EXPECT_EQ(model.typeOfXAxis(), c.type) << c.what;
    EXPECT_NEAR(model.xForIndex(0), 300.0, 1e-9) << c.what;
    for (std::int64_t index : {1, 1000, 123456}) {
      const double x = model.xForIndex(index);
      EXPECT_GT(x, model.xForIndex(index - 1)) << c.what;
      EXPECT_EQ(model.indexForX(x), static_cast<std::uint64_t>(index)) << c.what << " at " << index;
      EXPECT_NEAR(model.xUncertaintyAtX(x), model.xForIndex(index + 1) - x, 1e-9) << c.what;
    }
  }
}

TEST(XAxisTest, DegenerateCoefficientsAndMzBelowTheGrid) {
  const SpectrumModel flat =
      modelWithAxis({100.0, 0.0}, xAxisFunctionNames::xForIndexLinear, xAxisFunctionNames::indexForXLinear);
  EXPECT_EQ(flat.indexForX(500.0), 0u);
  EXPECT_EQ(flat.indexForX(std::nan("")), 0u);

  const SpectrumModel negativeStart =
      modelWithAxis({-1.0, 0.1}, xAxisFunctionNames::xForIndexQuadratic, xAxisFunctionNames::indexForXQuadratic);
  EXPECT_EQ(negativeStart.xForIndex(50), 0.0);
  EXPECT_EQ(negativeStart.indexForX(-4.0), 0u);

  const SpectrumModel linear =
      modelWithAxis({300.0, 0.01}, xAxisFunctionNames::xForIndexLinear, xAxisFunctionNames::indexForXLinear);
  EXPECT_EQ(linear.indexForX(250.0), 0u);
  EXPECT_DOUBLE_EQ(linear.xUncertaintyAtX(250.0), linear.xForIndex(1) - linear.xForIndex(0));
  EXPECT_EQ(linear.indexForX(1e300), static_cast<std::uint64_t>(INT64_MAX));
}

TEST(XAxisTest, NamesOutsideTheTableChangeNothing) {
  SpectrumModel model =
      modelWithAxis({300.0, 0.01}, xAxisFunctionNames::xForIndexQuadratic, xAxisFunctionNames::indexForXQuadratic);
  EXPECT_FALSE(model.setXForIndexSelector("system:"));
  EXPECT_FALSE(model.setIndexForXSelector("indexForX_cubic:"));
  EXPECT_EQ(model.xForIndexSelector(), xAxisFunctionNames::xForIndexQuadratic);
  EXPECT_EQ(model.typeOfXAxis(), 1);
  EXPECT_EQ(model.indexForXFunction(), &indexForX_quadratic);
}

TEST(XAxisTest, CoefficientDataFillTheFieldsAndClearTheCalibration) {
  SpectrumModel model;
  EXPECT_EQ(model.xForIndexSelector(), xAxisFunctionNames::xForIndexLinear);
  model.setXAxisModelCoefficients({1.0, 2.0, 3.0});
  model.setCalibratedXAxisModelCoefficients({1.5, 2.5});
  EXPECT_EQ(model.c0(), 1.5);
  EXPECT_EQ(model.c2(), 3.0);                        // a shorter buffer leaves the rest
  model.setXAxisModelCoefficients({1.0, 2.0, 3.0});  // equal data change nothing
  EXPECT_EQ(model.calibratedXAxisModelCoefficients(), (std::vector<double>{1.5, 2.5}));
  model.setXAxisModelCoefficients({4.0, 5.0});
  EXPECT_EQ(model.calibratedXAxisModelCoefficients(), (std::vector<double>{4.0, 5.0}));
  EXPECT_EQ(model.c0(), 4.0);
}

}  // namespace
}  // namespace tessivane
