// The intact-ion candidates of a fragment trace in the precursor selection window: the trace peak
// measure, the filters a candidate passes (threshold, intensity, top time), the curve distance and
// the comparison range, on an in-memory centroided spectrum and in-memory traces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/PeakWidthFunction.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "operations/correlation/PrecursorCandidateSearch.h"
#include "operations/correlation/TracePeak.h"
#include "operations/correlation/TransientSummedSpectrum.h"

namespace tessivane {
namespace {

// In minutes, in the middle of the sampled range. With the step below, the apex falls on point (10
// - 9) / 0.02 = 50, an index that tests below rely on.
constexpr double candidateSearchFragmentApex = 10.0;
constexpr double candidateSearchTimeStep = 0.02;

// A Gauss-shaped elution profile of the given full width at half height sampled from 9 to 11 minutes.
std::vector<XYPoint> candidateSearchElutionProfile(double apex, double fullWidth, double height,
                                                   double step = candidateSearchTimeStep) {
  std::vector<XYPoint> points;
  // Adding the step again and again gathers rounding errors, and the small allowance keeps the
  // point at 11 from being lost. A step of 0.02 gives 101 points, one of 0.1 gives 21.
  for (double t = 9.0; t <= 11.0 + 1e-9; t += step) {
    const double u = (t - apex) / fullWidth;
    // The factor -4 ln 2 makes the width a full width at half height: half a width from the apex u
    // is 0.5 and the exponent is -ln 2. With a width of 0.3 and an apex at 10, the curve is at
    // half its height at 10.15.
    points.push_back({t, height * std::exp(-4.0 * std::numbers::ln2 * u * u)});
  }
  return points;
}

std::shared_ptr<SpectrumModel> candidateSearchSpectrumModel() {
  auto model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  model->setXAxisModelCoefficients({0.0, 0.01, 1.0});
  // The description is changed in a local copy, so it has to be set again for the constant width
  // to take effect.
  PeakDescription description = model->peakDescription();
  description.peakWidthCalculatorID = PeakWidthCalculatorID{std::string(peakWidthKinds::constant), {0.02f}};
  model->setPeakDescription(std::move(description));
  return model;
}

// The run of the tests: the traces of the ions by m/z, the time windows asked for, and a peak model
// that measures peaks in the data alone.
class PrecursorCandidateSearchTest : public ::testing::Test {
protected:
  // The trace function keeps a pointer to the fixture, so the run must not outlive the test. It
  // reads the traces when called, so a test may change them after making the run.
  PrecursorCandidateRun run(bool withPeakModel = true) {
    PrecursorCandidateRun answer;
    answer.parallelFragmentation = true;
    if (withPeakModel)
      answer.peakModel = std::make_shared<ChromatogramPeakModel>(nullptr, "run", ChromatographicPeakWidthTable{});
    answer.trace = [this](std::span<const XBounds> mzRanges, double time1, double time2) {
      // Every request is recorded, which lets tests see whether traces were asked for at all and
      // over which times.
      timeWindows.push_back({time1, time2});
      std::vector<std::vector<XYPoint>> answered;
      for (const XBounds& range : mzRanges) {
        // The entry is added before any ion is looked up, so a range without ions still gets an
        // empty trace and answers stay in the order of the ranges. Two ions in one range would be
        // appended one after the other, out of time order.
        std::vector<XYPoint>& points = answered.emplace_back();
        for (const auto& [mz, trace] : traces)
          if (range.low <= mz && mz <= range.high)
            for (const XYPoint& point : trace)
              if (time1 <= point.x && point.x <= time2) points.push_back(point);
      }
      return answered;
    };
    return answer;
  }

  // Centroids at 500.0, 500.5 and 501.0.
  TransientSummedSpectrum spectrum() const {
    return TransientSummedSpectrum({{500.0, 1.0e4}, {500.5, 2.0e4}, {501.0, 3.0e4}}, candidateSearchSpectrumModel(),
                                   true);
  }

