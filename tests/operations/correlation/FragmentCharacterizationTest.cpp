// The characterisation of one marker fragment in one fragmentation window: the noise filter of
// its resampled chromatogram (windows of 15 time units, mirrored padding, the threshold), and the
// characterisation of fragments of a generated run, with its errors and its empty results.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/Binning.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "support/stored/RunStoreTest.h"
#include "operations/correlation/FragmentCharacteristics.h"
#include "operations/markers/MarkerExtractionRules.h"

namespace tessivane {
namespace {

// Points on a grid from 0. Each x is computed as i times step and not by adding up, so rounding
// errors do not grow along the series.
std::vector<XYPoint> equidistant(const std::vector<double>& intensities, double step) {
  std::vector<XYPoint> points;
  for (std::size_t i = 0; i < intensities.size(); ++i) points.push_back({static_cast<double>(i) * step, intensities[i]});
  return points;
}

// The filter worked out without transforms: removing the constant and the highest-frequency term
// of a window padded to N values takes the mean of the padded values and (-1)^j times their
// alternating mean off value j.
std::vector<double> expectedFilteredIntensities(const std::vector<double>& y, std::size_t width) {
  // Starts at 0 and receives positive differences only, so negative results of the filter end as
  // 0.
  std::vector<double> filtered(y.size(), 0.0);
  for (std::size_t start = 0; start < y.size(); start += width) {
    const std::size_t end = std::min(start + width, y.size());
    std::vector<double> padded(y.begin() + static_cast<std::ptrdiff_t>(start), y.begin() + static_cast<std::ptrdiff_t>(end));
    const std::size_t length = padded.size();
    // The next power of two: 150 points give 256, 100 give 128. A single point is raised to 2,
    // since with N = 1 there would be no separate highest-frequency term.
    const std::size_t n = length == 1 ? 2 : std::bit_ceil(length);
    // Mirrors the end, the last value being repeated first: 100 values are followed by numbers 99
    // down to 72. N is below twice the length, or exactly twice for a single point, so the index
    // never falls below 0.
    for (std::size_t k = 0; length + k < n; ++k) padded.push_back(padded[length - 1 - k]);
    double mean = 0, alternating = 0;
    for (std::size_t j = 0; j < n; ++j) {
      mean += padded[j] / static_cast<double>(n);
      alternating += (j % 2 == 0 ? padded[j] : -padded[j]) / static_cast<double>(n);
    }
    for (std::size_t j = 0; j < length; ++j) {
      // A window of one point a is padded to a, a: the mean is a and the alternating mean 0, so
      // the result is 0. The padded values count in both means, but results are kept for the first
      // length positions only.
      const double value = padded[j] - mean - (j % 2 == 0 ? alternating : -alternating);
      if (value > 0) filtered[start + j] = value;
    }
  }
  // The threshold is taken once over the whole series after the windows are done, so a weak window
  // is measured against the strongest peak of the run and not against its own.
  const TenPercentThreshold threshold = tenPercentHighestThresholdValue(filtered);
  // The lower of the two limits applies. If fewer than a tenth of the values are left above 0, the
  // first limit can be 0, and then nothing positive is removed.
  const double limit = std::min(threshold.tenPercentThreshold, threshold.maximum / 500.0);
  for (double& value : filtered)
    if (value <= limit) value = 0;
  return filtered;
}

// Width is counted in points and must match 15 time units at the given step: 15 / 0.1 = 150. For a
// series shorter than that, its own length serves as well, as both give one window.
void expectFilteredAsWorkedOut(const std::vector<double>& y, double step, std::size_t width) {
  const std::vector<XYPoint> input = equidistant(y, step);
  const std::vector<XYPoint> output =
      pointsOfPointDataBytes(FragmentCharacteristics::noiseFilteredChromatogram(pointDataBytes(input)));
  const std::vector<double> expected = expectedFilteredIntensities(y, width);
  ASSERT_EQ(output.size(), input.size());
  // Scaled with the largest input value, because rounding errors of a transform grow with the size
  // of its input. It needs a series that is not empty and has a positive maximum.
  const double tolerance = 1e-9 * *std::max_element(y.begin(), y.end());
  for (std::size_t i = 0; i < output.size(); ++i) {
    // The filter may change intensities only; the times must come back bit for bit.
    EXPECT_EQ(output[i].x, input[i].x) << i;
    EXPECT_NEAR(output[i].y, expected[i], tolerance) << i;
  }
}

TEST(FragmentNoiseFilter, WorksInWindowsOfFifteenTimeUnitsPaddedToPowersOfTwo) {
  // Step 0.1, 1,000 points: six windows of 150 (transforms of 256) and one of 100 (of 128).
  std::vector<double> y(1000);
  // A rising baseline, a sine and a narrow peak at point 420, which lies in the third window,
  // points 300 to 449. The other windows hold no peak, so their remains are tested against the
  // common threshold.
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double d = static_cast<double>(i) - 420.0;
    y[i] = 200.0 + 0.1 * static_cast<double>(i) + 40.0 * std::sin(0.7 * static_cast<double>(i)) +
           5000.0 * std::exp(-d * d / 50.0);
  }
  expectFilteredAsWorkedOut(y, 0.1, 150);
  // 100 points make one window, padded with its last 28 values in reverse order.
  std::vector<double> shorter(100);
  // The step after point 80 falls inside the stretch that is mirrored, points 72 to 99, so a
  // padding with the wrong values or in the wrong order changes both means.
  for (std::size_t i = 0; i < shorter.size(); ++i)
    shorter[i] = 50.0 + 30.0 * std::cos(0.3 * static_cast<double>(i)) + (i > 80 ? 400.0 : 0.0);
  expectFilteredAsWorkedOut(shorter, 0.1, 100);
}

TEST(FragmentNoiseFilter, ThresholdsAndEdgeCases) {
  // One spike in 100 points: padded to 128 it loses 2 x 1000/128; the other values fall to 0 or
  // below, so the top-tenth threshold is 0 and the spike passes.
  std::vector<double> spike(100, 0.0);
  // Point 50 is outside the mirrored stretch, so the spike counts once in each mean: 1000 / 128 =
  // 7.8125. At its even position it loses both, 1000 - 15.625 = 984.375; even neighbours fall to
  // -15.625 and odd ones to 0.
  spike[50] = 1000.0;
  std::vector<XYPoint> output =
      pointsOfPointDataBytes(FragmentCharacteristics::noiseFilteredChromatogram(pointDataBytes(equidistant(spike, 0.1))));
  ASSERT_EQ(output.size(), 100u);
  for (std::size_t i = 0; i < output.size(); ++i) EXPECT_NEAR(output[i].y, i == 50 ? 984.375 : 0.0, 1e-9) << i;

  // At a step of 0.25 a window has 60 points, so these are five full windows. With a maximum of 0
  // both limits are 0, and the output must equal the input exactly.
  const std::vector<XYPoint> zeros = equidistant(std::vector<double>(300, 0.0), 0.25);
  EXPECT_EQ(pointsOfPointDataBytes(FragmentCharacteristics::noiseFilteredChromatogram(pointDataBytes(zeros))), zeros);

  const Data one = pointDataBytes(std::vector<XYPoint>{{3.0, 17.0}});
  // A chromatogram of one point comes back unchanged. The formula above would turn it into 0, so
  // this case is not sent through expectedFilteredIntensities.
  EXPECT_EQ(FragmentCharacteristics::noiseFilteredChromatogram(one), one);
  EXPECT_TRUE(FragmentCharacteristics::noiseFilteredChromatogram(Data{}).empty());
}

// Shares one generated run with its windows and spectra, and a group holding the fragments of two
// precursors without decoys. Each test makes its own records, so results do not carry over between
// them.
class FragmentCharacterizationTest : public testing::RunStoreTest {
protected:
  void SetUp() override {
    // Must come first: the steps below use the context and the library of the base fixture.
    RunStoreTest::SetUp();
    spec = testing::ParallelFragmentationRunSpec::tiny();
    Expected<testing::ParallelFragmentationRun> made = testing::buildParallelFragmentationRun(context(), library(), spec);
    // A fatal failure here ends SetUp, and the test body is then not run, so tests need not check
    // built or group again.
    ASSERT_TRUE(made.has_value()) << made.error().description();
    built = *made;
    Expected<MarkerFragmentGroup*> markers = testing::makeParallelFragmentationMarkers(context(), spec, {0, 1}, 0);
    ASSERT_TRUE(markers.has_value()) << markers.error().description();
    group = *markers;
    // An additional fragment at m/z 100, where the run has no signal. The pointer is kept so that
    // a test can name it by id without a search.
    offGrid = std::make_shared<MarkerFragment>(100.0, &context(), Uuid::random(), group->objectID());
    group->addMarkerFragment(offGrid);
    // Saved after the group is complete, so the additional fragment is in the store too.
    save();
    duration = built.run->duration().value_or(0.0);
  }

