// A stored run as the chromatographic peak model reads it: its spectra by time and its extracted
// ion chromatograms, answered through the run.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/peaks/PeakModelSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ReusedRunTraces.h"
#include "stored/runs/StoredPeakModelChromatogram.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

// Reads saved runs through the StoredPeakModelChromatogram adapter and compares the answers with
// the built spectra and with the free function that reads a run directly. The first test covers
// one full run and a run without spectra; the second reads two nearly equal runs while a
// ReusedRunTraces object is alive.
class StoredPeakModelChromatogramTest : public testing::SyntheticRunStoreTest {};

TEST_F(StoredPeakModelChromatogramTest, AnswersSpectraAndChromatogramsThroughTheRun) {
  // 201 spectra over 0 - 10 min; one ion at m/z 400.1 eluting at 5.0 with sigma 0.2 (half-height
  // width 0.47).
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(201, 0.0, 0.05);
  spec.grid = {400.0, 0.01, 40};
  spec.ions = {{.mz = 400.1, .apexTime = 5.0, .timeSigma = 0.2}};
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_NE(built.run, nullptr);
  const StoredPeakModelChromatogram chromatogram(*built.run);

  // Position 99 starts at 4.95 and position 100 at 5.0; 4.98 is answered with the spectrum at 100.
  const std::shared_ptr<PeakModelSpectrum> spectrum = chromatogram.spectrumAtTimePoint(4.98);
  ASSERT_NE(spectrum, nullptr);
  const Spectrum& stored = *built.spectra[100];
  EXPECT_EQ(spectrum->startX(), stored.startX());
  EXPECT_EQ(spectrum->endX(), stored.endX());
  const std::vector<XYPoint> extrema = spectrum->yExtremaBetweenXAndX(400.0, 400.4);
  ASSERT_EQ(extrema.size(), 2u);
  EXPECT_NEAR(extrema[1].x, 400.1, 1e-9) << "the most intense point is the ion's";

  // The adapter is given the times in falling order, 6.0 then 4.0, and must answer as the direct
  // call does with them in rising order.
  EXPECT_EQ(chromatogram.chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(400.08, 400.12, 6.0, 4.0, 2),
            chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*built.run, 400.08, 400.12, 4.0, 6.0, 2));
  // From 4.0 to 6.0 there are 41 spectra at steps of 0.05; taking every second one leaves 21.
  EXPECT_EQ(chromatogram.chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(400.08, 400.12, 4.0, 6.0, 2)
                .size(),
            21u);

  const std::shared_ptr<ChromatogramPeakModel> model = built.run->chromatographicPeakModel();
  ASSERT_NE(model, nullptr);
  const std::optional<double> width = model->measureChromatographicPeakWidthInAt(chromatogram, 5.0);
  ASSERT_TRUE(width.has_value()) << "the peak model measures the run's own peak";
  // 2.3548 is the ratio of a Gaussian's full width at half height to its sigma, so the target is
  // about 0.471 and 0.371 to 0.571 passes.
  EXPECT_NEAR(*width, 2.3548 * 0.2, 0.1);

  EXPECT_EQ(StoredPeakModelChromatogram(*newRun()).spectrumAtTimePoint(1.0), nullptr) << "a run without spectra";

  auto* fragment = context().insertNewObject<FragmentSpectrum>(FragmentSpectrum::entityName).value();
  fragment->setChromatogramNative(built.run);
  // A start of 20.0 lies after the run's last spectrum at 10.0: if the fragment were counted, the
  // list would hold 202 entries and end at 20.0.
  fragment->setStartX2(20.0);
  fragment->setYSum(1.0);
  const std::vector<SpectrumTimeAndIntensitySum> sums = chromatogram.nativeSpectrumTimesAndIntensitySums();
  ASSERT_EQ(sums.size(), 201u) << "the run's own spectra, without fragment spectra";
  EXPECT_EQ(sums.front().startX2, 0.0);
  EXPECT_EQ(sums.back().startX2, 10.0);
}

TEST_F(StoredPeakModelChromatogramTest, TracesKeptForAStretchAreEachRunsOwn) {
  // Two runs alike but for the ion's height: the same window of each reads its own points, also
  // when the other's trace of that window is kept.
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(41, 0.0, 0.05);
  spec.grid = {400.0, 0.01, 40};
  spec.ions = {{.mz = 400.1, .apexTime = 1.0, .timeSigma = 0.2, .height = 1000.0}};
  const testing::SyntheticRun first = savedRun(spec);
  spec.ions.front().height = 3000.0;
  const testing::SyntheticRun second = savedRun(spec);
  ASSERT_NE(first.run, nullptr);
  ASSERT_NE(second.run, nullptr);
  const auto trace = [](Chromatogram& run) {
    return chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(run, 400.08, 400.12, 0.0, 2.0, 1);
  };
  const std::vector<XYPoint> firstTrace = trace(*first.run);
  const std::vector<XYPoint> secondTrace = trace(*second.run);
  // The traces must differ, or a mix-up of the runs below would go unnoticed. Both are read before
  // the ReusedRunTraces object exists.
  ASSERT_NE(firstTrace, secondTrace);

  const ReusedRunTraces reused;
  // The first pass reads the second run's window right after the first run's, and the second pass
  // asks for both again, so a kept trace found by its window alone would give the wrong run's
  // points.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(StoredPeakModelChromatogram(*first.run).chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
                  400.08, 400.12, 0.0, 2.0, 1),
              firstTrace)
        << "pass " << pass;
    EXPECT_EQ(StoredPeakModelChromatogram(*second.run).chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
                  400.08, 400.12, 0.0, 2.0, 1),
              secondTrace)
        << "pass " << pass;
  }
  // Only the end time differs from the window read before, 1.0 instead of 2.0, so it must count in
  // telling kept traces apart.
  EXPECT_NE(StoredPeakModelChromatogram(*first.run).chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
                400.08, 400.12, 0.0, 1.0, 1),
            firstTrace)
      << "another window of the run is read, not the kept one";
}

}  // namespace
}  // namespace tessivane
