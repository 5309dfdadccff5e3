// Fragment traces of a precursor selection: one m/z window with its maximum, weighted range lists
// over the selection's time window (also read in batches), quantities and trace maxima near a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/quantification/PrecursorSelectionFragmentTraces.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/quantification/PrecursorSelectionQuantification.h"
#include "stored/quantification/QuantificationType.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "support/store/FailingStoreReads.h"
#include "support/stored/RunStoreTest.h"
#include "support/stored/StoredTestSupport.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

// Both values are whole numbers and so lie on the fixture's m/z grid. They are 10 apart, which
// keeps windows of width 1 around them from overlapping.
constexpr double fragmentMz = 200.0;
constexpr double secondFragmentMz = 210.0;

// A window of 1 around m/z.
IsotopePeakExtension rangeAround(double mz, double relativeIntensity) {
  // The interval is given as start and length, not as two bounds: m/z 200 gives 199.5 and 1.0,
  // which ends at 200.5 and holds a single grid point.
  return {{mz - 0.5, 1.0}, relativeIntensity};
}

// Supplies a run with one selection and fragment spectra whose points lie on whole m/z values. A
// window of 1 around such a point sums to exactly the intensity written there, which is why the
// tests can compare traces with plain equality.
class PrecursorSelectionFragmentTracesTest : public testing::RunStoreTest {
protected:
  void SetUp() override {
    RunStoreTest::SetUp();
    model_ = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
    model_->setXAxisModelCoefficients({100.0, 1.0});  // m/z 100 + grid index
    run_ = newRun();
    // The run and the spectra written by fragmentAt share one model, so m/z values mean the same
    // grid positions in both.
    run_->setFragmentSpectrumModel(model_);
    selection_ = newSelection(run_);
  }

  // A fragment spectrum of the selection; points are written to its data file.
  FragmentSpectrum* fragmentAt(double start, const std::vector<XYPoint>& points) {
    FragmentSpectrum* spectrum = newFragmentSpectrum(run_, start, {selection_});
    // Without points the spectrum still belongs to the selection but gets neither a model nor a
    // data file.
    if (points.empty()) return spectrum;
    spectrum->setMySpectrumModel(model_);
    std::vector<double> x, y;
    for (const XYPoint& point : points) {
      x.push_back(point.x);
      y.push_back(point.y);
    }
    // The counter gives every spectrum a file of its own, so a test can damage one without
    // touching the others.
    const std::string path = "/MassSpectrometry Data/test/fragment-" + std::to_string(++written_);
    Expected<void> done = spectrum->importPointsWithXValuesYValuesToRelativeFilePath(x, y, path);
    // The streamed error is evaluated only when the expectation fails, so error() is not called on
    // a successful result.
    EXPECT_TRUE(done.has_value()) << done.error().description();
    return spectrum;
  }

  // Fragment spectra at the times with the given intensity at the fragment m/z (and a point of 1
  // far away, so that every spectrum has points).
  std::vector<FragmentSpectrum*> fragmentsWithSums(const std::vector<double>& times, const std::vector<double>& sums) {
    // Both lists must have the same length, since the sums are indexed by the positions of the
    // times. The returned spectra keep that order, so spectra[i] is the one at times[i].
    std::vector<FragmentSpectrum*> spectra;
    for (std::size_t i = 0; i < times.size(); ++i)
      spectra.push_back(fragmentAt(times[i], {{fragmentMz, sums[i]}, {400.0, 1.0}}));
    save();
    return spectra;
  }

  // Hands over the upper m/z bound before the lower one, so every trace read through this helper
  // also relies on the bounds being accepted in either order.
  std::vector<XYPoint> traceOfFragment(double t1, double t2, std::int64_t steps,
                                       std::optional<std::size_t>* maxIndex = nullptr,
                                       std::optional<ManagedObjectID>* maxID = nullptr) {
    return fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
        *selection_, fragmentMz + 0.5, fragmentMz - 0.5, t1, t2, steps, maxIndex, maxID);
  }

  std::shared_ptr<SpectrumModel> model_;
  Chromatogram* run_ = nullptr;
  PrecursorSelection* selection_ = nullptr;
  int written_ = 0;
};

TEST_F(PrecursorSelectionFragmentTracesTest, TraceOfOneWindowWithTheFirstOfEqualMaxima) {
  const std::vector<FragmentSpectrum*> spectra = fragmentsWithSums({1.0, 2.0, 3.0, 4.0}, {5.0, 9.0, 9.0, 2.0});
  std::optional<std::size_t> maxIndex;
  std::optional<ManagedObjectID> maxID;
  // The times are reversed as well. The window from 1.0 to 3.5 leaves out the spectrum at 4.0, and
  // of the two sums of 9.0 the one at index 1 wins, for the index as for the object ID.
  const std::vector<XYPoint> trace = traceOfFragment(3.5, 1.0, 1, &maxIndex, &maxID);
  EXPECT_EQ(trace, (std::vector<XYPoint>{{1.0, 5.0}, {2.0, 9.0}, {3.0, 9.0}}));
  EXPECT_EQ(maxIndex, 1u);
  EXPECT_EQ(maxID, spectra[1]->objectID());
}

