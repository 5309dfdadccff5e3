// Tests of the parallel fragment comparison's arithmetic: the placeholder, the peak counts, the
// rebuilt spectrum's joins and zero points, the nearest shown peak and the trace's scale factor.
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/spectrum/rules/ParallelFragmentRules.h"

namespace tessivane::testing {
namespace {

namespace ParallelRules = ParallelFragmentRules;

// The zeros keep the line flat between the ends. They are not placed symmetrically: the first
// stands 10 above the start, the last 1 below the end, and the points stay in ascending x.
TEST(ParallelFragmentRules, ThePlaceholderHasIntensityOneAtBothEndsOnly) {
  EXPECT_EQ(ParallelRules::emptyDisplayPoints(ParallelRules::SpectrumSpan{200.0, 1200.0}),
            (std::vector<XYPoint>{{200.0, 1.0}, {210.0, 0.0}, {1199.0, 0.0}, {1200.0, 1.0}}));
  const std::vector<XYPoint> none = ParallelRules::emptyDisplayPoints(ParallelRules::placeholderSpan);
  EXPECT_DOUBLE_EQ(none.front().x, 0.0);
  EXPECT_DOUBLE_EQ(none.back().x, 100.0);
}

// The request is signed and the result is not, so a negative request must be caught before
// conversion: -5 turned into size_t would be a huge number and come out as 10 instead of 0. The
// two int64 extremes check the same at the limits, and with no evaluated peaks a request for 4
// gives 0.
TEST(ParallelFragmentRules, CountsAreKeptWithinTheEvaluatedPeaks) {
  struct Case {
    std::int64_t requested;
    std::size_t evaluated;
    std::size_t shown;
  };
  const Case cases[] = {{-5, 10, 0},
                        {std::numeric_limits<std::int64_t>::min(), 10, 0},
                        {0, 10, 0},
                        {3, 10, 3},
                        {10, 10, 10},
                        {11, 10, 10},
                        {std::numeric_limits<std::int64_t>::max(), 10, 10},
                        {4, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(ParallelRules::clampedPeakCount(c.requested, c.evaluated), c.shown) << c.requested;
}

// The result is an index into the ascending distances, so it ends at size - 1: 7.0 gives 3, not 4.
// A value equal to a distance takes that distance, 0.4 giving 1. The result 0 also stands for
// values below the first distance and for an empty list, so it doesn't prove that a distance was
// reached.
TEST(ParallelFragmentRules, TheSliderShowsTheIndexOfTheLastDistanceNotAboveIt) {
  const std::vector<double> distances{0.1, 0.4, 0.7, 1.0};
  struct Case {
    double value;
    std::size_t count;
  };
  const Case cases[] = {{0.0, 0}, {0.05, 0}, {0.2, 0}, {0.4, 1}, {0.5, 1}, {0.7, 2}, {0.99, 2}, {1.0, 3}, {7.0, 3}};
  for (const Case& c : cases) EXPECT_EQ(ParallelRules::peakCountForSimilarity(distances, c.value), c.count) << c.value;
  EXPECT_EQ(ParallelRules::peakCountForSimilarity({}, 0.5), 0U);
  const std::vector<double> one{0.3};
  EXPECT_EQ(ParallelRules::peakCountForSimilarity(one, 0.9), 0U);
}

// A spectrum from 100 to 200 with a point every 0.1 of intensity 10 and an uncertainty of 0.05.
ParallelRules::RebuildSource evenSource(double startX = 100.0, double endX = 200.0) {
  return ParallelRules::RebuildSource{
      .span = {startX, endX},
      .xUncertaintyAtX = [](double) { return 0.05; },
      .pointsBetween =
          [](double a, double b) {
            std::vector<XYPoint> points;
            // Positions are computed from an integer index rather than by adding 0.1 repeatedly,
            // so rounding errors don't build up over the 1001 points.
            for (int i = 0; i <= 1000; ++i) {
              const double x = 100.0 + 0.1 * i;
              // The slack of 1e-9 keeps points that lie on a limit: 100.0 + 0.1 * i is seldom the
              // exact decimal, and a plain comparison could lose one and upset the expected
              // counts.
              if (x >= a - 1e-9 && x <= b + 1e-9) points.push_back({x, 10.0});
            }
            return points;
          },
  };
}

// The source's own points have intensity 10, so a point of exactly 0 was added by the rebuild.
std::vector<double> zeroPositions(const std::vector<XYPoint>& points) {
  std::vector<double> zeros;
  for (const XYPoint& point : points)
    if (point.y == 0.0) zeros.push_back(point.x);
  return zeros;
}

// An extension is a start and a length. Zero points stand one uncertainty, 0.05, outside a joined
// stretch, and the test checks their positions, the number of real points and that x rises
// throughout.
TEST(ParallelFragmentRules, RebuiltPeaksAreJoinedAndClosedTowardsGaps) {
  struct Case {
    const char* what;
    std::vector<Interval> extensions;
    ParallelRules::RebuildSource source;
    std::vector<double> zeros;
    std::size_t peakPoints;
  };
  // The first case takes 150.0 to 150.3, four points, with zeros at 150.0 - 0.05 and 150.3 + 0.05.
  // Between separate peaks there is one zero, after the earlier peak; the later one gets none
  // before it. The narrow gap runs from 150.2 to 150.23, 0.03 wide and below 0.05. At the edges,
  // zeros at 99.97 and 200.03 would leave the span of 100 to 200 and are dropped.
  const Case cases[] = {
      {"one peak, closed on both sides", {{150.0, 0.3}}, evenSource(), {149.95, 150.35}, 4},
      {"two apart, in any order: a zero point closes the first towards the gap",
       {{160.0, 0.2}, {150.0, 0.2}},
       evenSource(),
       {149.95, 150.25, 160.25},
       6},
      {"overlapping: joined without a zero between or a point twice", {{150.0, 0.4}, {150.2, 0.4}}, evenSource(), {149.95, 150.65}, 7},
      {"one wholly inside the previous is dropped", {{150.0, 0.5}, {150.1, 0.2}}, evenSource(), {149.95, 150.55}, 6},
      {"a gap narrower than the uncertainty gets no zero", {{150.0, 0.2}, {150.23, 0.2}}, evenSource(), {149.95, 150.48}, 5},
      {"leading zero left out below the start", {{100.02, 0.2}}, evenSource(), {100.27}, 2},
      {"closing zero left out beyond the end", {{199.7, 0.28}}, evenSource(), {199.65}, 3},
      {"no extensions: nothing", {}, evenSource(), {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<XYPoint> points = ParallelRules::rebuiltPeaks(c.extensions, c.source);
    const std::vector<double>& expectedZeros = c.zeros;
    const std::vector<double> zeros = zeroPositions(points);
    // This must stop the case on a mismatch, because the loop after it indexes both lists by the
    // first one's size.
    ASSERT_EQ(zeros.size(), expectedZeros.size());
    for (std::size_t i = 0; i < zeros.size(); ++i) EXPECT_NEAR(zeros[i], expectedZeros[i], 1e-9) << i;
    EXPECT_EQ(points.size() - zeros.size(), c.peakPoints);
    // Strictly less, so a point taken twice where extensions overlap fails as well as one out of
    // order.
    for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(points[i - 1].x, points[i].x) << "ascending at " << i;
  }
}

// The half-way points are 105 and 120: a press exactly there takes the lower peak, and 0.1 further
// the upper one. Presses outside the peaks take the first or last.
TEST(ParallelFragmentRules, APressTakesTheNearestShownPeakAndTheLowerHalfWay) {
  const std::vector<double> peaks{100.0, 110.0, 130.0};
  struct Case {
    double x;
    std::size_t index;
  };
  const Case cases[] = {{50.0, 0}, {100.0, 0}, {104.9, 0}, {105.0, 0}, {105.1, 1}, {120.0, 1}, {120.1, 2}, {500.0, 2}};
  for (const Case& c : cases) EXPECT_EQ(ParallelRules::nearestPeakIndex(peaks, c.x), c.index) << c.x;
  const std::vector<double> one{42.0};
  EXPECT_EQ(ParallelRules::nearestPeakIndex(one, 0.0), 0U);
}

// The factor is the reference's sum over the trace's sum, with the trace read at the reference's
// times. The window starts at 10 and is 2 wide, so it holds the three reference points, which sum
// to 500.
TEST(ParallelFragmentRules, TheTraceIsScaledToTheChromatogramsIntensityInTheWindow) {
  const std::vector<XYPoint> reference{{10.0, 100.0}, {11.0, 300.0}, {12.0, 100.0}};
  struct Case {
    const char* what;
    std::vector<XYPoint> trace;
    double factor;
  };
  // A trace of 2 at both ends reads 2 at the times 10, 11 and 12, giving 500 / 6. A trace that
  // starts at 11 is compared with 300 + 100 alone, so times it doesn't cover don't distort the
  // ratio. A sum of 0 can't be divided by and gives 1.
  const Case cases[] = {
      {"covering the window: the sums' ratio", {{10.0, 1.0}, {11.0, 3.0}, {12.0, 1.0}}, 100.0},
      {"interpolated between its own times", {{9.5, 2.0}, {12.5, 2.0}}, 500.0 / 6.0},
      {"starting late: the reference from its start", {{11.0, 5.0}, {12.0, 5.0}}, 400.0 / 10.0},
      {"ending early: the reference to its end", {{10.0, 1.0}, {11.0, 1.0}}, 400.0 / 2.0},
      {"summing to nothing: unscaled", {{10.0, 0.0}, {12.0, 0.0}}, 1.0},
      {"a single point inside", {{11.0, 6.0}}, 300.0 / 6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(ParallelRules::traceScaleFactor(reference, c.trace, Interval{10.0, 2.0}), c.factor, 1e-9);
  }
  // With no reference there is nothing to scale to, so even a trace that covers the window keeps
  // the factor 1.
  EXPECT_DOUBLE_EQ(ParallelRules::traceScaleFactor({}, cases[0].trace, Interval{10.0, 2.0}), 1.0);
}

}  // namespace
}  // namespace tessivane::testing