  // Finds a marker by m/z within 1e-9 and takes the first match. If there is none, the test is
  // marked as failed but goes on with a random id, which no fragment of the group has.
  Uuid fragmentAt(double mz) const {
    for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList())
      if (std::abs(fragment->mzValue() - mz) < 1e-9) return fragment->id();
    ADD_FAILURE() << "no fragment at " << mz;
    return Uuid::random();
  }

  FragmentCharacteristics characteristicsOf(const Uuid& fragmentID, std::size_t window) const {
    return FragmentCharacteristics(group->objectID(), fragmentID, built.windows[window]->objectID());
  }

  Expected<void> characterise(FragmentCharacteristics& record, ManagedObjectContext* in) const {
    // The model pointer comes from a temporary shared pointer, which lives until the call has
    // returned; the record must not be expected to use it later.
    return record.characterise(in, *built.run, built.run->fragmentSpectrumModel().get(), 0.0, duration, deltaX);
  }
  Expected<void> characterise(FragmentCharacteristics& record) { return characterise(record, &context()); }

  // The state of a record that has been constructed and not filled. It is checked after an empty
  // result as well as after an error, so neither may leave half of the fields set.
  static void expectUncharacterised(const FragmentCharacteristics& record) {
    EXPECT_TRUE(record.noiseFilteredFragChromData.empty());
    EXPECT_FALSE(record.fragChromNoiseLevel.has_value());
    EXPECT_FALSE(record.fragmentSpectrumIDWithMaxIntensity.has_value());
  }

