// Tests of the chromatographic peak model's extents, areas, outlines, width estimates, work objects
// and chromatogram lookup.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "numerics/Splines.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/peaks/PeakTestSupport.h"

namespace tessivane {
namespace {

using testing::FakeChromatogram;
using testing::FakeContext;
using testing::peak;

// The time step, in minutes, that the model falls back to when it finds no chromatogram: half a
// second.
constexpr double step120 = 1.0 / 120.0;

// There is no context to ask, so each lookup comes back empty and the fallback step applies.
ChromatogramPeakModel modelWithoutChromatogram() {
  return ChromatogramPeakModel(nullptr, "tessivane-store://S/Chromatogram/p1", {});
}

// The context is declared before the model because the model's initializer uses it. The
// chromatogram is registered only after the model is built, which works because the model looks it
// up at each use.
struct ModelWithChromatogram {
  std::shared_ptr<FakeContext> context = std::make_shared<FakeContext>();
  std::shared_ptr<FakeChromatogram> chromatogram = std::make_shared<FakeChromatogram>();
  ChromatogramPeakModel model{context, "c1", {}};
  ModelWithChromatogram() { context->chromatograms["c1"] = chromatogram; }
};

TEST(ChromatogramPeakModel, ExtensionsWithoutChromatogram) {
  struct Case {
    const char* what;
    ChromPeakModelParameters parameters;
    double ratio;
    double location;
    double length;  // -1: not checked
  };
  // At half height the first peak runs from 10 - 14/120, about 9.883, for 30/120 = 0.25 minutes;
  // the later side is longer because of the tail. The peak centred at 0.05 would start before 0
  // and is cut there. Near -1e20 neighbouring doubles are thousands apart, so a single step is
  // lost in rounding and the location equals the centre.
  const Case cases[] = {
      {"14 steps before and 16 after at half height", peak(10, 0.1, 1, 0.01), 0.5, 10 - 14 * step120, 30 * step120},
      {"height 0: one step on each side", peak(10, 0.1, 0, 0.01), 0.5, 10 - step120, 2 * step120},
      {"the leading side reaches time 0", peak(0.05, 0.1, 1, 0.01), 0.05, 0.0, -1},
      {"broad peak stops at the 2.5-minute walk", peak(10, 2, 1, 2), 0.05, 7.0, 6.0},
      {"a centre far before time 0 takes one step", peak(-1e20, 0.1, 1, 0.01), 0.5, -1e20, -1},
  };
  const ChromatogramPeakModel model = modelWithoutChromatogram();
  for (const Case& c : cases) {
    const Interval extension = model.peakExtensionForParametersAtPeakHeightRatio(c.parameters, c.ratio);
    EXPECT_NEAR(extension.location, c.location, 1e-9) << c.what;
    // The expected length is -1 where only the start matters, and the check is then skipped.
    if (c.length >= 0) {
      EXPECT_NEAR(extension.length, c.length, 1e-9) << c.what;
    }
  }
}

TEST(ChromatogramPeakModel, RatiosOutsideTheirRangeBehaveAsTheirLimits) {
  const ChromatogramPeakModel model = modelWithoutChromatogram();
  const ChromPeakModelParameters p = peak(10, 0.1, 1, 0.05);
  // Ratios from 0.9 upwards act as 0.9, since at the full height the extension would shrink to
  // nothing. Ratios at the low end act like the call without a ratio. The intervals are compared
  // exactly, so both routes must take the same steps.
  EXPECT_EQ(model.peakExtensionForParametersAtPeakHeightRatio(p, 1.0),
            model.peakExtensionForParametersAtPeakHeightRatio(p, 0.9));
  EXPECT_EQ(model.peakExtensionForParametersAtPeakHeightRatio(p, 1.5),
            model.peakExtensionForParametersAtPeakHeightRatio(p, 0.9));
  EXPECT_EQ(model.peakExtensionForParametersAtPeakHeightRatio(p, 0.0), model.peakExtensionForParameters(p));
  EXPECT_EQ(model.peakExtensionForParametersAtPeakHeightRatio(p, 0.01), model.peakExtensionForParameters(p));
}

TEST(ChromatogramPeakModel, ExtensionIsCappedAtTenMinutesOnAChromatogramsCoarseGrid) {
  ModelWithChromatogram fixture;
  fixture.chromatogram->deltaTime = 6.0;
  // One 6-minute step before the centre gives 10 - 6 = 4. One step on each side would span 12
  // minutes, so the cap cuts the length to 10 and the end falls at 14 instead of 16.
  const Interval extension = fixture.model.peakExtensionForParameters(peak(10, 2, 1, 2));
  EXPECT_DOUBLE_EQ(extension.location, 4.0);
  EXPECT_DOUBLE_EQ(extension.length, 10.0);
}

TEST(ChromatogramPeakModel, AreaIsTheRoundedTrapezoidalSumOverTheExtension) {
  const ChromatogramPeakModel model = modelWithoutChromatogram();
  // The tails below 5 % of the height are left out: about 1.4 % of a Gaussian's area.
  const double gaussianArea = 1000.0 * 0.1 * std::sqrt(2.0 * M_PI);
  // With a last parameter of 0 the third one is a height: 1000 * 0.1 * sqrt(2 pi) is about 250.7,
  // and 98.6 % of it is about 247.2. The tolerance leaves room for the rounding and the grid.
  EXPECT_NEAR(model.integrateModeledPeakShapeWithParameters(peak(10, 0.1, 1000, 0)), 0.986 * gaussianArea, 1.5);
  // With a tail the result is measured against 5000 itself: the sum must reach at least 97 % of
  // it, yet stay below it because the ends are cut off.
  const double tailedArea = model.integrateModeledPeakShapeWithParameters(peak(10, 0.1, 5000, 0.05));
  EXPECT_GT(tailedArea, 0.97 * 5000);
  EXPECT_LT(tailedArea, 5000);
  // A small area shows the rounding best: the result must be a whole number although 12.3 is not.
  const double area = model.integrateModeledPeakShapeWithParameters(peak(10, 0.1, 12.3, 0.05));
  EXPECT_EQ(area, std::round(area));
}

TEST(ChromatogramPeakModel, TinyTimeStepsKeepAreaAndOutlineGridsBounded) {
  ModelWithChromatogram fixture;
  // The peak is about half a minute wide, so walking it in steps of 1e-12 would take hundreds of
  // billions of points. The grid has to be made coarser, not cut short, or the area would fall
  // below 247.
  fixture.chromatogram->deltaTime = 1e-12;
  const ChromPeakModelParameters p = peak(10, 0.1, 1000, 0);
  EXPECT_NEAR(fixture.model.integrateModeledPeakShapeWithParameters(p), 247.0, 1.0);
  // The limit is a million steps plus the three further points that an outline has beyond its step
  // count.
  EXPECT_LE(fixture.model.peakShapePathForParameters(p).size(), 1'000'003u);
}

TEST(ChromatogramPeakModel, AreaOfARunawayFitIsFinite) {
  // A centre so far from time 0 that adding a grid step leaves the time unchanged.
  ModelWithChromatogram fixture;
  fixture.chromatogram->deltaTime = 0.005;
  // At this size time + 0.005 equals time, so a loop that waits for the time to pass the end would
  // never finish. Returning at all is part of what is tested, besides the finite result.
  const double area = fixture.model.integrateModeledPeakShapeWithParameters(peak(-1.58e96, 0.1, 1000, 0.05));
  EXPECT_TRUE(std::isfinite(area));
}

TEST(ChromatogramPeakModel, OutlineIsAPolylineDownToTheTimeAxis) {
  const ChromatogramPeakModel model = modelWithoutChromatogram();
  EXPECT_TRUE(model.peakShapePathForParameters(std::nullopt).empty());
  EXPECT_TRUE(model.peakShapePathForParameters(peak(10, 0.1, 0, 0.01)).empty())
      << "an extension of two steps of 1/120 is one step of 1/60";

  const ChromPeakModelParameters p = peak(10, 0.1, 100, 0.05);
  const std::vector<XYPoint> path = model.peakShapePathForParameters(p);
  const Interval extension = model.peakExtensionForParameters(p);
  // The outline uses steps of 1/60 minute, twice the fallback step of the extension. Rounding up
  // counts a started step as a whole one.
  const auto steps = static_cast<std::size_t>(std::ceil(extension.length * 60.0));
  // A curve of n steps has n + 1 points, and one point on the time axis at each end makes n + 3;
  // 30 steps would give 33 points. The checks below index the path, so a wrong size must stop the
  // test here.
  ASSERT_EQ(path.size(), steps + 3);
  EXPECT_EQ(path.front(), (XYPoint{extension.location, 0.0}));
  EXPECT_DOUBLE_EQ(path[1].y, peakShapeValue(extension.location, p));
  EXPECT_EQ(path.back().y, 0.0);
  // The last point lies straight below the last point of the curve, so the outline closes with a
  // vertical line.
  EXPECT_DOUBLE_EQ(path.back().x, path[path.size() - 2].x);
}

TEST(ChromatogramPeakModel, WidthEstimateInterpolatesTheTableAndFallsBackToPointTwo) {
  // The widths rise evenly with time, so the spline is a straight line and the value at 30 is
  // halfway between 0.2 and 0.3.
  std::vector<double> x{0, 20, 40, 60}, y{0.1, 0.2, 0.3, 0.4};
  Expected<std::vector<double>> second = splineWithFloatXValues(x, y, naturalSplineEnd, naturalSplineEnd);
  ASSERT_TRUE(second.has_value());
  ChromatogramPeakModel model(nullptr, "c", ChromatographicPeakWidthTable{x, y, *second});
  EXPECT_NEAR(model.peakWidthEstimationAtTime(30), 0.25, 1e-12);

  // The table has entries but its widths are negative, which leads to the same 0.2 as having no
  // table at all.
  model.setPeakWidthParameters({{0, 10}, {-0.05, -0.05}, {0, 0}});
  EXPECT_EQ(model.peakWidthEstimationAtTime(5), 0.2) << "a width not above 0";
  EXPECT_EQ(modelWithoutChromatogram().peakWidthEstimationAtTime(5), 0.2) << "no table, no chromatogram";
}

TEST(ChromatogramPeakModel, AMissingWidthTableIsLoggedOncePerModelUntilATableIsSet) {
  // Runs the given calls with stderr captured and counts how often the phrase occurs. Each search
  // starts one character after the last hit, so it moves on and ends at npos.
  const auto linesLogged = [](const std::function<void()>& asking) {
    ::testing::internal::CaptureStderr();
    asking();
    const std::string log = ::testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    for (std::size_t at = log.find("has no parameters"); at != std::string::npos; at = log.find("has no parameters", at + 1))
      ++lines;
    return lines;
  };
  ChromatogramPeakModel model = modelWithoutChromatogram();
  EXPECT_EQ(linesLogged([&model] {
              for (double time : {5.0, 10.0, 15.0}) (void)model.peakWidthEstimationAtTime(time);
            }),
            1u);
  // The same model stays silent in a second capture, so the memory of having logged lives in the
  // model and not in a single call.
  EXPECT_EQ(linesLogged([&model] { (void)model.peakWidthEstimationAtTime(20.0); }), 0u);
  // Setting a table, even an empty one, makes the model ready to log again.
  model.setPeakWidthParameters({});
  EXPECT_EQ(linesLogged([&model] { (void)model.peakWidthEstimationAtTime(20.0); }), 1u) << "a table set anew";
  // This model carries the same identifier as the first, which has already logged, so the memory
  // belongs to the object and not to the identifier.
  EXPECT_EQ(linesLogged([] { (void)modelWithoutChromatogram().peakWidthEstimationAtTime(5.0); }), 1u)
      << "another chromatogram's model";
}

TEST(ChromatogramPeakModel, EmptyTableIsTakenFromTheSpectrumModelOnceItExists) {
  ModelWithChromatogram fixture;
  // Asking while the spectrum model still has no table must not fix the empty answer for good; the
  // next request has to find the table set afterwards.
  EXPECT_FALSE(hasPeakWidthEntries(*fixture.model.peakWidthParameters()));
  fixture.chromatogram->model->setChromatographicPeakWidthParameters({{0, 50}, {0.3, 0.3}, {0, 0}});
  EXPECT_NEAR(fixture.model.peakWidthEstimationAtTime(25), 0.3, 1e-12);
  // Once a table with entries has been taken, later changes in the spectrum model no longer reach
  // this model: the width stays 0.3 and does not become 0.5.
  fixture.chromatogram->model->setChromatographicPeakWidthParameters({{0, 50}, {0.5, 0.5}, {0, 0}});
  EXPECT_NEAR(fixture.model.peakWidthEstimationAtTime(25), 0.3, 1e-12) << "a table in use is kept";
}

TEST(ChromatogramPeakModel, WithoutTableTheWidthIsMeasuredInTheChromatogram) {
  ModelWithChromatogram fixture;
  fixture.chromatogram->model = nullptr;  // the m/z window is then mz +- 0.05
  // Measuring needs a spectrum; without one there is no width, as the next test checks at its end.
  fixture.chromatogram->spectrum = std::make_shared<testing::FakeSpectrum>();
  fixture.chromatogram->trace = testing::sampledPeak(peak(40, 0.2, 1e5, 0), 0, 100, 0.02);
  const double width = fixture.model.peakWidthEstimationAtTime(40);
  // The full width at half height is 2 * sqrt(2 ln 2), about 2.3548, times 0.2, or 0.471. The
  // tolerance equals one sampling step of the trace.
  EXPECT_NEAR(width, 2.3548 * 0.2, 0.02) << "full width at half height of the Gaussian";
  // The trace is read from 15 minutes before the asked time to 15 after it: 40 - 15 = 25 and 40 +
  // 15 = 55.
  EXPECT_EQ(fixture.chromatogram->requestedTimes, (std::pair<double, double>{25, 55}));
  EXPECT_NEAR(fixture.chromatogram->requestedMz.first, 499.95, 1e-9);
  EXPECT_NEAR(fixture.chromatogram->requestedMz.second, 500.05, 1e-9);
}

TEST(ChromatogramPeakModel, MeasuredWidthReadsAtMostThirtyMinutesInsideTheRun) {
  ModelWithChromatogram fixture;
  FakeChromatogram& chromatogram = *fixture.chromatogram;
  chromatogram.spectrum = std::make_shared<testing::FakeSpectrum>();
  chromatogram.model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  // The expected window comes from the same spectrum model that the measurement uses, so its
  // limits can be compared exactly.
  const std::optional<Interval> mzPeak = chromatogram.model->peakExtensionWithMaximumAtX(500.0);
  ASSERT_TRUE(mzPeak.has_value());
  (void)fixture.model.measureChromatographicPeakWidthInAt(chromatogram, 5);
  // The start is held at 0 and the end stays 30 minutes after it, so time 5 reads 0 to 30 and not
  // 0 to 20. Near the end of the run nothing is shifted back: time 95 starts at 80 and is cut at
  // 100.
  EXPECT_EQ(chromatogram.requestedTimes, (std::pair<double, double>{0, 30}));
  EXPECT_EQ(chromatogram.requestedMz, (std::pair<double, double>{mzPeak->location, mzPeak->end()}))
      << "the m/z window is the spectrum model's peak";
  (void)fixture.model.measureChromatographicPeakWidthInAt(chromatogram, 95);
  EXPECT_EQ(chromatogram.requestedTimes, (std::pair<double, double>{80, 100}));
  chromatogram.model = std::make_shared<SpectrumModel>();
  (void)fixture.model.measureChromatographicPeakWidthInAt(chromatogram, 5);
  EXPECT_NEAR(chromatogram.requestedMz.first, 499.95, 1e-9) << "a model without peak extension";
  // A missing spectrum gives an empty result, not a fallback width; the 0.2 comes from the
  // estimate that calls for a measurement.
  chromatogram.spectrum = nullptr;
  EXPECT_FALSE(fixture.model.measureChromatographicPeakWidthInAt(chromatogram, 5).has_value());
}

TEST(ChromatogramPeakModel, LooksItsChromatogramUpInItsOwnContextAtEachUse) {
  ModelWithChromatogram fixture;
  auto workerContext = std::make_shared<FakeContext>();
  auto workerCopy = std::make_shared<FakeChromatogram>();
  workerCopy->deltaTime = 0.5;
  // Both contexts know the identifier "c1" but hold different objects, so the result shows which
  // context was asked.
  workerContext->chromatograms["c1"] = workerCopy;
  ChromatogramPeakModel workerModel(workerContext, "c1", {});
  EXPECT_EQ(workerModel.chromatogram(), workerCopy);
  // This is checked before the fixture's own model is used, because its lookups would raise the
  // count.
  EXPECT_EQ(fixture.context->lookups, 0) << "the worker's model never asks another context";

  fixture.chromatogram->deltaTime = 0.25;
  // A peak of height 0 extends one step to each side, so its length is twice the time step in use:
  // 2 * 0.25 = 0.5 here. After the chromatogram is removed the same call gives 2/120.
  EXPECT_DOUBLE_EQ(fixture.model.peakExtensionForParameters(peak(10, 0.1, 0, 0)).length, 0.5);
  fixture.context->chromatograms.clear();  // deleted: the fallbacks apply
  EXPECT_NEAR(fixture.model.peakExtensionForParameters(peak(10, 0.1, 0, 0)).length, 2 * step120, 1e-12);
  EXPECT_EQ(fixture.model.chromatogram(), nullptr);
}

TEST(ChromatogramPeakModel, WorkObjectsForFits) {
  // A count of 0 is reported as an error value with a domain, a code and a fixed text, so callers
  // must test the result before using the work objects.
  Expected<MarquardtFit> none =
      ChromatogramPeakModel::allocateWorkObjectsForFittingFunctionWithNumberOfFunctionCoefficients(0);
  ASSERT_FALSE(none.has_value());
  EXPECT_TRUE(none.error().is("Tessivane_Error", 92));
  EXPECT_EQ(none.error().message(),
            "Error in allocating objects for fitting functions. The number of function coefficients must be greater "
            "than 0.");
  Expected<MarquardtFit> three =
      ChromatogramPeakModel::allocateWorkObjectsForFittingFunctionWithNumberOfFunctionCoefficients(3);
  ASSERT_TRUE(three.has_value());
  EXPECT_EQ(three->fitCoefficients.size(), 3u);
  EXPECT_EQ(three->dimension(), 3);
  // Without a count the work objects are sized for four coefficients.
  Expected<MarquardtFit> four = ChromatogramPeakModel::allocateWorkObjectsForFittingFunction();
  ASSERT_TRUE(four.has_value());
  EXPECT_EQ(four->dimension(), 4);
}

}  // namespace
}  // namespace tessivane