// Ranges on points, between them, across several, beyond the spectra and reversed; the spectra
// of the window read once for all agree with each range's own trace.
TEST_F(PrecursorSelectionFragmentTracesTest, TracesOfSeveralRangesAreThoseOfEachRangeAlone) {
  // Over the six spectra at 1 to 6 min the fragment gives 7, 6, 5, 7, 6, 5, a series with equal
  // maxima, while the point 2 below it rises from 1 to 6.
  for (int i = 0; i < 6; ++i)
    fragmentAt(1.0 + i, {{fragmentMz - 2, 1.0 + i}, {fragmentMz, 7.0 - (i % 3)}, {fragmentMz + 3, 2.0}, {400.0, 1.0}});
  save();
  context().refreshAllObjects();
  // The second range, 205 down to 195, takes in three points and sums to 1 + 7 + 2 = 10 at 1 min.
  // The third, 201.2 to 201.8, falls between two grid points.
  const std::vector<XBounds> ranges{{fragmentMz - 0.5, fragmentMz + 0.5}, {fragmentMz + 5, fragmentMz - 5},
                                    {fragmentMz + 1.2, fragmentMz + 1.8}, {900.0, 950.0},
                                    {fragmentMz - 2.5, fragmentMz - 1.5}, {0.0, 1000.0}};
  const std::vector<FragmentChromatogramTrace> traces =
      fragmentChromatogramTracesOfXRangesBetweenTimeAndTime(*selection_, ranges, 4.5, 1.5);
  ASSERT_EQ(traces.size(), ranges.size());
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    // Refreshing before each single read keeps it from leaning on what the joint read has loaded.
    context().refreshAllObjects();
    // The 9 is a marker that the call has to overwrite, also for the range at 900 to 950, where
    // the outcome is no index at all.
    std::optional<std::size_t> maxIndex = 9;
    EXPECT_EQ(traces[i].points, fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
                                    *selection_, ranges[i].low, ranges[i].high, 1.5, 4.5, 1, &maxIndex))
        << i;
    EXPECT_EQ(traces[i].maxYIndex, maxIndex) << i;
  }
  // The window is 1.5 to 4.5 min. The spectrum started at 1.0 is still running at 1.5 and counts,
  // while the one at 5.0 starts too late. The sums at index 0 and 3 are equal.
  EXPECT_EQ(traces[0].points, (std::vector<XYPoint>{{1.0, 7.0}, {2.0, 6.0}, {3.0, 5.0}, {4.0, 7.0}}));
  EXPECT_EQ(traces[0].maxYIndex, 0u) << "the first of equal maxima";
  EXPECT_EQ(traces[3].maxYIndex, std::nullopt) << "no intensity, no maximum";
  EXPECT_TRUE(fragmentChromatogramTracesOfXRangesBetweenTimeAndTime(*selection_, {}, 1.0, 5.0).empty());
}

// Overlapping windows, reversed bounds, a window between two starts, one before the first
// spectrum (read at its middle), one after the last, one without ranges and one of the whole run,
// read together: each agrees with its window read alone.
TEST_F(PrecursorSelectionFragmentTracesTest, TracesOfSeveralWindowsAreThoseOfEachWindowAlone) {
  for (int i = 0; i < 6; ++i)
    fragmentAt(1.0 + i, {{fragmentMz - 2, 1.0 + i}, {fragmentMz, 7.0 - (i % 3)}, {fragmentMz + 3, 2.0}, {400.0, 1.0}});
  save();
  context().refreshAllObjects();
  const std::vector<XBounds> both{{fragmentMz - 0.5, fragmentMz + 0.5}, {fragmentMz - 2.5, fragmentMz - 1.5}};
  // The spectra start at 1 to 6 min. The third request, 2.2 to 2.4, contains no start at all, and
  // the last one ends before the first start, with its middle at 0.35. The second has both its
  // range and its times reversed.
  const std::vector<FragmentRangesInTimeWindow> requests{
      {both, 1.5, 3.5},
      {{{fragmentMz + 3.5, fragmentMz + 2.5}}, 4.5, 2.0},
      {both, 2.2, 2.4},
      {{{fragmentMz - 0.5, fragmentMz + 0.5}}, 9.0, 12.0},
      {{}, 1.0, 6.0},
      {{{0.0, 1000.0}, {900.0, 950.0}}, 0.0, 100.0},
      {both, 0.5, 0.2}};
  const std::vector<std::vector<FragmentChromatogramTrace>> traces =
      fragmentChromatogramTracesInTimeWindows(*selection_, requests);
  ASSERT_EQ(traces.size(), requests.size());
  for (std::size_t r = 0; r < requests.size(); ++r) {
    // Names the request in any failure below, where the index of the range alone would be
    // ambiguous.
    SCOPED_TRACE(::testing::Message() << "request " << r);
    context().refreshAllObjects();
    const std::vector<FragmentChromatogramTrace> alone = fragmentChromatogramTracesOfXRangesBetweenTimeAndTime(
        *selection_, requests[r].ranges, requests[r].t1, requests[r].t2);
    // The sizes must agree before the loop, which indexes the joint traces by the positions of the
    // single ones.
    ASSERT_EQ(traces[r].size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
      EXPECT_EQ(traces[r][i].points, alone[i].points) << i;
      EXPECT_EQ(traces[r][i].maxYIndex, alone[i].maxYIndex) << i;
    }
  }
  EXPECT_EQ(traces[0][0].points, (std::vector<XYPoint>{{1.0, 7.0}, {2.0, 6.0}, {3.0, 5.0}}));
  // The second range reads the point 2 below the fragment, which is 1 + i and so 2.0 for the
  // spectrum at 2 min.
  EXPECT_EQ(traces[2][1].points, (std::vector<XYPoint>{{2.0, 2.0}})) << "the spectrum running at the start";
  EXPECT_EQ(traces[6][0].points, (std::vector<XYPoint>{{1.0, 7.0}})) << "the spectrum nearest the middle";
  EXPECT_EQ(traces[5][0].points.size(), 6u);
  EXPECT_TRUE(traces[4].empty());
}

