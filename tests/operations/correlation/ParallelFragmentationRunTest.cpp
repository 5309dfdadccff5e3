// The synthetic parallel-fragmentation runs that the correlation's tests stand on: the run in a
// store (windows, spectra, links, models), its determinism, the checks of its spec, and the marker
// fragments made for it.
#include "support/stored/ParallelFragmentationRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/MarkerFragmentGroup.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane {
namespace {

using testing::ElutingPrecursor;
using testing::IsolationWindow;
using testing::ParallelFragmentationRunSpec;
using testing::ParallelFragmentationSpectrum;

// The largest intensity within 0.02 of mz, or 0 when no point lies there.
double intensityNear(const ParallelFragmentationSpectrum& spectrum, double mz) {
  // Points are scanned one by one, so their order doesn't matter. The highest counts, not the
  // closest, and baseline or noise near mz counts too; callers therefore compare against baseline
  // plus noise rather than 0.
  double largest = 0;
  for (std::size_t i = 0; i < spectrum.mz.size(); ++i)
    if (std::abs(spectrum.mz[i] - mz) <= 0.02) largest = std::max(largest, spectrum.intensity[i]);
  return largest;
}

// Compares a spectrum read back from the store with the same spectrum made again. The made
// spectrum needs at least one point, because its largest intensity sets the tolerance.
void expectStoredPoints(const Spectrum& stored, const ParallelFragmentationSpectrum& made) {
  const std::vector<XYPoint>& points = stored.dataArray();
  // The size check guards the indexing below, where both vectors are read with the same i. ASSERT
  // leaves only this helper, so the calling test goes on.
  ASSERT_EQ(points.size(), made.mz.size()) << made.time;
  // The data points files keep intensities to a precision relative to the spectrum's largest.
  const double precision = 1e-4 * *std::max_element(made.intensity.begin(), made.intensity.end());
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The tolerance leaves room for single precision: between 256 and 512 neighbouring floats lie
    // about 3e-5 apart, between 512 and 1024 about 6e-5.
    EXPECT_NEAR(points[i].x, made.mz[i], 1e-4) << i;
    EXPECT_NEAR(points[i].y, made.intensity[i], precision) << i;
  }
  // A stored spectrum without a time becomes -1 and so fails against any real time. Both sides are
  // narrowed to float because a time kept in single precision would not equal the double it came
  // from.
  EXPECT_FLOAT_EQ(static_cast<float>(stored.startX2().value_or(-1)), static_cast<float>(made.time));
}

