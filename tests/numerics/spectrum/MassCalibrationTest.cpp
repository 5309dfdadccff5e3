// MassCalibrationTest - one- and two-point calibration of linear and quadratic axes.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/SpectrumModelErrors.h"

namespace tessivane {
namespace {

// Calibrates small models and checks where measured m/z values end up and what happens to the axis
// when no calibration is made. Two builders make a linear and a quadratic axis, and a helper hands
// points to the model's own calibration object and runs it. The expected positions are computed
// here from c0 and c1 of the model before and after, so the check does not lean on the model's own
// index conversion. The refusal table separates a plain NO from an error with a code, and in both
// cases the calibrated coefficients must stay as they were.
SpectrumModel linearModel() {
  SpectrumModel model;
  model.setXAxisModelCoefficients({290.0, 0.004});
  return model;
}

SpectrumModel quadraticModel() {
  SpectrumModel model;
  model.setXAxisModelCoefficients({std::sqrt(290.0), 1.2e-4});
  EXPECT_TRUE(model.setXForIndexSelector(xAxisFunctionNames::xForIndexQuadratic));
  EXPECT_TRUE(model.setIndexForXSelector(xAxisFunctionNames::indexForXQuadratic));
  return model;
}

// The answer has two layers: the Expected holds an error or a value, and the value says whether a
// calibration was made. Callers that care must test both, as in done && *done.
Expected<bool> calibrate(SpectrumModel& model, std::vector<CalibrationPoint> points) {
  model.massCalibration().setCalibrationPoints(std::move(points));
  return model.massCalibration().calibrateSpectra();
}

// The m/z that a point measured at x has after calibration.
double calibratedMz(const SpectrumModel& before, const SpectrumModel& after, double x) {
  // The index stays fractional, since rounding it to a grid point would swamp the 1e-9 tolerance
  // of the callers. Linear example: x = 500 gives (500 - 290) / 0.004 = 52500, and with the
  // coefficients 290.29 and 0.004004 that index lies at 500.5.
  const double index =
      (before.typeOfXAxis() == 0) ? (x - before.c0()) / before.c1() : (std::sqrt(x) - before.c0()) / before.c1();
  // On the quadratic axis the coefficients describe the square root of the m/z, hence the squaring
  // at the end.
  const double root = after.c0() + after.c1() * index;
  return before.typeOfXAxis() == 0 ? root : root * root;
}

TEST(MassCalibrationTest, MovesMeasuredMzOntoDesiredMz) {
  struct Case {
    const char* what;
    SpectrumModel (*make)();
    std::vector<CalibrationPoint> points;
  };
  const Case cases[] = {
      {"linear, one point", linearModel, {{500.0, 500.5}}},
      {"linear, two points", linearModel, {{400.0, 400.2}, {900.0, 899.9}}},
      {"quadratic, one point", quadraticModel, {{700.0, 700.35}}},
      {"quadratic, two points", quadraticModel, {{400.0, 400.2}, {900.0, 899.9}}},
  };
  for (const Case& c : cases) {
    const SpectrumModel before = c.make();
    // The copy is calibrated while before keeps the old axis, which calibratedMz needs to turn a
    // measured m/z back into its index.
    SpectrumModel model = before;
    const Expected<bool> done = calibrate(model, c.points);
    ASSERT_TRUE(done && *done) << c.what;
    for (const CalibrationPoint& point : c.points)
      EXPECT_NEAR(calibratedMz(before, model, point.selectedMZ), point.desiredMZ, 1e-9) << c.what;
    // Calibration leaves the uncalibrated coefficients alone; its result shows in c0 and c1.
    EXPECT_EQ(model.xAxisModelCoefficients(), before.xAxisModelCoefficients()) << c.what;
  }
  SpectrumModel model = linearModel();
  ASSERT_TRUE(calibrate(model, {{500.0, 500.5}}));
  // One point scales both coefficients by desired over measured m/z, here 500.5 / 500 = 1.001.
  EXPECT_NEAR(model.c0(), 290.0 * 1.001, 1e-9);
  EXPECT_NEAR(model.c1(), 0.004 * 1.001, 1e-12);
}

TEST(MassCalibrationTest, CalibrationsCompose) {
  SpectrumModel model = linearModel();
  ASSERT_TRUE(calibrate(model, {{500.0, 500.5}}));
  // The second point is measured on the axis as already calibrated, so it starts from 500.5. The
  // factors multiply to 501 / 500, which makes c1 0.004008.
  ASSERT_TRUE(calibrate(model, {{500.5, 501.0}}));
  EXPECT_NEAR(model.c1(), 0.004 * 501.0 / 500.0, 1e-12);
}

TEST(MassCalibrationTest, RefusalsAndErrorsLeaveTheAxisUnchanged) {
  struct Case {
    const char* what;
    SpectrumModel (*make)();
    std::vector<CalibrationPoint> points;
    std::optional<std::int64_t> errorCode;  // nullopt: answers NO without error
  };
  const Case cases[] = {
      {"no points", linearModel, {}, 70},
      {"zero m/z", linearModel, {{0.0, 500.0}}, 69},
      {"negative desired m/z", linearModel, {{500.0, -1.0}}, 69},
      {"same desired m/z", linearModel, {{400.0, 500.0}, {600.0, 500.0}}, 70},
      {"same measured m/z", quadraticModel, {{400.0, 410.0}, {400.0, 500.0}}, 70},
      {"three points", linearModel, {{400.0, 400.1}, {500.0, 500.1}, {600.0, 600.1}}, std::nullopt},
      {"generic axis",
       [] {
         SpectrumModel model = linearModel();
         EXPECT_TRUE(model.setXForIndexSelector(xAxisFunctionNames::xForIndexGeneric));
         return model;
       },
       {{500.0, 500.5}},
       std::nullopt},
      {"no coefficients", [] { return SpectrumModel(); }, {{500.0, 500.5}}, std::nullopt},
      {"quadratic axis with a zero slope coefficient",
       [] {
         SpectrumModel model = quadraticModel();
         // With a zero slope each index lies at m/z 600, so no index can be worked out for a
         // measured m/z.
         model.setXAxisModelCoefficients({std::sqrt(600.0), 0.0});
         return model;
       },
       {{400.0, 400.2}, {900.0, 899.9}},
       70},
  };
  for (const Case& c : cases) {
    SpectrumModel model = c.make();
    // Taken before the attempt, to catch an axis that was partly changed before the refusal.
    const std::vector<double> before = model.calibratedXAxisModelCoefficients();
    const Expected<bool> done = calibrate(model, c.points);
    if (c.errorCode) {
      ASSERT_FALSE(done) << c.what;
      EXPECT_TRUE(done.error().is("Tessivane_Error", *c.errorCode)) << c.what << ": " << done.error().description();
    } else {
      ASSERT_TRUE(done) << c.what;
      EXPECT_FALSE(*done) << c.what;
    }
    EXPECT_EQ(model.calibratedXAxisModelCoefficients(), before) << c.what;
  }
  // A calibration made on its own belongs to no model, so valid points still end in an error.
  MassCalibration orphan;
  orphan.setCalibrationPoints({{500.0, 500.5}});
  const Expected<bool> done = orphan.calibrateSpectra();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().code(), 68);
  EXPECT_EQ(done.error().message(), "Error when calibrating the spectra.\r\rNo spectra to calibrate assigned.");
}

}  // namespace
}  // namespace tessivane