// First compares whether there is a result at all, so that two failed reads count as equal and the
// members are read only when both sides exist. The assertion leaves only this helper; the calling
// loop goes on with the next request.
void expectSameDataPoints(const std::optional<ChromatographicDataPoints>& data,
                          const std::optional<ChromatographicDataPoints>& alone) {
  ASSERT_EQ(data.has_value(), alone.has_value());
  if (!data) return;
  EXPECT_EQ(data->xValues, alone->xValues);
  EXPECT_EQ(data->yValues, alone->yValues);
  EXPECT_EQ(data->yMax, alone->yMax);
  EXPECT_EQ(data->hasSeparateFirstIsotope, alone->hasSeparateFirstIsotope);
  EXPECT_EQ(data->separateFirstIsotopeYValues, alone->separateFirstIsotopeYValues);
  EXPECT_EQ(data->xRanges, alone->xRanges);
}

// Range lists over overlapping, disjoint and reversed windows, before the first spectrum and after
// the last, weighted ones and none, read together: each agrees with its window read alone, also
// when a spectrum of one window cannot be read (that window alone fails).
TEST_F(PrecursorSelectionFragmentTracesTest, DataPointsOfSeveralWindowsAreThoseOfEachWindowAlone) {
  std::vector<FragmentSpectrum*> spectra;
  for (int i = 0; i < 8; ++i)
    spectra.push_back(fragmentAt(
        1.0 + i, {{fragmentMz - 2, 1.0 + i}, {fragmentMz, 7.0 - (i % 3)}, {secondFragmentMz, 0.5 + i}, {400.0, 1.0}}));
  save();
  const std::vector<IsotopePeakExtension> one{rangeAround(fragmentMz, 1.0)};
  // The sums are divided by these weights and the smallest quotient counts. At 5 min that is 6 /
  // 0.5 = 12 against 5 / 2 = 2.5, so the trace has 2.5.
  const std::vector<IsotopePeakExtension> weighted{rangeAround(fragmentMz, 0.5), rangeAround(fragmentMz - 2, 2.0)};
  const std::vector<FragmentRangeListInTimeWindow> requests{
      {one, 1.5, 3.5},   {weighted, 2.0, 5.0}, {{rangeAround(secondFragmentMz, 1.0)}, 7.5, 6.0},
      {one, -3.0, 0.5},  {weighted, 9.0, 12.0}, {{}, 1.0, 6.0},
      {{rangeAround(secondFragmentMz, 1.0), rangeAround(fragmentMz, 1.0)}, 0.0, 100.0}};
  // The reference for a request is its window read by itself with a step of 1, from refreshed
  // objects.
  const auto alone = [&](const FragmentRangeListInTimeWindow& request) {
    context().refreshAllObjects();
    return chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(*selection_, request.ranges,
                                                                                       request.t1, request.t2, 1);
  };
  // Runs the whole comparison, so it can be repeated after the store has changed. The label tells
  // the two passes apart in a failure.
  const auto expectAllAlone = [&](const char* what) {
    context().refreshAllObjects();
    const std::vector<std::optional<ChromatographicDataPoints>> together =
        chromatographicFragmentDataPointsInTimeWindows(*selection_, requests);
    ASSERT_EQ(together.size(), requests.size()) << what;
    for (std::size_t r = 0; r < requests.size(); ++r) {
      SCOPED_TRACE(::testing::Message() << what << ", request " << r);
      expectSameDataPoints(together[r], alone(requests[r]));
    }
  };
  expectAllAlone("all readable");
  EXPECT_EQ(chromatographicFragmentDataPointsInTimeWindows(*selection_, requests)[0]->yValues,
            (std::vector<double>{7.0, 6.0, 5.0}));

  // Index 6 is the spectrum at 7 min. It lies in the window of request 2, 6.0 to 7.5, and in that
  // of the last request, but not in that of request 0, 1.5 to 3.5.
  testing::damageDataFile(*spectra[6]);
  expectAllAlone("the spectrum at 7 min damaged");
  context().refreshAllObjects();
  // The comparison above would also pass if every request failed, so one failed and one readable
  // window are checked explicitly.
  const std::vector<std::optional<ChromatographicDataPoints>> together =
      chromatographicFragmentDataPointsInTimeWindows(*selection_, requests);
  EXPECT_FALSE(together[2].has_value());
  EXPECT_TRUE(together[0].has_value());
}

