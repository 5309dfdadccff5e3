// XAxisTest - the m/z grid: the three axis kinds, their names and the m/z uncertainty.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/XAxisIndexSequence.h"

namespace tessivane {
namespace {

// Checks how a model converts grid indexes to m/z and back on linear, quadratic and generic axes,
// and that the index sequence agrees with the model. Each model is built here from its
// coefficients and two function names, which must be of the same kind for the two directions to
// fit together. A refused name is recorded as a failure, but the model is still returned. The last
// test takes the model's own indexForX as the reference for the sequence.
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
  // Each c0 puts index 0 at m/z 300. For the generic axis c0 is 300^-0.5, and raising it to 1 /
  // -0.5 = -2 gives 300 again. Its c1 is negative because x^-0.5 falls as x grows, while the index
  // has to rise.
  const Case cases[] = {
      {"linear", {300.0, 0.01}, xForIndexLinear, indexForXLinear, 0},
      {"quadratic", {std::sqrt(300.0), 0.0002}, xForIndexQuadratic, indexForXQuadratic, 1},
      {"generic", {std::pow(300.0, -0.5), -2.0e7, -0.5}, xForIndexGeneric, indexForXGeneric, 2},
  };
  for (const Case& c : cases) {
    const SpectrumModel model = modelWithAxis(c.coefficients, c.xForIndex, c.indexForX);
    EXPECT_EQ(model.typeOfXAxis(), c.type) << c.what;
    EXPECT_NEAR(model.xForIndex(0), 300.0, 1e-9) << c.what;
    // Starts at 1 because the position before each index is asked for as well.
    for (std::int64_t index : {1, 1000, 123456}) {
      const double x = model.xForIndex(index);
      EXPECT_GT(x, model.xForIndex(index - 1)) << c.what;
      EXPECT_EQ(model.indexForX(x), static_cast<std::uint64_t>(index)) << c.what << " at " << index;
      // The uncertainty on the grid is the step to the next position, 0.01 for the linear case.
      EXPECT_NEAR(model.xUncertaintyAtX(x), model.xForIndex(index + 1) - x, 1e-9) << c.what;
    }
  }
}

TEST(XAxisTest, DegenerateCoefficientsAndMzBelowTheGrid) {
  // With a c1 of 0 all indexes share one m/z, so the mapping has no inverse; the answer is index
  // 0, as it is for NaN.
  const SpectrumModel flat =
      modelWithAxis({100.0, 0.0}, xAxisFunctionNames::xForIndexLinear, xAxisFunctionNames::indexForXLinear);
  EXPECT_EQ(flat.indexForX(500.0), 0u);
  EXPECT_EQ(flat.indexForX(std::nan("")), 0u);

  // A negative c0 makes the quadratic axis answer m/z 0 even at index 50, where -1 + 0.1 * 50 is
  // already positive. A negative m/z has no real square root and gets index 0.
  const SpectrumModel negativeStart =
      modelWithAxis({-1.0, 0.1}, xAxisFunctionNames::xForIndexQuadratic, xAxisFunctionNames::indexForXQuadratic);
  EXPECT_EQ(negativeStart.xForIndex(50), 0.0);
  EXPECT_EQ(negativeStart.indexForX(-4.0), 0u);

  const SpectrumModel linear =
      modelWithAxis({300.0, 0.01}, xAxisFunctionNames::xForIndexLinear, xAxisFunctionNames::indexForXLinear);
  // (250 - 300) / 0.01 is -5000, which is held at index 0, so the uncertainty there is the first
  // step of the grid.
  EXPECT_EQ(linear.indexForX(250.0), 0u);
  EXPECT_DOUBLE_EQ(linear.xUncertaintyAtX(250.0), linear.xForIndex(1) - linear.xForIndex(0));
  // The index would be near 1e302. It is limited to the largest signed 64-bit value, since
  // converting a double outside the integer's range is undefined.
  EXPECT_EQ(linear.indexForX(1e300), static_cast<std::uint64_t>(INT64_MAX));
}

TEST(XAxisTest, NamesOutsideTheTableChangeNothing) {
  // The model starts as quadratic, so a refused name that fell back to the default linear axis
  // would show.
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
  // The calibrated values overwrite the fields they cover: c0 goes from 1.0 to 1.5.
  model.setCalibratedXAxisModelCoefficients({1.5, 2.5});
  EXPECT_EQ(model.c0(), 1.5);
  EXPECT_EQ(model.c2(), 3.0);                        // a shorter buffer leaves the rest
  model.setXAxisModelCoefficients({1.0, 2.0, 3.0});  // equal data change nothing
  EXPECT_EQ(model.calibratedXAxisModelCoefficients(), (std::vector<double>{1.5, 2.5}));
  // Different coefficients replace the calibration with themselves, so 1.5 and 2.5 are gone from
  // both the buffer and the fields.
  model.setXAxisModelCoefficients({4.0, 5.0});
  EXPECT_EQ(model.calibratedXAxisModelCoefficients(), (std::vector<double>{4.0, 5.0}));
  EXPECT_EQ(model.c0(), 4.0);
}

// The sequence answers exactly indexForX's index for every m/z: the points of profile spectra in
// ascending order, m/z on and beside the rounding bounds of the index, jumps in random order, and
// values off the grid; for generic axes of several exponents and for the other kinds.
TEST(XAxisTest, IndexSequenceAnswersIndexForXExactly) {
  using namespace xAxisFunctionNames;
  struct Case {
    const char* what;
    std::vector<double> coefficients;
    std::string_view xForIndex, indexForX;
  };
  const Case cases[] = {
      {"generic -0.5", {std::pow(300.0, -0.5), -2.0e7, -0.5}, xForIndexGeneric, indexForXGeneric},
      {"generic 0.5", {std::sqrt(300.0), 5000.0, 0.5}, xForIndexGeneric, indexForXGeneric},
      {"generic 2", {300.0 * 300.0, 0.05, 2.0}, xForIndexGeneric, indexForXGeneric},
      {"generic -1.3", {std::pow(300.0, -1.3), -4.0e8, -1.3}, xForIndexGeneric, indexForXGeneric},
      {"linear", {300.0, 0.01}, xForIndexLinear, indexForXLinear},
      {"quadratic", {std::sqrt(300.0), 0.0002}, xForIndexQuadratic, indexForXQuadratic},
  };
  // The fixed seed repeats the same values on each run, so a difference can be reproduced.
  std::mt19937_64 random(7);
  for (const Case& c : cases) {
    const SpectrumModel model = modelWithAxis(c.coefficients, c.xForIndex, c.indexForX);
    const XAxisCoefficients& k = model.axisCoefficients();
    std::vector<double> values;
    // Profile points: every grid position with a little noise, over a wide range of m/z.
    std::uniform_real_distribution<double> jitter(-0.45, 0.45);
    for (double x = 300.0; x < 2000.0;) {
      const std::uint64_t index = model.indexForX(x);
      values.push_back(x);
      const double next = model.xForIndex(static_cast<std::int64_t>(index) + 1);
      const double step = next - model.xForIndex(static_cast<std::int64_t>(index));
      // The noise stays below half a step, so the value still rounds to the next index. nextafter
      // guarantees progress, without which the loop might not end, and after every 97th value a
      // gap of 3 m/z is left.
      x = std::max(next + jitter(random) * step, std::nextafter(x, HUGE_VAL)) + (values.size() % 97 == 0 ? 3.0 : 0.0);
    }
    // The m/z where the generic index changes, and its neighbours.
    if (c.indexForX == indexForXGeneric)
      for (std::int64_t index = 100; index < 600000; index += 997) {
        // Solves index + 0.5 = c1 * (x^c2 - c0) for x, the m/z where rounding moves on to the next
        // index. For the exponent -1.3 the base turns negative from an index of about 241000 on;
        // pow then gives NaN, which is compared like the other values.
        const double bound = std::pow((static_cast<double>(index) + 0.5) / k.c1 + k.c0, 1.0 / k.c2);
        for (double x : {std::nextafter(bound, 0.0), bound, std::nextafter(bound, HUGE_VAL)}) values.push_back(x);
      }
    // Jumps in random order, and values off the grid.
    std::uniform_real_distribution<double> anywhere(50.0, 5000.0);
    for (int i = 0; i < 2000; ++i) values.push_back(anywhere(random));
    for (double x : {0.0, -5.0, 1e-300, 1e300, std::numeric_limits<double>::infinity(), std::nan(""), 299.99, 300.0})
      values.push_back(x);

    // One sequence takes all values in their order, so an answer that wrongly depended on the
    // value before it would differ.
    XAxisIndexSequence sequence(model);
    // Differences are counted, so a broken kind reports one line and not thousands.
    std::size_t differing = 0;
    for (double x : values)
      if (sequence.indexForX(x) != model.indexForX(x)) ++differing;
    EXPECT_EQ(differing, 0u) << c.what << " of " << values.size();
  }
}

}  // namespace
}  // namespace tessivane
