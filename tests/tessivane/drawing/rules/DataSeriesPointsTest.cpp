// Tests of the point arithmetic of data series: sorting with partners, bounds, hit test, extremes,
// the reduction to pixel columns.
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/drawing/rules/DataSeriesPoints.h"

namespace tessivane {
namespace {

TEST(DataSeriesPoints, OnlyAStrictlyDescendingPairAsksForSorting) {
  EXPECT_FALSE(pointsDescendSomewhere(std::vector<XYPoint>{}));
  EXPECT_FALSE(pointsDescendSomewhere(std::vector<XYPoint>{{1, 5}, {1, 2}, {2, 0}}));
  EXPECT_TRUE(pointsDescendSomewhere(std::vector<XYPoint>{{1, 5}, {3, 2}, {2, 0}}));
}

TEST(DataSeriesPoints, SortingMovesEachYWithItsX) {
  const std::vector<XYPoint> points{{3, 30}, {1, 10}, {2, 20}, {0, 0}};
  Expected<SortedPoints> sorted = sortPointsByX(points);
  ASSERT_TRUE(sorted);
  EXPECT_EQ(sorted->points, (std::vector<XYPoint>{{0, 0}, {1, 10}, {2, 20}, {3, 30}}));
  EXPECT_EQ(sorted->xValues, (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(sorted->yValues, (std::vector<double>{0, 10, 20, 30}));
  Expected<SortedPoints> one = sortPointsByX(std::vector<XYPoint>{{5, 6}});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->points, (std::vector<XYPoint>{{5, 6}}));
}

TEST(DataSeriesPoints, BoundsRunFromTheFirstToTheLastXAndOverAllY) {
  EXPECT_EQ(boundsOfSeriesPoints({}), zeroRect);
  EXPECT_EQ(boundsOfSeriesPoints(std::vector<XYPoint>{{2, 3}}), (Rect{2, 3, 0, 0}));
  EXPECT_EQ(boundsOfSeriesPoints(std::vector<XYPoint>{{1, 5}, {2, -1}, {4, 9}, {6, 2}}), (Rect{1, -1, 5, 10}));
}

TEST(DataSeriesPoints, AHitIsStrictlyWithinFourViewPoints) {
  const std::vector<XYPoint> points{{10, 10}};
  // One view point is 0.5 data units wide and 1 high: the limit is 16 (0.25 + 1) = 20.
  EXPECT_TRUE(seriesPointsHit(points, Point{14, 11}, 0.5, 1.0));   // 16 + 1 = 17
  EXPECT_FALSE(seriesPointsHit(points, Point{14, 12}, 0.5, 1.0));  // 16 + 4 = 20, not below
  EXPECT_FALSE(seriesPointsHit({}, Point{10, 10}, 1.0, 1.0));
}

TEST(DataSeriesPoints, ExtremaOfAnIntervalComeLowestFirst) {
  const std::vector<XYPoint> points{{1, 5}, {2, 1}, {3, 9}, {4, 1}, {5, 9}, {6, 0}};
  EXPECT_EQ(yExtremaBetween(points, 1.5, 5), (std::vector<XYPoint>{{2, 1}, {3, 9}}));
  EXPECT_EQ(yExtremaBetween(points, 3, 3), (std::vector<XYPoint>{{3, 9}, {3, 9}})) << "one point twice";
  EXPECT_TRUE(yExtremaBetween(points, 3.2, 3.8).empty());
  EXPECT_EQ(yExtremaBetween(points, -10, 1), (std::vector<XYPoint>{{1, 5}, {1, 5}}));
  EXPECT_TRUE(yExtremaBetween({}, 0, 10).empty());
}

// Columns one x unit wide (scale 1, offset 0); each column keeps its first, lowest, highest and
// last point in their order, so a one-point spike inside a dense column stays.
TEST(DataSeriesPoints, AColumnEnvelopeKeepsEntryExtremesAndExit) {
  struct Case {
    const char* what;
    std::vector<XYPoint> points;
    std::vector<XYPoint> envelope;
  };
  constexpr double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases{
      {"none", {}, {}},
      {"one point", {{0.5, 1}}, {{0.5, 1}}},
      {"a spike inside a column",
       {{0.1, 1}, {0.2, 1.1}, {0.3, 9}, {0.4, 1.2}, {0.5, 0.9}, {0.6, 1}, {1.5, 2}},
       {{0.1, 1}, {0.3, 9}, {0.5, 0.9}, {0.6, 1}, {1.5, 2}}},
      {"the low before the high", {{2.1, 3}, {2.2, -4}, {2.3, 0}, {2.4, 7}, {2.5, 1}, {2.6, 2}},
       {{2.1, 3}, {2.2, -4}, {2.4, 7}, {2.6, 2}}},
      {"a column entered twice keeps both runs", {{0.1, 0}, {0.2, 5}, {1.1, 1}, {0.3, 2}, {0.4, 3}},
       {{0.1, 0}, {0.2, 5}, {1.1, 1}, {0.3, 2}, {0.4, 3}}},
      {"a column below zero ends just short of it",
       {{-1.0, 5}, {-0.5, 1}, {-0.25, 9}, {-0.1, 2}, {-0.0001, 5}, {0.0, 3}},
       {{-1.0, 5}, {-0.5, 1}, {-0.25, 9}, {-0.0001, 5}, {0.0, 3}}},
      {"beyond whole numbers and at infinity, equal x share a column",
       {{1e17, 1}, {1e17, 2}, {1e17, 1.5}, {1e17, 0}, {inf, 1}, {inf, 2}, {inf, 1.5}, {inf, 0}},
       {{1e17, 1}, {1e17, 2}, {1e17, 0}, {inf, 1}, {inf, 2}, {inf, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(columnEnvelopeOfPoints(c.points, 1.0, 0.0), c.envelope) << c.what;
  // Scale and offset place the columns: at 10 columns per unit the spike's neighbours part.
  EXPECT_EQ(columnEnvelopeOfPoints(std::vector<XYPoint>{{0.01, 1}, {0.02, 2}, {0.03, 3}, {0.04, 4}, {0.05, 5}, {0.15, 0}}, 10.0, 0.0),
            (std::vector<XYPoint>{{0.01, 1}, {0.05, 5}, {0.15, 0}}));
}

}  // namespace
}  // namespace tessivane