TEST_F(PrecursorSelectionFragmentTracesTest, TraceWithoutIntensityHasNoMaximum) {
  fragmentsWithSums({1.0, 2.0, 3.0, 4.0}, {0.0, 0.0, 0.0, 0.0});
  // Index and ID start with values, so the test shows that the call clears them and does not
  // merely leave them alone.
  std::optional<std::size_t> maxIndex = 7;
  std::optional<ManagedObjectID> maxID = selection_->objectID();
  const std::vector<XYPoint> trace = traceOfFragment(1.0, 3.5, 1, &maxIndex, &maxID);
  // Spectra without intensity stay in the trace as points of 0; what is missing is just the
  // maximum.
  EXPECT_EQ(trace, (std::vector<XYPoint>{{1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}}));
  EXPECT_EQ(maxIndex, std::nullopt);
  EXPECT_EQ(maxID, std::nullopt);
}

TEST_F(PrecursorSelectionFragmentTracesTest, SamplingStepsTakeTheFirstAndEveryStepsThFollowing) {
  fragmentsWithSums({1.0, 2.0, 3.0, 4.0, 5.0}, {1.0, 2.0, 3.0, 4.0, 5.0});
  // With a step of 2 the indexes 0, 2 and 4 are taken, which are the spectra at 1, 3 and 5 min.
  EXPECT_EQ(traceOfFragment(0.0, 9.0, 2), (std::vector<XYPoint>{{1.0, 1.0}, {3.0, 3.0}, {5.0, 5.0}}));
  EXPECT_EQ(traceOfFragment(0.0, 9.0, 0).size(), 5u) << "steps below 1 count as 1";
}

TEST_F(PrecursorSelectionFragmentTracesTest, TraceOfASelectionWithoutFragmentSpectraIsEmpty) {
  save();
  // The index is reset even when there is no spectrum to look at.
  std::optional<std::size_t> maxIndex = 3;
  EXPECT_TRUE(traceOfFragment(0.0, 9.0, 1, &maxIndex).empty());
  EXPECT_EQ(maxIndex, std::nullopt);
}

TEST_F(PrecursorSelectionFragmentTracesTest, WeightedRangesTakeTheSmallestNormalisedSum) {
  // At 1 min: 10 and 4 / 0.5 = 8 -> 8. At 2 min: 0.4 / 0.5 = 0.8 is not above 1 -> 0.
  fragmentAt(1.0, {{fragmentMz, 10.0}, {secondFragmentMz, 4.0}});
  fragmentAt(2.0, {{fragmentMz, 10.0}, {secondFragmentMz, 0.4}});
  save();
  // The order matters: the first range supplies the first isotope values checked below.
  const std::vector<IsotopePeakExtension> ranges{rangeAround(fragmentMz, 1.0), rangeAround(secondFragmentMz, 0.5)};
  const std::optional<ChromatographicDataPoints> data =
      chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(*selection_, ranges, 0.0, 5.0, 1);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->xValues, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(data->yValues, (std::vector<double>{8.0, 0.0}));
  EXPECT_EQ(data->yMax, 8.0);
  // The first isotope keeps the sums of its own range. At 2 min it is still 10 although the
  // combined value has dropped to 0.
  EXPECT_EQ(std::vector<double>(data->firstIsotopeYValues().begin(), data->firstIsotopeYValues().end()),
            (std::vector<double>{10.0, 10.0}));
  EXPECT_EQ(data->xRanges, (std::vector<Interval>{ranges[0].mzInterval, ranges[1].mzInterval}));
}

TEST_F(PrecursorSelectionFragmentTracesTest, OneRangeIsItsOwnFirstIsotope) {
  fragmentsWithSums({1.0, 2.0}, {5.0, 7.0});
  const IsotopePeakExtension range = rangeAround(fragmentMz, 1.0);
  const std::optional<ChromatographicDataPoints> data =
      chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(*selection_, std::span(&range, 1),
                                                                                  0.0, 5.0, 0);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->yValues, (std::vector<double>{5.0, 7.0}));
  // Compares addresses, not contents: with a single range the first isotope is a view of yValues
  // and no second array.
  EXPECT_EQ(data->firstIsotopeYValues().data(), data->yValues.data());
}