  testing::ParallelFragmentationRunSpec spec;
  testing::ParallelFragmentationRun built;
  MarkerFragmentGroup* group = nullptr;
  std::shared_ptr<MarkerFragment> offGrid;
  double duration = 0;
  double deltaX = 0.02;
};

TEST_F(FragmentCharacterizationTest, AFragmentBecomesAFilteredChromatogramOnTheAxis) {
  ASSERT_GT(duration, 1.5);
  const testing::ElutingPrecursor& first = spec.precursors[0];
  FragmentCharacteristics record = characteristicsOf(fragmentAt(first.fragments[2].mz), 0);
  Expected<void> done = characterise(record);
  ASSERT_TRUE(done.has_value()) << done.error().description();

  // The grid has its first point at 0 and stops before the end of the run, hence the rounded-up
  // quotient: a run of 4 with a step of 0.5 gives 8 points, from 0 to 3.5.
  const std::size_t expectedPoints = static_cast<std::size_t>(std::ceil(duration / deltaX));
  ASSERT_EQ(record.numberOfPoints(), expectedPoints);
  std::size_t largest = 0;
  for (std::size_t i = 0; i < record.numberOfPoints(); ++i) {
    EXPECT_NEAR(record.timeAt(i), static_cast<double>(i) * deltaX, 1e-12);
    EXPECT_GE(record.intensityAt(i), 0.0);
    // Strictly greater, so the first of several equal maxima is kept.
    if (record.intensityAt(i) > record.intensityAt(largest)) largest = i;
  }
  // Before the window's first fragment spectrum there is nothing.
  EXPECT_EQ(record.intensityAt(0), 0.0);
  // Signal exists only where a spectrum was taken, about once per cycle, so the top of the
  // resampled curve can lie some way off the true apex; three cycles are allowed.
  EXPECT_NEAR(record.timeAt(largest), first.apexTime, 3 * spec.cycleMinutes);
  ASSERT_TRUE(record.fragChromNoiseLevel.has_value());
  EXPECT_FALSE(record.fragChromNoiseLevel->noiseLevels().empty());

  ASSERT_TRUE(record.fragmentSpectrumIDWithMaxIntensity.has_value());
  const std::vector<FragmentSpectrum*>& spectra = built.fragmentSpectra[0];
  // Searches the first window's spectra only. An id from another window would not be found, even
  // if its time were right.
  auto noted = std::find_if(spectra.begin(), spectra.end(), [&](const FragmentSpectrum* spectrum) {
    return spectrum->objectID() == *record.fragmentSpectrumIDWithMaxIntensity;
  });
  ASSERT_NE(noted, spectra.end()) << "a fragment spectrum of the window";
  EXPECT_NEAR((*noted)->startX2().value_or(0), first.apexTime, 3 * spec.cycleMinutes);

  // Another window, another fragment: the same grid.
  FragmentCharacteristics other = characteristicsOf(fragmentAt(spec.precursors[1].fragments[1].mz), 1);
  ASSERT_TRUE(characterise(other).has_value());
  EXPECT_EQ(other.numberOfPoints(), expectedPoints);
}