// Walks through all cycles of the first window, compares the fragment's height with the elution
// model and remembers the cycle of the highest value, while the two other windows must show
// background alone.
TEST(ParallelFragmentationSpectra, AFragmentShowsOnlyInTheWindowOfItsPrecursorFollowingItsElution) {
  const ParallelFragmentationRunSpec spec = ParallelFragmentationRunSpec::tiny();
  const ElutingPrecursor& first = spec.precursors[0];
  const double fragmentMz = first.fragments[2].mz;  // no other ion has it
  // The window numbers 0, 1 and 2 used below are fixed, so the test stops here if the precursor
  // lies anywhere but in the first window alone.
  ASSERT_EQ(testing::windowsHolding(spec, first.mz), (std::vector<std::size_t>{0}));
  std::size_t apexCycle = 0;
  double apexIntensity = 0;
  for (std::size_t cycle = 0; cycle < testing::numberOfCycles(spec); ++cycle) {
    const ParallelFragmentationSpectrum inWindow = testing::fragmentSpectrum(spec, cycle, 0);
    const double measured = intensityNear(inWindow, fragmentMz);
    if (measured > apexIntensity) {
      apexIntensity = measured;
      apexCycle = cycle;
    }
    // The model is evaluated at the time of this fragment spectrum, which depends on both cycle
    // and window, and not at a time common to the whole cycle.
    const double expected = testing::elutionIntensity(first, inWindow.time) * first.fragments[2].relativeIntensity;
    // On the flanks of the elution the largest point near the m/z may be noise, so the height is
    // compared only where the signal stands well above it. The tolerance has a part that grows
    // with the signal and a constant part.
    if (expected > 10 * spec.noiseHeight) {
      EXPECT_NEAR(measured, expected + spec.baseline, expected * spec.relativeNoise + spec.noiseHeight) << cycle;
    }
    EXPECT_LT(intensityNear(testing::fragmentSpectrum(spec, cycle, 1), fragmentMz), spec.baseline + spec.noiseHeight);
    EXPECT_LT(intensityNear(testing::fragmentSpectrum(spec, cycle, 2), fragmentMz), spec.baseline + spec.noiseHeight);
  }
  // Each window is measured once per cycle, so the highest sample can miss the true apex, and
  // noise can favour a neighbouring sample. One cycle of difference is therefore accepted.
  EXPECT_NEAR(testing::fragmentSpectrumTime(spec, apexCycle, 0), first.apexTime, spec.cycleMinutes);

  // The fragment m/z that the late interferer shares shows in the third window, later.
  const double shared = first.fragments[1].mz;
  // The division is cut off, not rounded, which picks the last cycle beginning at or before the
  // interferer's apex.
  const std::size_t lateApex = static_cast<std::size_t>(spec.interferers[1].apexTime / spec.cycleMinutes);
  EXPECT_GT(intensityNear(testing::fragmentSpectrum(spec, lateApex, 2), shared), 1000.0);
  // The precursor's isotopes in the MS1 spectra.
  const std::size_t apex = static_cast<std::size_t>(std::lround(first.apexTime / spec.cycleMinutes));
  const ParallelFragmentationSpectrum ms1 = testing::ms1Spectrum(spec, apex);
  EXPECT_GT(intensityNear(ms1, first.mz), 0.5 * first.height);
  // Isotope peaks of an ion lie the isotope spacing divided by its charge apart, so half the
  // spacing looks for the second isotope of a doubly charged ion.
  EXPECT_GT(intensityNear(ms1, first.mz + testing::isotopeSpacing / 2), 0.3 * first.height);
  EXPECT_TRUE(std::is_sorted(ms1.mz.begin(), ms1.mz.end()));
}

// Each spectrum must depend on the spec, the cycle and the window alone. A random generator that
// ran on from call to call would fail here, since the spectra are made late cycle first and then
// again in the other order.
TEST(ParallelFragmentationSpectra, TheSameSeedGivesTheSameRunInAnyOrder) {
  const ParallelFragmentationRunSpec spec = ParallelFragmentationRunSpec::tiny();
  const ParallelFragmentationSpectrum late = testing::fragmentSpectrum(spec, 40, 1);
  const ParallelFragmentationSpectrum early = testing::ms1Spectrum(spec, 3);
  EXPECT_EQ(testing::ms1Spectrum(spec, 3).intensity, early.intensity);
  EXPECT_EQ(testing::fragmentSpectrum(spec, 40, 1).intensity, late.intensity);
  EXPECT_EQ(testing::fragmentSpectrum(spec, 40, 1).mz, late.mz);
  // Only the seed differs in this copy, so a difference in the intensities shows that the seed
  // reaches the noise.
  ParallelFragmentationRunSpec reseeded = spec;
  reseeded.seed = spec.seed + 1;
  EXPECT_NE(testing::fragmentSpectrum(reseeded, 40, 1).intensity, late.intensity);
  EXPECT_EQ(ParallelFragmentationRunSpec::bench(20).precursors[7].fragments[3].mz,
            ParallelFragmentationRunSpec::bench(20).precursors[7].fragments[3].mz);

  const ParallelFragmentationRunSpec bench = ParallelFragmentationRunSpec::bench(20);
  // With one fragment spectrum per window and cycle, this spec stands for 1800 * 32 = 57600 of
  // them, so it is only checked here and not built.
  EXPECT_EQ(testing::numberOfCycles(bench), 1800u);
  EXPECT_EQ(bench.windows.size(), 32u);
  EXPECT_TRUE(testing::checkParallelFragmentationRunSpec(bench).has_value());
}