TEST_F(PrecursorSelectionFragmentTracesTest, WindowHoldsTheSpectraRunningAtBothTimes) {
  fragmentsWithSums({1.0, 2.0, 3.0, 4.0}, {5.0, 5.0, 5.0, 5.0});
  const IsotopePeakExtension range = rangeAround(fragmentMz, 1.0);
  struct Case {
    const char* what;
    double t1, t2;
    std::vector<double> times;
  };
  // A spectrum counts as running from its start until the next one starts, so 1.5 belongs to the
  // spectrum at 1.0. A start exactly at the end time is included.
  const Case cases[] = {
      {"between starts", 1.5, 2.5, {1.0, 2.0}},
      {"a spectrum starting at the end time", 1.5, 3.0, {1.0, 2.0, 3.0}},
      {"the last spectrum of the index", 3.5, 9.0, {3.0, 4.0}},
      {"bounds in either order", 9.0, 3.5, {3.0, 4.0}},
      {"negative times count as 0, before the first start", -5.0, -1.0, {1.0}},
  };
  for (const Case& c : cases) {
    const std::optional<ChromatographicDataPoints> data =
        chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(*selection_, std::span(&range, 1),
                                                                                    c.t1, c.t2, 1);
    ASSERT_TRUE(data.has_value()) << c.what;
    EXPECT_EQ(data->xValues, c.times) << c.what;
  }
  // Without ranges or without spectra the result is nullopt, not a result with empty arrays.
  EXPECT_FALSE(
      chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(*selection_, {}, 0.0, 9.0, 1))
      << "no ranges";
  PrecursorSelection* empty = newSelection(run_, 700.0);
  EXPECT_FALSE(chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(*empty, std::span(&range, 1),
                                                                                           0, 9, 1))
      << "no fragment spectra";
}

// Above 2000 spectra the window is thinned out by the steps and read in batches; the values land at
// their own positions across batch boundaries.
TEST_F(PrecursorSelectionFragmentTracesTest, LongWindowsAreSampledAndReadInBatches) {
  constexpr int count = 2001;
  for (int i = 0; i < count; ++i) {
    // Only these four spectra get points. Their values 10 + i differ, so one that lands at a wrong
    // position is noticed.
    if (i == 0 || i == 999 || i == 1000 || i == 2000)
      fragmentAt(i, {{fragmentMz, 10.0 + i}});
    else
      newFragmentSpectrum(run_, i, {selection_});
  }
  save();
  const IsotopePeakExtension range = rangeAround(fragmentMz, 1.0);
  auto extract = [&](double end, std::int64_t steps) {
    return chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
               *selection_, std::span(&range, 1), 0.0, end, steps)
        .value_or(ChromatographicDataPoints{});
  };
  // The starts 0 to 1999 are 2000 spectra, which is not yet above the limit, so the step of 5 has
  // no effect.
  EXPECT_EQ(extract(1999.0, 5).xValues.size(), 2000u) << "2000 spectra are read whole";

  // One spectrum more and the step applies: indexes 0, 5, 10 up to 2000 are 2000 / 5 + 1 = 401
  // points. Position 200 is the spectrum 200 x 5 = 1000 with the value 10 + 1000.
  const ChromatographicDataPoints sampled = extract(2000.0, 5);
  ASSERT_EQ(sampled.xValues.size(), 401u);
  EXPECT_EQ(sampled.xValues[1], 5.0);
  EXPECT_EQ(sampled.xValues[400], 2000.0);
  EXPECT_EQ(sampled.yValues[200], 1010.0) << "the spectrum at 1000 min";

  // A step of 1 keeps all 2001 spectra even above the limit, so this read has to be put together
  // from several batches.
  const ChromatographicDataPoints whole = extract(2000.0, 1);
  ASSERT_EQ(whole.xValues.size(), 2001u);
  EXPECT_TRUE(std::is_sorted(whole.xValues.begin(), whole.xValues.end()));
  EXPECT_EQ(whole.xValues[1500], 1500.0);
  for (int i : {0, 999, 1000, 2000}) EXPECT_EQ(whole.yValues[i], 10.0 + i) << i;
  // A spectrum without points keeps its place with a value of 0, so positions and times stay
  // aligned.
  EXPECT_EQ(whole.yValues[1], 0.0);
  EXPECT_EQ(whole.yMax, 2010.0);
}

// A spectrum or batch that cannot be read makes the trace an error (nullopt, the read error noted),
// never the trace of fewer spectra.
TEST_F(PrecursorSelectionFragmentTracesTest, ASpectrumOrBatchThatCannotBeReadFailsTheTrace) {
  const IsotopePeakExtension range = rangeAround(fragmentMz, 1.0);
  auto extract = [&](double end) {
    return chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
        *selection_, std::span(&range, 1), 0.0, end, 1);
  };
  std::vector<FragmentSpectrum*> spectra = fragmentsWithSums({1.0, 2.0, 3.0}, {10.0, 20.0, 30.0});
  testing::damageDataFile(*spectra[1]);
  context().refreshAllObjects();
  EXPECT_EQ(extract(5.0), std::nullopt) << "a damaged data file";
  ASSERT_TRUE(context().lastReadError().has_value());
  // The noted error names the selection whose trace failed.
  EXPECT_NE(context().lastReadError()->description().find(selection_->objectID().uriRepresentation()),
            std::string::npos);

  // Adds 2000 spectra and takes the damaged one away: 3 + 2000 - 1 = 2002, which is above 2000 and
  // so read in batches. From here on a failure can only come from the reads made to fail below.
  for (int i = 4; i < 2004; ++i) newFragmentSpectrum(run_, i, {selection_});
  ASSERT_TRUE(context().deleteObject(spectra[1]).has_value());
  save();
  ASSERT_EQ(selection_->fragmentSpectrumIndex()->size(), 2002u);
  PersistentStore& store = *delegate_.persistentStoreCoordinator()->persistentStore();
  std::size_t failures = 0;
  // Lets the first store read fail, then the second, and so on up to the sixth. When the
  // extraction makes fewer reads than that, nothing fails and the full trace of 2002 points is
  // required.
  for (std::size_t failing = 0; failing < 6; ++failing) {
    testing::FailingStoreReads reads(store, [failing](std::size_t read) { return read == failing; });
    const std::optional<ChromatographicDataPoints> points = extract(2004.0);
    if (reads.readsFailed() == 0) {
      ASSERT_TRUE(points.has_value()) << "read " << failing;
      EXPECT_EQ(points->xValues.size(), 2002u);
      continue;
    }
    ++failures;
    // The size is streamed only if the expectation fails, which means that points has a value.
    EXPECT_EQ(points, std::nullopt) << "read " << failing << " failed, " << points->xValues.size() << " points";
  }
  // Keeps the loop from passing without having tested anything, as it would if no read had been
  // hit.
  EXPECT_GE(failures, 2u) << "the batches' reads were made to fail";
}