// No signal is a valid outcome and not an error: the call succeeds and the record stays empty. The
// second half passes no model and expects the same, as characterise itself does not complain about
// a missing model.
TEST_F(FragmentCharacterizationTest, NoSignalLeavesTheValueEmpty) {
  // No fragment spectrum has a point within 0.025 of m/z 100.
  FragmentCharacteristics record = characteristicsOf(offGrid->id(), 0);
  EXPECT_TRUE(characterise(record).has_value());
  expectUncharacterised(record);
  record = characteristicsOf(offGrid->id(), 1);
  EXPECT_TRUE(record.characterise(&context(), *built.run, nullptr, 0.0, duration, deltaX).has_value());
  expectUncharacterised(record);
}

TEST_F(FragmentCharacterizationTest, TheModelsPeakExtensionIsTheMzWindow) {
  const std::shared_ptr<const SpectrumModel> model = built.run->fragmentSpectrumModel();
  ASSERT_TRUE(model);
  const std::optional<Interval> extension = model->peakExtensionWithCentroidAtX(500.0);
  ASSERT_TRUE(extension.has_value());
  // An interval is a start and a length, so this one is 499.975 to 500.025, the window used
  // without a model for m/z 500.
  const Interval fixed{499.975, 0.05};
  // A point inside one window and outside the other, on whichever side they differ.
  std::optional<double> modelOnly, fixedOnly;
  // The midpoint between the two edges lies in one window and outside the other. If the model's
  // window began at 499.95, the point would be 499.9625. The margin of 1e-4 keeps it at least
  // 0.00005 from both edges; where both sides differ, the upper one wins.
  if (extension->location < fixed.location - 1e-4) modelOnly = (extension->location + fixed.location) / 2;
  if (extension->end() > fixed.end() + 1e-4) modelOnly = (extension->end() + fixed.end()) / 2;
  if (extension->location > fixed.location + 1e-4) fixedOnly = (extension->location + fixed.location) / 2;
  if (extension->end() < fixed.end() - 1e-4) fixedOnly = (extension->end() + fixed.end()) / 2;
  ASSERT_TRUE(modelOnly || fixedOnly) << "the model's window is the fixed one";

  Chromatogram* run = newRun();
  run->setParallelFragmentation(true);
  run->setDuration(4.0);
  PrecursorSelection* window = newSelection(run);
  // Each spectrum has a single point of interest between two weak points at 490 and 510, which lie
  // far outside the fixed window and cannot decide the maximum there.
  auto spectrumAt = [&](double time, double mz, double intensity) {
    FragmentSpectrum* spectrum = newFragmentSpectrum(run, time, {window});
    spectrum->setStartX(490.0);
    spectrum->setEndX(510.0);
    spectrum->setDataArray({{490.0, 1.0}, {mz, intensity}, {510.0, 1.0}});
    return spectrum->objectID();
  };
  // Strength tells which window was read: the points seen by one window alone have 1000, the one
  // at the centre 10. The weak spectrum can be noted only if the strong one was not seen. Without
  // a differing side, 495 puts the strong point outside the fixed window.
  const ManagedObjectID inModelOnly = spectrumAt(1.0, modelOnly.value_or(495.0), 1000.0);
  const ManagedObjectID inFixedOnly = spectrumAt(2.0, fixedOnly.value_or(495.0), 1000.0);
  const ManagedObjectID inBoth = spectrumAt(3.0, 500.0, 10.0);
  auto fragment = std::make_shared<MarkerFragment>(500.0, &context(), Uuid::random(), group->objectID());
  group->addMarkerFragment(fragment);
  save();

  FragmentCharacteristics withModel(group->objectID(), fragment->id(), window->objectID());
  ASSERT_TRUE(withModel.characterise(&context(), *run, model.get(), 0.0, 4.0, 0.5).has_value());
  // The same store is read twice and only the model argument changes, so a different spectrum here
  // and below is due to the m/z window alone.
  EXPECT_EQ(withModel.fragmentSpectrumIDWithMaxIntensity, modelOnly ? inModelOnly : inBoth);
  FragmentCharacteristics withoutModel(group->objectID(), fragment->id(), window->objectID());
  ASSERT_TRUE(withoutModel.characterise(&context(), *run, nullptr, 0.0, 4.0, 0.5).has_value());
  EXPECT_EQ(withoutModel.fragmentSpectrumIDWithMaxIntensity, fixedOnly ? inFixedOnly : inBoth);
}

