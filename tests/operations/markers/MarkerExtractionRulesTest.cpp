// Where the marker characterisation extracts: time windows of marker and fragment chromatograms at
// the run's edges, m/z ranges without a spectrum model, the forward assignment of markers to their
// nearest precursor selection, the slices of a selection's markers and point bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "operations/markers/MarkerExtractionRules.h"

namespace tessivane {
namespace {

struct WindowCase {
  double retentionTime;
  double width;
  Interval expected;
};

TEST(MarkerExtractionRulesTest, MarkerWindowsStartAtTheRunAndAreAtMostTheRunLong) {
  const Interval run{0, 100};
  const WindowCase cases[] = {
      {10, 30, {0, 30}},  // not from -5
      {50, 20, {40, 20}},
      {60, 150, {0, 100}},  // wider than the run: the run's length
      {95, 30, {80, 30}},   // not cut at the end
      {0, 30, {0, 100}},    // no retention time: the whole run
      {50, 0, {0, 100}},    // no width: the whole run
      {50, std::numeric_limits<double>::quiet_NaN(), {0, 100}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "r = " << c.retentionTime << ", w = " << c.width);
    EXPECT_EQ(markerChromatogramTimeWindow(run, c.retentionTime, c.width), c.expected);
  }
}

TEST(MarkerExtractionRulesTest, FragmentWindowsAreCutAtTheEndAndRetentionTimesOutsideTheRunTakeTheWholeRun) {
  const Interval run{0, 100};
  struct FragmentCase {
    double retentionTime;
    double width;
    Interval expected;
    bool wholeRunFromNowOn;
  };
  const FragmentCase cases[] = {
      {90, 30, {75, 25}, false},  // cut at the end, not 30 long
      {50, 20, {40, 20}, false}, {10, 30, {0, 30}, false},  {0, 30, {0, 100}, false},
      {50, 0, {0, 100}, false},  {120, 30, {0, 100}, true},  // after the end
      {-1, 30, {0, 100}, true},                              // before the start
  };
  for (const FragmentCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "r = " << c.retentionTime << ", w = " << c.width);
    const FragmentTimeWindow window = fragmentChromatogramTimeWindow(run, c.retentionTime, c.width);
    EXPECT_EQ(window.window, c.expected);
    EXPECT_EQ(window.wholeRunFromNowOn, c.wholeRunFromNowOn);
  }
}

TEST(MarkerExtractionRulesTest, WithoutASpectrumModelTheRangeLiesAroundTheMZ) {
  const Interval marker = mzRangeAroundCentroid(nullptr, 500.0, markerDefaultMZHalfWidth);
  EXPECT_DOUBLE_EQ(marker.location, 499.95);
  EXPECT_DOUBLE_EQ(marker.end(), 500.05);
  const Interval fragment = mzRangeAroundCentroid(nullptr, 300.0, fragmentDefaultMZHalfWidth);
  EXPECT_DOUBLE_EQ(fragment.location, 299.9);
  EXPECT_DOUBLE_EQ(fragment.end(), 300.1);
}

TEST(MarkerExtractionRulesTest, MarkersGoToTheNearestPrecursorAndTheLowerOfTwoEquallyNear) {
  const std::vector<double> precursors{400, 500, 600};
  EXPECT_EQ(nearestPrecursorPositions(precursors, std::vector<double>{449, 450, 551}),
            (std::vector<std::size_t>{0, 0, 2}));
  EXPECT_EQ(nearestPrecursorPositions(precursors, std::vector<double>{300, 500, 700}),
            (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(nearestPrecursorPositions(std::vector<double>{450}, std::vector<double>{300, 900}),
            (std::vector<std::size_t>{0, 0}));
  EXPECT_TRUE(nearestPrecursorPositions({}, std::vector<double>{450}).empty());
}

TEST(MarkerExtractionRulesTest, ASelectionsMarkersAreCutIntoSlicesOfAtLeastFive) {
  EXPECT_EQ(fragmentSliceSize(23, 4, 5), 5u);  // 5, 5, 5, 5 and 3
  EXPECT_EQ(fragmentSliceSize(40, 4, 5), 10u);
  EXPECT_EQ(fragmentSliceSize(12, 4, 5), 5u);
  EXPECT_EQ(fragmentSliceSize(3, 8, 5), 3u);
  EXPECT_EQ(fragmentSliceSize(7, 0, 5), 7u);
}

TEST(MarkerExtractionRulesTest, PointBytesHoldSixteenBytesAPoint) {
  const std::vector<XYPoint> points{{0.5, 10}, {1.0, 20}};
  const Data bytes = pointDataBytes(points);
  EXPECT_EQ(bytes.size(), 32u);
  EXPECT_EQ(pointsOfPointDataBytes(bytes), points);
}

}  // namespace
}  // namespace tessivane