// A fragment ion eluting as a Gaussian around 10 min, sampled every 0.05 min from 8 to 12 min.
class FragmentQuantificationTest : public PrecursorSelectionFragmentTracesTest {
protected:
  // The base set-up creates the run, so the width can be set only after it.
  void SetUp() override {
    PrecursorSelectionFragmentTracesTest::SetUp();
    setChromatographicPeakWidth(0.2);
  }
  // The standard defaults are shared beyond this fixture. A value left behind would change what
  // types 0 and 3 do in later tests.
  void TearDown() override { (void)UserDefaults::standard().removeObjectForKey(quantifyByPeakMatchingKey); }

  void setChromatographicPeakWidth(double width) {
    run_->chromatographicPeakModel()->setPeakWidthParameters({{0.0, 100.0}, {width, width}, {0.0, 0.0}});
  }

  void addElutionPeak() {
    // Dividing i by 20 instead of adding up 0.05 puts index 40 at exactly 10.0 min, where the
    // intensity is 1000 + 2 = 1002. The constant 2 keeps the signal above zero far from the peak.
    for (int i = 0; i <= 80; ++i) {
      const double time = 8.0 + i / 20.0;
      const double intensity = 1000.0 * std::exp(-0.5 * std::pow((time - 10.0) / 0.08, 2)) + 2.0;
      fragmentAt(time, {{fragmentMz, intensity}, {400.0, 1.0}});
    }
    save();
  }

  // Returns nothing because a fatal gtest assertion can only be used in a function returning void.
  static void setQuantifyByPeakMatching(bool value) {
    ASSERT_TRUE(UserDefaults::standard().setObject(quantifyByPeakMatchingKey, Value(value)).has_value());
  }
};

TEST_F(FragmentQuantificationTest, StartingValuesWithoutRunOrSpectra) {
  PrecursorSelection* withoutRun = newSelection(nullptr);
  save();
  // The first selection has no run, the second has a run but no fragment spectra. Both give the
  // same starting values with nothing measured.
  for (PrecursorSelection* selection : {withoutRun, selection_}) {
    const ChromatographicQuantity quantity =
        quantifyXAtX2QuantificationTypePeakFittingWorkObjects(*selection, fragmentMz, 10.1, 1, nullptr);
    EXPECT_EQ(quantity.quantity, 0.0);
    // Here the time comes back at float precision, which for 10.1 differs from the double. In the
    // measured cases further down 10.02 returns unchanged.
    EXPECT_EQ(quantity.determinedRetentionTime, static_cast<double>(10.1f));
    EXPECT_EQ(quantity.integrationRange, (Interval{fragmentMz, 0.0}));
    EXPECT_EQ(quantity.numberOfIsotopes, 1);
    EXPECT_FALSE(quantity.peakMeasured);
    EXPECT_FALSE(quantity.determinedPrecursorMZ.has_value());
    EXPECT_FALSE(quantity.precursorChromatogramData.has_value());
  }
}

TEST_F(FragmentQuantificationTest, TooNarrowPeakWidthIsReplacedByHalfAMinute) {
  setChromatographicPeakWidth(0.005);
  // With 0.5 in place of 0.005 the trace reaches 10 x 0.5 = 5 min to each side of 10.0. The
  // spectrum at 4.9 is still running at 5.0 and counts, 15.0 starts at the end and counts, while
  // 4.0 and 15.1 lie outside.
  fragmentsWithSums({4.0, 4.9, 5.5, 10.0, 14.5, 15.0, 15.1}, {1, 2, 3, 4, 3, 2, 1});
  const ChromatographicQuantity quantity =
      quantifyXAtX2QuantificationTypePeakFittingWorkObjects(*selection_, fragmentMz, 10.0, 1, nullptr);
  ASSERT_TRUE(quantity.precursorChromatogramData.has_value());
  EXPECT_EQ(quantity.precursorChromatogramData->xValues, (std::vector<double>{4.9, 5.5, 10.0, 14.5, 15.0}))
      << "extracted from 5 to 15 min";
  const Interval window = quantity.integrationRange;
  // The integration range is an m/z window, not a time range: centred on the fragment and 1.4 peak
  // widths of the spectrum model long.
  EXPECT_NEAR(window.location + window.length / 2, fragmentMz, 1e-9);
  EXPECT_NEAR(window.length, 1.4 * model_->peakWidthAtX(fragmentMz), 1e-12);
}