TEST_F(FragmentCharacterizationTest, UnreachableObjectsAreErrorsThatLeaveTheValueUnchanged) {
  const Uuid fragment = fragmentAt(spec.precursors[0].fragments[0].mz);
  const ManagedObjectID windowID = built.windows[0]->objectID();
  struct Case {
    const char* what;
    FragmentCharacteristics record;
    bool withoutContext;
    std::string_view message;
  };
  // Wrong objects are made from IDs that do exist: the window's ID stands in for the group and the
  // group's for the window. The lookup must therefore notice an object of another kind, not just
  // an absent one.
  const Case cases[] = {
      {"no context", FragmentCharacteristics(group->objectID(), fragment, windowID), true,
       FragmentCharacteristics::noStoreAccessMessage},
      {"no fragment group", FragmentCharacteristics(windowID, fragment, windowID), false,
       FragmentCharacteristics::missingFragmentGroupMessage},
      {"no fragmentation window", FragmentCharacteristics(group->objectID(), fragment, group->objectID()), false,
       FragmentCharacteristics::missingPrecursorMessage},
      {"a fragment that left the group", FragmentCharacteristics(group->objectID(), Uuid::random(), windowID), false,
       FragmentCharacteristics::missingFragmentMessage},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(example.what);
    // The table is constant and characterise writes to its record, so each case works on a copy.
    FragmentCharacteristics record = example.record;
    Expected<void> done = characterise(record, example.withoutContext ? nullptr : &context());
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().domain(), tessivaneErrorDomain);
    EXPECT_EQ(done.error().code(), FragmentCharacteristics::characterisationErrorCode);
    EXPECT_EQ(done.error().message(), example.message);
    // A failed call must leave the record as it was constructed, so a caller that goes on after an
    // error never reads partial results.
    expectUncharacterised(record);
  }
}