TEST(ParallelFragmentationSpectra, ASpecWithoutWindowsOrWithAnIonOutsideThemIsRefused) {
  ParallelFragmentationRunSpec spec = ParallelFragmentationRunSpec::tiny();
  spec.windows.clear();
  EXPECT_FALSE(testing::checkParallelFragmentationRunSpec(spec).has_value());
  spec = ParallelFragmentationRunSpec::tiny();
  spec.interferers[0].mz = 480.0;
  Expected<void> outside = testing::checkParallelFragmentationRunSpec(spec);
  // The error may be read only when there is no value, hence ASSERT before the message is looked
  // at. The message must name the kind of ion, its index and its m/z.
  ASSERT_FALSE(outside.has_value());
  EXPECT_NE(outside.error().message().find("interferer 0 at m/z 480"), std::string::npos) << outside.error().message();

  // Overlapping windows: the precursor in both shows its fragments in both.
  spec = ParallelFragmentationRunSpec::tiny();
  // The first two windows share 410 to 426, and the first precursor lies in that stretch. The
  // third begins where the second ends and must stay at background level.
  spec.windows = {IsolationWindow{400, 426}, IsolationWindow{410, 436}, IsolationWindow{436, 475}};
  ASSERT_EQ(testing::windowsHolding(spec, spec.precursors[0].mz), (std::vector<std::size_t>{0, 1}));
  const std::size_t apex = static_cast<std::size_t>(std::lround(spec.precursors[0].apexTime / spec.cycleMinutes));
  const double fragmentMz = spec.precursors[0].fragments[2].mz;
  EXPECT_GT(intensityNear(testing::fragmentSpectrum(spec, apex, 0), fragmentMz), 1000.0);
  EXPECT_GT(intensityNear(testing::fragmentSpectrum(spec, apex, 1), fragmentMz), 1000.0);
  EXPECT_LT(intensityNear(testing::fragmentSpectrum(spec, apex, 2), fragmentMz), spec.baseline + spec.noiseHeight);
}

class ParallelFragmentationRunTest : public testing::RunStoreTest {};

TEST_F(ParallelFragmentationRunTest, TheStoredRunHoldsOneSelectionPerWindowWithItsSpectraInTimeOrder) {
  const ParallelFragmentationRunSpec spec = ParallelFragmentationRunSpec::tiny();
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  Chromatogram& run = *built->run;
  EXPECT_EQ(run.parallelFragmentation(), true);
  EXPECT_EQ(built->spectra.size(), 60u);
  // Three windows over 60 cycles give 3 * 60 = 180 fragment spectra, next to the 60 MS1 spectra.
  EXPECT_EQ(run.numberOfFragmentSpectra(), 180);
  ASSERT_EQ(run.precursorSelections().size(), 3u);
  for (std::size_t w = 0; w < 3; ++w) {
    SCOPED_TRACE(w);
    PrecursorSelection& window = *built->windows[w];
    EXPECT_EQ(window.mz(), spec.windows[w].centre());
    // The offsets are distances from the centre, so 12.5 on both sides describes a window 25 wide.
    EXPECT_EQ(window.selectionLowerOffset(), 12.5);
    EXPECT_EQ(window.selectionUpperOffset(), 12.5);
    EXPECT_EQ(window.fragmentSpectra().size(), 60u);
    const std::vector<FragmentSpectrum*>& spectra = built->fragmentSpectra[w];
    ASSERT_EQ(spectra.size(), 60u);
    // Equal times would pass this check. A missing time counts as 0, so it is noticed when it
    // follows a spectrum with a later time.
    EXPECT_TRUE(std::is_sorted(spectra.begin(), spectra.end(), [](FragmentSpectrum* a, FragmentSpectrum* b) {
      return a->startX2().value_or(0) < b->startX2().value_or(0);
    }));
    // Asking with a spectrum's own time must return that very object, as pointers are compared.
    EXPECT_EQ(window.fragmentSpectrumAtTimePoint(spectra[10]->startX2().value_or(0)), spectra[10]);
  }
  EXPECT_EQ(built->spectra[0]->nextSpectrum(), built->spectra[1]);
  EXPECT_EQ(built->spectra[1]->formerSpectrum(), built->spectra[0]);

  // The points read back from the store are those of the spectra made again, in single precision.
  const std::size_t apex = static_cast<std::size_t>(std::lround(spec.precursors[0].apexTime / spec.cycleMinutes));
  expectStoredPoints(*built->spectra[apex], testing::ms1Spectrum(spec, apex));
  // The built run is indexed by window and then cycle, whereas fragmentSpectrum takes the cycle
  // first and the window second. Swapping them would compare different spectra.
  expectStoredPoints(*built->fragmentSpectra[0][apex], testing::fragmentSpectrum(spec, apex, 0));
  expectStoredPoints(*built->fragmentSpectra[2][5], testing::fragmentSpectrum(spec, 5, 2));

  ASSERT_NE(run.spectrumModel(), nullptr);
  ASSERT_NE(run.fragmentSpectrumModel(), nullptr);
  EXPECT_FALSE(run.spectrumModel()->chromatographicPeakWidthParameters().xValues.empty());
  std::shared_ptr<ChromatogramPeakModel> peaks = run.chromatographicPeakModel();
  ASSERT_NE(peaks, nullptr);
  // A Gauss curve's full width at half height is 2.3548 times its standard deviation, so 0.09
  // minutes gives a width of about 0.212 minutes.
  EXPECT_NEAR(peaks->peakWidthEstimationAtTime(1.0), 2.3548 * 0.09, 0.01);
}