TEST_F(FragmentQuantificationTest, TypesFollowTheUserDefaultForZeroAndThree) {
  addElutionPeak();
  struct Case {
    std::int64_t type;
    bool quantifyByPeakMatching;
    bool integratesTrace;
  };
  // Types 0 and 3 integrate while the default is cleared and fit the model while it is set. Types
  // 2, 1 and 7 are each paired with the setting that would give the opposite outcome if they
  // followed it.
  const Case cases[] = {{3, false, true}, {0, false, true}, {2, true, true},  {3, true, false},
                        {0, true, false}, {1, false, false}, {7, false, false}};
  for (const Case& c : cases) {
    setQuantifyByPeakMatching(c.quantifyByPeakMatching);
    const ChromatographicQuantity quantity =
        quantifyXAtX2QuantificationTypePeakFittingWorkObjects(*selection_, fragmentMz, 10.02, c.type, nullptr);
    const std::string what = "type " + std::to_string(c.type) + (c.quantifyByPeakMatching ? ", set" : ", cleared");
    EXPECT_TRUE(quantity.peakMeasured) << what;
    EXPECT_EQ(quantity.determinedRetentionTime, 10.02) << what;
    EXPECT_EQ(quantity.determinedPrecursorMZ, fragmentMz) << what;
    EXPECT_GT(quantity.quantity, 0.0) << what;
    // The two outcomes exclude each other: integrating leaves a time range, fitting leaves model
    // parameters.
    EXPECT_EQ(quantity.quantityDeterminationRange.has_value(), c.integratesTrace) << what;
    EXPECT_EQ(quantity.chromatographicPeakModelParameters.has_value(), !c.integratesTrace) << what;
    if (quantity.quantityDeterminationRange) {
      const Interval range = *quantity.quantityDeterminationRange;
      EXPECT_LT(range.location, 10.0) << what;
      EXPECT_GT(range.end(), 10.0) << what;
    }
  }
}

// Ions of one selection quantified together: each as it is quantified alone, in their order.
TEST_F(FragmentQuantificationTest, IonsQuantifiedTogetherAreQuantifiedAsAlone) {
  addElutionPeak();
  // Besides the ion at the peak there is one at an m/z without any points, one asked for 0.5 min
  // before the apex, and one asked for long after the last spectrum at 12 min.
  const std::vector<FragmentIonAtTime> ions{
      {fragmentMz, 10.02}, {secondFragmentMz, 10.0}, {fragmentMz, 9.5}, {fragmentMz, 40.0}};
  // These two types do not consult the user default and cover both ways to a quantity, the model
  // fit and the integration.
  for (std::int64_t type : {1, 2}) {
    context().refreshAllObjects();
    const std::vector<ChromatographicQuantity> together = quantitiesOfFragmentIons(*selection_, ions, type);
    ASSERT_EQ(together.size(), ions.size());
    for (std::size_t i = 0; i < ions.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "type " << type << ", ion " << i);
      context().refreshAllObjects();
      const ChromatographicQuantity alone =
          quantifyXAtX2QuantificationTypePeakFittingWorkObjects(*selection_, ions[i].mz, ions[i].time, type, nullptr);
      EXPECT_EQ(together[i].peakMeasured, alone.peakMeasured);
      EXPECT_EQ(together[i].quantity, alone.quantity);
      EXPECT_EQ(together[i].determinedRetentionTime, alone.determinedRetentionTime);
      EXPECT_EQ(together[i].integrationRange, alone.integrationRange);
      EXPECT_EQ(together[i].quantityDeterminationRange, alone.quantityDeterminationRange);
      EXPECT_EQ(together[i].precursorChromatogramData.has_value(), alone.precursorChromatogramData.has_value());
      if (alone.precursorChromatogramData) {
        EXPECT_EQ(together[i].precursorChromatogramData->yValues, alone.precursorChromatogramData->yValues);
      }
    }
    // Agreement alone would also hold if nothing had been measured, so the ion at the peak must
    // have a quantity.
    EXPECT_TRUE(together[0].peakMeasured);
    EXPECT_GT(together[0].quantity, 0.0);
  }
  EXPECT_TRUE(quantitiesOfFragmentIons(*selection_, {}, 1).empty());
}