// A hand-made window: fragment spectra at 1, 2 and 3 minutes of a 4-minute run.
class HandMadeWindowCharacterizationTest : public testing::RunStoreTest {
protected:
  // Nothing is saved here. Each test first adds its spectra with spectrumAt and then saves once,
  // before it characterises.
  void SetUp() override {
    RunStoreTest::SetUp();
    run = newRun();
    run->setParallelFragmentation(true);
    run->setDuration(4.0);
    window = newSelection(run);
    group = *context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    fragment = std::make_shared<MarkerFragment>(500.0, &context(), Uuid::random(), group->objectID());
    group->addMarkerFragment(fragment);
  }

  // The points must not be empty and must rise in m/z, since the first and the last give the range
  // of the spectrum. The range is read before the array is moved away, so setDataArray has to stay
  // last.
  FragmentSpectrum* spectrumAt(double time, std::vector<XYPoint> points) {
    FragmentSpectrum* spectrum = newFragmentSpectrum(run, time, {window});
    spectrum->setStartX(points.front().x);
    spectrum->setEndX(points.back().x);
    spectrum->setDataArray(std::move(points));
    return spectrum;
  }

  Chromatogram* run = nullptr;
  PrecursorSelection* window = nullptr;
  MarkerFragmentGroup* group = nullptr;
  std::shared_ptr<MarkerFragment> fragment;
};

TEST_F(HandMadeWindowCharacterizationTest, WithoutModelTheWindowIsFixedAndTheFirstOfEqualMaximaIsNoted) {
  // 499.97 lies outside 500 +- 0.025; 500.02 inside.
  spectrumAt(1.0, {{499.97, 1000.0}, {510.0, 1.0}});
  // Both this spectrum and the next reach 50, and the earlier one must be noted. The first
  // spectrum is twenty times stronger, but its point at 499.97 is below the lower edge of 499.975
  // and must not count.
  FragmentSpectrum* first = spectrumAt(2.0, {{490.0, 1.0}, {500.02, 50.0}});
  spectrumAt(3.0, {{490.0, 1.0}, {500.02, 50.0}});
  save();
  FragmentCharacteristics record(group->objectID(), fragment->id(), window->objectID());
  Expected<void> done = record.characterise(&context(), *run, nullptr, 0.0, 4.0, 0.5);
  ASSERT_TRUE(done.has_value()) << done.error().description();
  EXPECT_EQ(record.fragmentSpectrumIDWithMaxIntensity, first->objectID());
  // The grid covers the whole run; before the first and after the last spectrum it is 0.
  ASSERT_EQ(record.numberOfPoints(), 8u);
  // With a step of 0.5 these are the times 0, 0.5 and 3.5, two before the first spectrum at 1 and
  // one after the last at 3. No value may be carried outwards from the nearest spectrum.
  for (std::size_t i : {0u, 1u, 7u}) EXPECT_EQ(record.intensityAt(i), 0.0) << i;
  EXPECT_EQ(record.timeAt(7), 3.5);
  ASSERT_TRUE(record.fragChromNoiseLevel.has_value());
}

// Two spectra with a real signal, so the missing points are due to the step alone. Zero, a
// negative step and NaN cannot divide the run into a grid, and the call still succeeds.
TEST_F(HandMadeWindowCharacterizationTest, AStepThatMakesNoGridKeepsNoPoints) {
  spectrumAt(1.0, {{500.0, 10.0}});
  spectrumAt(2.0, {{500.0, 20.0}});
  save();
  for (double deltaX : {0.0, -1.0, std::nan("")}) {
    FragmentCharacteristics record(group->objectID(), fragment->id(), window->objectID());
    EXPECT_TRUE(record.characterise(&context(), *run, nullptr, 0.0, 4.0, deltaX).has_value());
    EXPECT_EQ(record.numberOfPoints(), 0u) << deltaX;
  }
}

}  // namespace
}  // namespace tessivane