TEST_F(ParallelFragmentationRunTest, ARunWithoutModelsHasNone) {
  ParallelFragmentationRunSpec spec = ParallelFragmentationRunSpec::tiny();
  spec.spectrumModels = false;
  // A run of five cycle lengths yields the five MS1 spectra expected below.
  spec.runMinutes = 5 * spec.cycleMinutes;
  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  EXPECT_EQ(built->run->spectrumModel(), nullptr);
  EXPECT_EQ(built->run->fragmentSpectrumModel(), nullptr);
  EXPECT_EQ(built->spectra.size(), 5u);

  // Building must itself refuse a spec without windows, so a caller that skips the separate check
  // still gets an error.
  spec.windows.clear();
  EXPECT_FALSE(testing::buildParallelFragmentationRun(context(), library(), spec).has_value());
}

TEST_F(ParallelFragmentationRunTest, TheMarkerGroupHoldsTheChosenFragmentsAndDecoysAwayFromEveryFragment) {
  const ParallelFragmentationRunSpec spec = ParallelFragmentationRunSpec::tiny();
  Expected<MarkerFragmentGroup*> group = testing::makeParallelFragmentationMarkers(context(), spec, {0, 1}, 4);
  ASSERT_TRUE(group.has_value()) << group.error().description();
  const MarkerFragmentSet& fragments = (*group)->fragmentList();
  // The four decoys leave six markers for the fragments of the two chosen precursors.
  ASSERT_EQ(fragments.size(), 10u);
  // A multiset keeps duplicates, so the count of 1 below also proves that no fragment was added
  // twice; a set would hide that.
  std::multiset<double> mzs;
  for (const auto& fragment : fragments) mzs.insert(fragment->mzValue());
  for (std::size_t p : {0, 1})
    for (const testing::SyntheticFragment& fragment : spec.precursors[p].fragments) EXPECT_EQ(mzs.count(fragment.mz), 1u);
  std::size_t decoys = 0;
  for (double mz : mzs) {
    // Fragments are recognised by exact equality, which holds only while their m/z is taken over
    // from the spec unchanged. Interferers are included, so a decoy may not come near one of their
    // fragments either. Markers that are real fragments pass through the same distance check, so
    // the spec's fragments must be equal or at least 0.5 apart.
    bool isFragment = false;
    for (const auto* ions : {&spec.precursors, &spec.interferers})
      for (const ElutingPrecursor& ion : *ions)
        for (const testing::SyntheticFragment& fragment : ion.fragments) {
          if (fragment.mz == mz) isFragment = true;
          else EXPECT_GE(std::abs(fragment.mz - mz), 0.5);
        }
    decoys += isFragment ? 0 : 1;
  }
  EXPECT_EQ(decoys, 4u);
  // A second call with the same arguments must give the same ids, so they can't be drawn at random
  // for each call.
  Expected<MarkerFragmentGroup*> again = testing::makeParallelFragmentationMarkers(context(), spec, {0, 1}, 4);
  ASSERT_TRUE(again.has_value());
  std::set<Uuid> ids;
  for (const auto& fragment : fragments) ids.insert(fragment->id());
  for (const auto& fragment : (*again)->fragmentList()) EXPECT_EQ(ids.count(fragment->id()), 1u);
  EXPECT_FALSE(testing::makeParallelFragmentationMarkers(context(), spec, {2}, 0).has_value());
}

}  // namespace
}  // namespace tessivane