TEST_F(FragmentQuantificationTest, MaximumNearATime) {
  addElutionPeak();
  // The search starts 0.2 min before the apex and has to move to the spectrum at 10.0.
  const XYPoint maximum = maximumInFragmentChromatogramOfXNearX2(*selection_, fragmentMz, 9.8);
  EXPECT_EQ(maximum.x, 10.0);
  EXPECT_NEAR(maximum.y, 1002.0, 1e-9);
  EXPECT_EQ(maximumInFragmentChromatogramOfXNearX2(*selection_, 300.0, 9.8), (XYPoint{9.8, 0.0}))
      << "no intensity: the time with the interpolated value";
  // Without a run the result is the zero point, and not the asked time with 0 as in the case
  // before.
  EXPECT_EQ(maximumInFragmentChromatogramOfXNearX2(*newSelection(nullptr), fragmentMz, 9.8), (XYPoint{0.0, 0.0}));
}

// A saved run whose fragment spectra (every 2 s from 8 to 12 min) all belong to one selection,
// with a fragment at m/z 150 eluting as a Gaussian of sigma 0.1 min at 10 min.
class FragmentPeakOfSyntheticRunTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    testing::SyntheticRunSpec spec;
    // Start 60 is 8 + 60 / 30 = 10.0 min, so one spectrum sits on the apex.
    spec.startTimes = testing::evenStartTimes(121, 8.0, 1.0 / 30.0);
    spec.grid = {400.0, 0.01, 100};
    spec.fragmentGrid = {149.5, 0.01, 100};
    spec.fragmentSpectra = true;
    spec.ions = {{.mz = 400.5,
                  .apexTime = apexTime,
                  .timeSigma = timeSigma,
                  .height = 10000.0,
                  .fragments = {{.mz = fragmentIonMz, .relativeIntensity = 0.5}}}};
    built_ = savedRun(spec);
    ASSERT_NE(built_.run, nullptr);
    selection_ = newSelection(built_.run, 400.5);
    // The selection is made after the run, so the spectra have to be joined to it here and saved
    // once more before the traces can find them.
    for (FragmentSpectrum* spectrum : built_.fragmentSpectra)
      ASSERT_TRUE(spectrum->mutablePrecursorSelections().insert(selection_).has_value());
    save();
    built_.run->chromatographicPeakModel()->setPeakWidthParameters({{0.0, 100.0}, {0.25, 0.25}, {0.0, 0.0}});
  }

  // Set-up and expectations use the same constants, so the expected peak area follows when the
  // synthetic ion is changed.
  static constexpr double fragmentIonMz = 150.0;
  static constexpr double apexTime = 10.0;
  static constexpr double timeSigma = 0.1;
  testing::SyntheticRun built_;
  PrecursorSelection* selection_ = nullptr;
};

TEST_F(FragmentPeakOfSyntheticRunTest, MaximumAndQuantitiesOfTheElutionPeak) {
  const XYPoint maximum = maximumInFragmentChromatogramOfXNearX2(*selection_, fragmentIonMz, 9.8);
  // The spectra are 1/30 = 0.033 min apart, so a tolerance of 0.02 does not let a neighbour of the
  // apex spectrum pass.
  EXPECT_NEAR(maximum.x, apexTime, 0.02);

  // Type 2 integrates the trace and type 1 fits the peak model. Both are asked at 9.9, off the
  // apex, to show that the starting time need not be exact.
  const ChromatographicQuantity integrated =
      quantifyXAtX2QuantificationTypePeakFittingWorkObjects(*selection_, fragmentIonMz, 9.9, 2, nullptr);
  const ChromatographicQuantity modelled =
      quantifyXAtX2QuantificationTypePeakFittingWorkObjects(*selection_, fragmentIonMz, 9.9, 1, nullptr);
  ASSERT_TRUE(integrated.precursorChromatogramData.has_value());
  const Interval window = integrated.integrationRange;
  // The maximum search and the quantification must sum over the same m/z window for these to be
  // equal.
  EXPECT_EQ(maximum.y, std::ranges::max(integrated.precursorChromatogramData->yValues));
  // The apex sum in the m/z window times sigma sqrt(2 pi) is the area of the elution peak.
  FragmentSpectrum* apexSpectrum = selection_->fragmentSpectrumAtTimePoint(maximum.x);
  ASSERT_NE(apexSpectrum, nullptr);
  // The arc cosine of -1 is pi, so the factor after the sum is 0.1 x 2.507 = 0.2507 min.
  const double area =
      ySumBetweenXAndX(*apexSpectrum, window.location, window.end()) * timeSigma * std::sqrt(2.0 * std::acos(-1.0));
  EXPECT_NEAR(integrated.quantity, area, 0.05 * area);
  ASSERT_TRUE(integrated.quantityDeterminationRange.has_value());
  // The integral must extend past 9.8 and 10.2 min. Two sigma to each side hold about 95 % of a
  // Gaussian, so a narrower range could miss the 5 % tolerance above.
  EXPECT_LT(integrated.quantityDeterminationRange->location, apexTime - 2 * timeSigma);
  EXPECT_GT(integrated.quantityDeterminationRange->end(), apexTime + 2 * timeSigma);
  // The fitted model is held to a wider tolerance than the integral, 25 % against 5 %.
  EXPECT_NEAR(modelled.quantity, area, 0.25 * area);
  ASSERT_TRUE(modelled.chromatographicPeakModelParameters.has_value());
}

}  // namespace
}  // namespace tessivane
