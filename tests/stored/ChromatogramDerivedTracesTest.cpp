// Traces and placeholders derived from a run: the flat null chromatogram over the run's time,
// the flat null spectra over its m/z range, and the recount of its members.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/RunsTestSupport.h"
#include "stored/Spectrum.h"

namespace tessivane {
namespace {

// Fixture for runs whose spectra matter only by where their m/z range ends and by their number.
class ChromatogramDerivedTracesTest : public testing::RunStoreTest {
protected:
  // Sets the end before joining the spectrum to the run, so the run never holds one of these
  // without its end.
  Spectrum* addSpectrum(Chromatogram* run, double endX) {
    auto* spectrum = *context().insertNewObject<Spectrum>("Spectrum");
    spectrum->setEndX(endX);
    spectrum->setChromatogramNative(run);
    return spectrum;
  }
};

TEST_F(ChromatogramDerivedTracesTest, NullChromatogramSpansTheRun) {
  Chromatogram* run = newRun();
  run->setDuration(20.0);
  // The inner points lie 0.1% of the duration inside each end: for 20 minutes at 0.02 and 19.98.
  // The trace is zero between them and barely above zero at the two ends.
  EXPECT_EQ(run->nullChromatogramData(),
            (std::vector<XYPoint>{{0.0, 1e-10}, {0.001 * 20.0, 0.0}, {0.999 * 20.0, 0.0}, {20.0, 1e-10}}));
  run->setDuration(0.0);
  // Without the substitute length of 1, all four points would fall on time 0.
  EXPECT_EQ(run->nullChromatogramData().back(), (XYPoint{1.0, 1e-10})) << "a run of duration 0 spans 0 to 1";
  const Chromatogram::NullChromatogramDataPoints points = run->nullChromatogramDataPoints();
  EXPECT_EQ(points.xValues, (std::vector<double>{0.0, 0.001, 0.999, 1.0}));
  EXPECT_EQ(points.yValues, (std::vector<double>{1e-10, 0.0, 0.0, 1e-10}));
  // The maximum is given as 0 although the end points are at 1e-10, so it is not the largest of
  // yValues.
  EXPECT_EQ(points.yMax, 0.0);
}

TEST_F(ChromatogramDerivedTracesTest, NullSpectrumRunsFromGridZeroToTheSpectraEnd) {
  Chromatogram* run = newRun();
  // The inner points lie 1% of the range after its start and 0.1% before its end, here at 1 and
  // 99.9.
  EXPECT_EQ(run->nullSpectrumDataPoints(),
            (std::vector<XYPoint>{{0.0, 1.0}, {1.0, 0.001}, {99.9, 0.001}, {100.0, 1.0}}))
      << "no model, no spectra: 0 to 100";
  auto model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  // The first coefficient is the m/z at grid position 0, which makes 100 the start of the null
  // spectrum.
  model->setXAxisModelCoefficients({100.0, 0.01});
  run->setSpectrumModel(model);
  // All three end at 1100, so the range is 1000 wide and the inner points come to 100 + 10 = 110
  // and 1100 - 1 = 1099.
  for (int i = 0; i < 3; ++i) addSpectrum(run, 1100.0);
  const std::vector<XYPoint> points = run->nullSpectrumDataPoints();
  ASSERT_EQ(points.size(), 4u);
  EXPECT_DOUBLE_EQ(points[0].x, 100.0);
  EXPECT_DOUBLE_EQ(points[1].x, 110.0);
  EXPECT_DOUBLE_EQ(points[2].x, 1099.0);
  EXPECT_DOUBLE_EQ(points[3].x, 1100.0);
  EXPECT_EQ(run->nullFragmentSpectrumDataPoints().back().x, 1100.0) << "too few fragment spectra: the MS1 ones";
}

TEST_F(ChromatogramDerivedTracesTest, SpectraEndingBelowOneEndAtOneHundred) {
  Chromatogram* run = newRun();
  // An end of 0.5 is not taken as a range; the end of 100 used for a run without spectra stands in
  // for it.
  addSpectrum(run, 0.5);
  EXPECT_EQ(run->nullSpectrumDataPoints().back().x, 100.0);
}

TEST_F(ChromatogramDerivedTracesTest, RefreshMembersCount) {
  Chromatogram* run = newRun();
  addSpectrum(run, 500.0);
  addSpectrum(run, 500.0);
  // The fragment spectrum has to raise its own count only: the run has three members, yet
  // numberOfSpectra is 2.
  newFragmentSpectrum(run, 1.0, {});
  run->refreshMembersCount();
  EXPECT_EQ(run->numberOfSpectra(), 2);
  EXPECT_EQ(run->numberOfFragmentSpectra(), 1);
}

}  // namespace
}  // namespace tessivane
