// Tests of peak localisation in extracted ion chromatograms and of the environment check.
#include <gtest/gtest.h>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/peaks/PeakLocalization.h"
#include "numerics/peaks/PeakTestSupport.h"

namespace tessivane {
namespace {

using testing::sampledPeak;

// A main peak at 10 with a smaller neighbour at 12, both tailed. The last two arguments are given
// for the first trace alone, so that their contribution enters the sum once.
std::vector<XYPoint> twoPeaks() {
  std::vector<XYPoint> points = sampledPeak({10, 0.05, 1000, 0.05, true}, 5, 20, 1.0 / 60.0, 20.0, 2.0);
  const std::vector<XYPoint> second = sampledPeak({12, 0.05, 400, 0.05, true}, 5, 20, 1.0 / 60.0);
  // Adding by index works because both traces are sampled over the same range with the same step.
  for (std::size_t i = 0; i < points.size(); ++i) points[i].y += second[i].y;
  return points;
}

// Linear scan for the nearest time. The strict comparison keeps the earlier index on a tie, and an
// empty list gives 0.
std::size_t indexAt(const std::vector<XYPoint>& points, double time) {
  std::size_t best = 0;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (std::fabs(points[i].x - time) < std::fabs(points[best].x - time)) best = i;
  return best;
}

TEST(PeakLocalization, TrendAndBoundarySearch) {
  // The maximum 5 is at index 2, followed by a plateau of 2, 2 and then zeros. The values ahead of
  // index 5 are 0 and 0, which is how the mean there becomes exactly 0.
  const std::vector<double> v{1, 3, 5, 4, 2, 2, 0, 0};
  struct Case {
    const char* what;
    std::size_t index;
    SearchDirection direction;
    Trend trend;
  };
  const Case cases[] = {
      {"first index backward", 0, SearchDirection::backward, Trend::none},
      {"last index forward", 7, SearchDirection::forward, Trend::none},
      {"beyond the values", 8, SearchDirection::forward, Trend::none},
      {"uphill forward", 1, SearchDirection::forward, Trend::rising},
      {"downhill forward", 2, SearchDirection::forward, Trend::falling},
      {"mean exactly 0", 5, SearchDirection::forward, Trend::zeroMean},
  };
  for (const Case& c : cases) EXPECT_EQ(trendClassification(v, c.index, c.direction), c.trend) << c.what;
  // Starting at the top, the search runs downhill over the plateau and the zeros to the last
  // index, and backward to the first one.
  EXPECT_EQ(boundarySearch(v, 2, SearchDirection::forward), 7u);
  EXPECT_EQ(boundarySearch(v, 2, SearchDirection::backward), 0u);
  EXPECT_EQ(boundarySearch(v, 1, SearchDirection::forward), 1u) << "uphill: stays";
  // An index behind the last value is reported as notFound, not clamped.
  EXPECT_EQ(boundarySearch(v, 8, SearchDirection::forward), notFound);
}

TEST(PeakLocalization, FindsTheNearbyPeakWithAndWithoutPeakMatching) {
  const std::vector<XYPoint> points = twoPeaks();
  // The context may be null because the points are passed in; these tests use no stored
  // chromatogram.
  const ChromatogramPeakModel model(nullptr, "c", {});
  Expected<MarquardtFit> work = ChromatogramPeakModel::allocateWorkObjectsForFittingFunction();
  ASSERT_TRUE(work.has_value());
  // The exponential tail moves the top to the right of the center 10, so the search for the apex
  // begins at 10.05.
  const std::size_t apex = indexAt(points, 10.05);
  for (bool matching : {false, true}) {
    // Starting points before, near and after the top: the search has to climb from either side.
    for (double startTime : {10.0, 10.04, 10.1}) {
      IndexRange range;
      const std::size_t found = model.localizePeakInChromatogramCloseToIndexUsingPeakMatchingWorkObjectsPeakIndexRange(
          points, indexAt(points, startTime), matching, &*work, range);
      // Checked first, so that the index comparisons below work on a real index.
      ASSERT_NE(found, notFound) << "matching " << matching << ", start " << startTime;
      // The indexes are unsigned, so the distance is taken as larger minus smaller; a plain
      // difference could wrap around. Three points are 0.05 minutes.
      EXPECT_LE(std::max(found, apex) - std::min(found, apex), 3u)
          << "matching " << matching << ", start " << startTime;
      EXPECT_GE(found, range.location);
      EXPECT_LT(found, range.end());
      if (!matching) {
        EXPECT_GE(range.length, 11u) << "at least ten intervals";
      }
      // 11.5 lies between the two peaks at 10 and 12. The end of a range is exclusive, hence the -
      // 1.
      EXPECT_LT(points[range.end() - 1].x, 11.5) << "the neighbour peak stays outside";
    }
  }
}

TEST(PeakLocalization, WindowStartsAMinuteBeforeTheStartPointAndNotBeforeZero) {
  const ChromatogramPeakModel model(nullptr, "c", {});
  // Index 30 lies at 0.5 minutes. A minute earlier would be -0.5, so the window has to begin at 0.
  const std::vector<XYPoint> points = sampledPeak({0.6, 0.05, 1000, 0, true}, 0, 10, 1.0 / 60.0, 1.0);
  Expected<MarquardtFit> work = ChromatogramPeakModel::allocateWorkObjectsForFittingFunction();
  ASSERT_TRUE(work.has_value());
  IndexRange range;
  (void)model.localizePeakInChromatogramCloseToIndexUsingPeakMatchingWorkObjectsPeakIndexRange(points, 30, false,
                                                                                               &*work, range);
  ASSERT_FALSE(work->xValues.empty()) << "the window's times are written into the work objects";
  EXPECT_EQ(work->xValues.front(), 0.0);
  // The window stops short of 3.0 minutes: with points a sixtieth apart, the last time may be that
  // of index 179, 2.983, or of its predecessor, 2.967.
  EXPECT_LT(work->xValues.back(), 3.0);
  EXPECT_GT(work->xValues.back(), 2.95);
}

TEST(PeakLocalization, OutOfRangeStartAndEmptySignal) {
  const ChromatogramPeakModel model(nullptr, "c", {});
  // An amplitude of 0 makes a trace of zeros: 121 points from 9 to 11, with index 60 in the
  // middle.
  const std::vector<XYPoint> points = sampledPeak({10, 0.05, 0, 0, true}, 9, 11, 1.0 / 60.0);
  IndexRange range;
  EXPECT_EQ(model.localizePeakInChromatogramCloseToIndexUsingPeakMatchingWorkObjectsPeakIndexRange(
                points, points.size(), false, nullptr, range),
            notFound);
  // A start index behind the points still sets the output: an empty range located at that index.
  EXPECT_EQ(range, (IndexRange{points.size(), 0}));
  for (bool matching : {false, true})
    EXPECT_EQ(model.localizePeakInChromatogramCloseToIndexUsingPeakMatchingWorkObjectsPeakIndexRange(
                  points, 60, matching, nullptr, range),
              notFound)
        << "a maximum of intensity 0, matching " << matching;
  (void)model.localizePeakInChromatogramCloseToIndexUsingPeakMatchingWorkObjectsPeakIndexRange(points, 60, false,
                                                                                               nullptr, range);
  // Together with the next line: the range encloses the start index 60 even though no peak was
  // reported.
  EXPECT_LE(range.location, 60u) << "the range is set all the same";
  EXPECT_GT(range.end(), 60u);

  // Seven points, from 0.9 to 1.0; an eighth would lie at 1.0167, just beyond the limit of 1.016.
  const std::vector<XYPoint> short8 = sampledPeak({1, 0.05, 100, 0, true}, 0.9, 1.016, 1.0 / 60.0);
  ASSERT_EQ(short8.size(), 7u);
  EXPECT_NE(model.localizePeakInChromatogramCloseToIndexUsingPeakMatchingWorkObjectsPeakIndexRange(short8, 2, false,
                                                                                                   nullptr, range),
            notFound);
  // The exclusive end equals the number of points. A range not cut there would lead callers to
  // read past the last one.
  EXPECT_EQ(range.end(), 7u) << "the range of eleven points is cut at the last point";
}

TEST(PeakLocalization, EnvironmentCheck) {
  const std::vector<XYPoint> isolated = sampledPeak({10, 0.05, 1000, 0, true}, 9, 11, 1.0 / 60.0, 5.0);
  const std::size_t apex = indexAt(isolated, 10.0);
  // Thirteen points centered on the apex, six to each side: 0.1 minutes, or two sigma, either way.
  const IndexRange peakRange{apex - 6, 13};
  EXPECT_TRUE(isPeakBasedOnEnvironmentChecks(isolated, apex, peakRange));
  // A maximum at the first index has nothing before it to compare with, and a range that ends at
  // the last point has nothing after it.
  EXPECT_FALSE(isPeakBasedOnEnvironmentChecks(isolated, 0, IndexRange{0, 5})) << "maximum at index 0";
  EXPECT_FALSE(isPeakBasedOnEnvironmentChecks(isolated, isolated.size(), peakRange)) << "beyond the points";
  EXPECT_FALSE(isPeakBasedOnEnvironmentChecks(isolated, apex, IndexRange{apex, isolated.size() - apex}))
      << "a range that reaches the last point";

  // Points more than 0.12 minutes from the center are raised to the height of the apex. The peak
  // range reaches out to 0.1, so its own points stay as they were and the environment alone
  // decides the result.
  std::vector<XYPoint> flanked = isolated;
  for (XYPoint& p : flanked)
    if (std::fabs(p.x - 10.0) > 0.12) p.y = isolated[apex].y;
  EXPECT_FALSE(isPeakBasedOnEnvironmentChecks(flanked, apex, peakRange)) << "flanks as high as the peak";
}

}  // namespace
}  // namespace tessivane