  // The default window reaches from 499.5 to 501.5 and holds all three centroids, and a threshold
  // of 0 lets every positive trace pass. A test that loses a candidate under these defaults
  // therefore loses it to another filter.
  Expected<std::vector<PrecursorCandidate>> search(const PrecursorCandidateRun& searchedRun,
                                                   std::optional<double> threshold = 0.0,
                                                   PrecursorSelectionWindow window = {500.5, 1.0, 1.0}) {
    return precursorCandidatesInSelectionWindow(spectrum(), searchedRun, fragment, window, threshold);
  }

  // The order of the candidates is kept, so comparing the result with a list checks their order as
  // well.
  std::vector<double> mzOf(const std::vector<PrecursorCandidate>& candidates) const {
    std::vector<double> mz;
    for (const PrecursorCandidate& candidate : candidates) mz.push_back(candidate.xValue);
    return mz;
  }

  // These members are made anew for each test, so changes to them don't carry over. The first ion
  // is the fragment's profile times 20, the second elutes 0.05 minutes later and is wider, and the
  // third elutes 0.6 minutes later.
  std::vector<XYPoint> fragment = candidateSearchElutionProfile(candidateSearchFragmentApex, 0.3, 1000.0);
  std::map<double, std::vector<XYPoint>> traces{
      {500.0, candidateSearchElutionProfile(candidateSearchFragmentApex, 0.3, 20000.0)},
      {500.5, candidateSearchElutionProfile(candidateSearchFragmentApex + 0.05, 0.35, 40000.0)},
      {501.0, candidateSearchElutionProfile(candidateSearchFragmentApex + 0.6, 0.3, 60000.0)},
  };
  std::vector<std::pair<double, double>> timeWindows;
};

TEST_F(PrecursorCandidateSearchTest, NothingIsSearchedWithoutTracePointsOrParallelFragmentation) {
  fragment.clear();
  Expected<std::vector<PrecursorCandidate>> withoutPoints = search(run());
  ASSERT_TRUE(withoutPoints.has_value());
  EXPECT_TRUE(withoutPoints->empty());

  // The fragment gets its points back, so that only the missing parallel fragmentation can stop
  // the second search.
  fragment = candidateSearchElutionProfile(candidateSearchFragmentApex, 0.3, 1000.0);
  PrecursorCandidateRun serial = run();
  serial.parallelFragmentation = false;
  Expected<std::vector<PrecursorCandidate>> withoutParallelFragmentation = search(serial);
  ASSERT_TRUE(withoutParallelFragmentation.has_value());
  EXPECT_TRUE(withoutParallelFragmentation->empty());
  // Neither search may even ask for traces: both conditions have to be tested before the run is
  // read.
  EXPECT_TRUE(timeWindows.empty());
}

TEST_F(PrecursorCandidateSearchTest, IonsElutingWithTheFragmentAreKeptInSpectrumOrderWithTheirDistances) {
  Expected<std::vector<PrecursorCandidate>> candidates = search(run());
  ASSERT_TRUE(candidates.has_value()) << candidates.error().description();
  // 501.0 peaks 0.6 minutes later: its top lies outside the tolerance.
  ASSERT_EQ(mzOf(*candidates), (std::vector<double>{500.0, 500.5}));
  // The candidate's intensity is that of the centroid in the spectrum, 1.0e4, and not the height
  // of its trace, 20000.
  EXPECT_EQ((*candidates)[0].yValue, 1.0e4);
  // The same profile up to a factor is at distance 0; a slightly later, wider one is not.
  EXPECT_NEAR((*candidates)[0].curveDistance, 0.0, 1e-9);
  EXPECT_GT((*candidates)[1].curveDistance, 0.1);
  EXPECT_LT((*candidates)[1].curveDistance, 200.0);
}

TEST_F(PrecursorCandidateSearchTest, ASelectionWithoutOffsetsSearchesATenthOfAnMzOnEachSide) {
  // The window is 500.35 to 500.55, which takes in 500.5 and leaves out 500.0 and 501.0.
  Expected<std::vector<PrecursorCandidate>> candidates = search(run(), 0.0, PrecursorSelectionWindow{500.45, {}, {}});
  ASSERT_TRUE(candidates.has_value());
  EXPECT_EQ(mzOf(*candidates), (std::vector<double>{500.5}));
  // A selection without m/z searches around 0, where no ion lies.
  Expected<std::vector<PrecursorCandidate>> withoutMz = search(run(), 0.0, PrecursorSelectionWindow{});
  ASSERT_TRUE(withoutMz.has_value());
  EXPECT_TRUE(withoutMz->empty());
  EXPECT_DOUBLE_EQ((PrecursorSelectionWindow{500.45, {}, {}}.lowerBound()), 500.35);
  // A given offset replaces the tenth on its side: 500.45 + 2.0 = 502.45.
  EXPECT_DOUBLE_EQ((PrecursorSelectionWindow{500.45, {}, 2.0}.upperBound()), 502.45);
}

TEST_F(PrecursorCandidateSearchTest, TheThresholdKeepsATraceMaximumEqualToItAndDropsALowerOne) {
  // One ion is left, so the number of candidates tells directly whether it passed the threshold.
  traces.erase(500.5);
  traces.erase(501.0);
  // The maximum is read from the trace instead of written as 20000, since the summed time steps
  // may miss the apex by a rounding error and the equality case needs the exact value.
  const double maximum = traces[500.0][static_cast<std::size_t>(indexOfFirstIntensityMaximum(traces[500.0]))].y;
  const struct {
    std::optional<double> threshold;
    std::size_t kept;
  } cases[] = {{std::nullopt, 1}, {maximum, 1}, {std::nextafter(maximum, 1e9), 0}};
  // Without a threshold the ion is kept. The last case is the next larger double, the smallest
  // step that can tell "at least" from "greater than".
  for (const auto& c : cases) {
    Expected<std::vector<PrecursorCandidate>> candidates = search(run(), c.threshold);
    ASSERT_TRUE(candidates.has_value());
    EXPECT_EQ(candidates->size(), c.kept) << c.threshold.value_or(-1);
  }
}

TEST_F(PrecursorCandidateSearchTest, ACandidateLessIntenseThanTheFragmentPeakIsDropped) {
  traces = {{500.0, candidateSearchElutionProfile(candidateSearchFragmentApex, 0.3, 999.0)},
            {500.5, candidateSearchElutionProfile(candidateSearchFragmentApex, 0.3, 1000.0)}};
  // Both traces share the fragment's apex and width, so only their heights decide: 999 is below
  // the fragment's 1000 and is dropped, while an equal height is kept.
  Expected<std::vector<PrecursorCandidate>> candidates = search(run());
  ASSERT_TRUE(candidates.has_value());
  EXPECT_EQ(mzOf(*candidates), (std::vector<double>{500.5}));
}

TEST_F(PrecursorCandidateSearchTest, TheTopTimeToleranceIsAFifthOfTheCandidateWidthButAtLeast0166) {
  // A fifth of 0.5 is 0.1, below the minimum, so 0.166 applies; a fifth of 2.0 is 0.4 and applies
  // itself.
  EXPECT_DOUBLE_EQ(peakCentroidTolerance(0.5), 0.166);
  EXPECT_DOUBLE_EQ(peakCentroidTolerance(2.0), 0.4);
  // Peaks 0.3 wide: 0.15 minutes apart still match, 0.2 minutes apart no longer.
  traces = {{500.0, candidateSearchElutionProfile(candidateSearchFragmentApex + 0.14, 0.3, 5000.0)},
            {500.5, candidateSearchElutionProfile(candidateSearchFragmentApex - 0.2, 0.3, 5000.0)}};
  // A fifth of 0.3 is only 0.06, so the minimum of 0.166 decides: 0.14 minutes later is inside,
  // 0.2 minutes earlier is outside. Heights of 5000 keep the intensity filter out of the result.
  Expected<std::vector<PrecursorCandidate>> candidates = search(run());
  ASSERT_TRUE(candidates.has_value());
  EXPECT_EQ(mzOf(*candidates), (std::vector<double>{500.0}));
}

TEST_F(PrecursorCandidateSearchTest, APeakTheModelCannotMeasureTakesAFixedWindowAroundItsMaximum) {
  // Without a model the peak can't be measured, which leads to the fixed window from 9.934 to
  // 10.134, not symmetric about the maximum.
  const TracePeak peak = measureTracePeak(fragment, candidateSearchFragmentApex, nullptr);
  EXPECT_DOUBLE_EQ(peak.position, candidateSearchFragmentApex);
  EXPECT_DOUBLE_EQ(peak.start, candidateSearchFragmentApex - 0.066);
  EXPECT_DOUBLE_EQ(peak.end, candidateSearchFragmentApex - 0.066 + 0.2);
  EXPECT_EQ(peak.positionIndex, 50);
  EXPECT_DOUBLE_EQ(peak.intensity, 1000.0);

  ASSERT_TRUE(search(run(false)).has_value());
  ASSERT_FALSE(timeWindows.empty());
  // The traces are asked for over the fixed window widened by 0.6 minutes on both sides: 9.934 -
  // 0.6 = 9.334 and 10.134 + 0.6 = 10.734.
  EXPECT_NEAR(timeWindows.front().first, candidateSearchFragmentApex - 0.666, 1e-12);
  EXPECT_NEAR(timeWindows.front().second, candidateSearchFragmentApex + 0.734, 1e-12);
}

// The intensity-weighted mean time of points [first, behind).
double candidateSearchWeightedMeanTime(std::span<const XYPoint> points, std::size_t first, std::size_t behind) {
  // The point at behind is not included. The intensities must not add up to 0, or the mean is not
  // a number.
  double weighted = 0, sum = 0;
  for (std::size_t i = first; i < behind; ++i) {
    weighted += points[i].x * points[i].y;
    sum += points[i].y;
  }
  return weighted / sum;
}

TEST_F(PrecursorCandidateSearchTest, TheCentroidIsTakenOverFivePointsAroundTheTopOrOverANarrowPeak) {
  // A skewed peak, so that the two ranges give different means.
  std::vector<XYPoint> skewed = candidateSearchElutionProfile(candidateSearchFragmentApex, 0.3, 1000.0);
  // From the old top on, the points are raised by a growing factor: 1 at index 50, 1.5 at index
  // 60. This moves the maximum to index 52, at about 10.04 minutes, which is why it is searched
  // for again below.
  for (std::size_t i = 50; i < skewed.size(); ++i) skewed[i].y *= 1.0 + 0.5 * static_cast<double>(i - 50) / 10.0;
  const ChromatogramPeakModel model(nullptr, "run", {});
  const TracePeak wide = measureTracePeak(skewed, skewed[indexOfFirstIntensityMaximum(skewed)].x, &model);
  // A range of five points or fewer would be averaged whole, and the test could not tell the two
  // rules apart.
  ASSERT_GT(wide.endIndex - wide.startIndex, 5);
  const auto top = static_cast<std::size_t>(wide.positionIndex);
  // The five points run from two before the top to two behind it; top + 3 is the excluded end.
  EXPECT_DOUBLE_EQ(wide.centroid, candidateSearchWeightedMeanTime(skewed, top - 2, top + 3));

  // Points 0.1 minutes apart: the fixed window holds two of them, the range is widened to three.
  const std::vector<XYPoint> sparse = candidateSearchElutionProfile(candidateSearchFragmentApex, 0.3, 1000.0, 0.1);
  const TracePeak narrow = measureTracePeak(sparse, candidateSearchFragmentApex, nullptr);
  // The fixed window from 9.934 to 10.134 holds only the points at 10.0 and 10.1. The end index
  // lies one behind the last point, so the difference is the number of points.
  EXPECT_EQ(narrow.endIndex - narrow.startIndex, 3);
  EXPECT_DOUBLE_EQ(narrow.centroid, candidateSearchWeightedMeanTime(sparse, static_cast<std::size_t>(narrow.startIndex),
                                                                    static_cast<std::size_t>(narrow.endIndex)));
}

TEST(PrecursorCandidateComparisonRange, BothEndsMoveTowardsEarlierPointsAndAPeakFarBehindItsRangeLeavesNone) {
  const struct {
    std::int64_t startIndex, positionIndex, endIndex;
    std::size_t points;
    FragmentComparisonRange expected;
  } cases[] = {
      {10, 14, 20, 100, {8, 18}},  // rise 4: both ends two points earlier
      {10, 15, 20, 100, {8, 18}},  // rise 5 halves to 2
      {1, 9, 20, 100, {0, 16}},    // cut at the first point
      {10, 10, 20, 15, {10, 15}},  // cut at the number of points
      {10, 40, 13, 100, {0, -2}},  // maximum far behind the range: inverted
  };
  // Both ends move forward by half the rise, the distance from start to maximum, rounded down. For
  // 1, 9, 20 the rise is 8 and the shift 4: the start would be -3 and is cut to 0, the end becomes
  // 16. The start is limited to 0 and the end to the number of points, but the end has no lower
  // limit.
  for (const auto& c : cases) {
    TracePeak peak;
    peak.startIndex = c.startIndex;
    peak.positionIndex = c.positionIndex;
    peak.endIndex = c.endIndex;
    EXPECT_EQ(fragmentComparisonRange(peak, c.points), c.expected) << c.startIndex << " " << c.positionIndex;
  }
  // Indices and size must be signed: with a rise of 30 the end is 13 - 15 = -2, and an unsigned
  // size would turn into a huge count. Callers have to treat a size of 0 or less as nothing to
  // compare.
  EXPECT_LE((FragmentComparisonRange{0, -2}.size()), 0);
}

TEST_F(PrecursorCandidateSearchTest, TracesOfOnePointOrWithoutNumericTimesGiveNoFaultyCandidates) {
  fragment = {{candidateSearchFragmentApex, 1000.0}};
  // A single point has no measurable width. Only the absence of an error is required, not a
  // certain number of candidates.
  ASSERT_TRUE(search(run()).has_value());

  fragment = candidateSearchElutionProfile(candidateSearchFragmentApex, 0.3, 1000.0);
  // Comparisons with NaN are false, so a time window derived from such times selects no trace
  // points. The check below also holds when no candidate is left.
  for (XYPoint& point : fragment) point.x = std::numeric_limits<double>::quiet_NaN();
  Expected<std::vector<PrecursorCandidate>> candidates = search(run());
  ASSERT_TRUE(candidates.has_value());
  for (const PrecursorCandidate& candidate : *candidates) EXPECT_FALSE(std::isnan(candidate.curveDistance));

  traces[500.0].clear();
  // The time is valid, so this point passes the trace function's time filter and its NaN intensity
  // reaches the search. The ion at 501.0 keeps its trace but elutes too late, so no candidate may
  // remain.
  traces[500.5] = {{candidateSearchFragmentApex, std::numeric_limits<double>::quiet_NaN()}};
  fragment = candidateSearchElutionProfile(candidateSearchFragmentApex, 0.3, 1000.0);
  candidates = search(run());
  ASSERT_TRUE(candidates.has_value());
  EXPECT_TRUE(candidates->empty());
}

}  // namespace
}  // namespace tessivane
