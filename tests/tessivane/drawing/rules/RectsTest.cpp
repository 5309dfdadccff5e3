// Tests of the drawing layer's rectangle rules, the unset position marker and the zoom maps.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tessivane/drawing/rules/PositionField.h"
#include "tessivane/drawing/rules/Rects.h"
#include "tessivane/drawing/rules/ZoomArithmetic.h"

namespace tessivane {
namespace {

// Checks three groups of small value functions that the drawing code builds on: rectangle rules,
// the marker for an unset position, and the maps from data coordinates to view coordinates. The
// functions share no state, so each test passes literal values and compares the result exactly,
// without a tolerance. A rectangle without positive extent, or with a NaN in it, takes no part in
// unions or intersections, and the zero rectangle is the answer when nothing is left. The zoom
// maps follow view = scale * data + offset, separately in x and y.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(Rects, AUnionIgnoresEmptyRectanglesAndTheUnionOfNothingIsTheZeroRectangle) {
  const Rect a{0, 0, 10, 10};
  const Rect b{20, 5, 5, 20};
  EXPECT_EQ(unionRect(a, b), (Rect{0, 0, 25, 25}));
  // An empty rectangle is left out even when its corner lies far outside, since otherwise the
  // union would be stretched to -100.
  EXPECT_EQ(unionRect(a, Rect{-100, -100, 0, 500}), a);
  EXPECT_EQ(unionRect(Rect{-100, -100, 50, -1}, b), b);
  // With both sides empty the result is the zero rectangle, not one of the two inputs, so their
  // corners 3, 4 and 5, 6 are lost.
  EXPECT_EQ(unionRect(Rect{3, 4, 0, 0}, Rect{5, 6, -1, 2}), zeroRect);
  EXPECT_EQ(unionOfRects({}), zeroRect);
  const Rect rects[] = {Rect{1, 1, 0, 5}, a, Rect{nan, 0, 1, 1}, b};
  EXPECT_EQ(unionOfRects(rects), (Rect{0, 0, 25, 25}));
}

TEST(Rects, ContainmentIsHalfOpenAndEmptyRectanglesHoldAndMeetNothing) {
  const Rect r{10, 20, 30, 40};
  struct Case {
    Point point;
    bool inside;
  };
  // The lower edges belong to the rectangle and the upper edges do not: x runs from 10 up to but
  // excluding 10 + 30 = 40, y from 20 up to but excluding 60.
  for (const Case& c : {Case{{10, 20}, true}, Case{{39.999, 59.999}, true}, Case{{40, 30}, false},
                        Case{{20, 60}, false}, Case{{9.999, 30}, false}, Case{{nan, 30}, false}})
    EXPECT_EQ(rectContainsPoint(r, c.point), c.inside) << c.point.x << ", " << c.point.y;
  EXPECT_FALSE(rectContainsPoint(Rect{0, 0, 0, 10}, Point{0, 0}));

  EXPECT_TRUE(rectContainsRect(r, r)) << "edges may coincide";
  EXPECT_FALSE(rectContainsRect(r, Rect{15, 25, 0, 5})) << "an empty inner rectangle is never contained";
  EXPECT_FALSE(rectContainsRect(r, Rect{15, 25, 30, 5}));

  EXPECT_TRUE(rectsIntersect(r, Rect{39, 59, 5, 5}));
  EXPECT_FALSE(rectsIntersect(r, Rect{40, 20, 5, 5})) << "touching edges do not intersect";
  EXPECT_FALSE(rectsIntersect(r, Rect{15, 25, 0, 10}));
  EXPECT_FALSE(rectsIntersect(Rect{15, 25, -3, 10}, r));
}

TEST(Rects, AnIntersectionIsTheCommonPartOrTheZeroRectangle) {
  const Rect r{10, 20, 30, 40};
  struct Case {
    Rect other;
    Rect common;
  };
  for (const Case& c : {Case{{0, 0, 20, 30}, {10, 20, 10, 10}}, Case{{15, 25, 5, 5}, {15, 25, 5, 5}},
                        Case{{40, 20, 5, 5}, zeroRect}, Case{{15, 25, 0, 10}, zeroRect},
                        Case{{nan, 25, 10, 10}, zeroRect}})
    EXPECT_EQ(intersectionRect(r, c.other), c.common) << c.other.x << " " << c.other.y;
}

TEST(Rects, IntegralTakesTheLowerCornerDownAndTheUpperCornerUp) {
  struct Case {
    Rect in;
    Rect out;
  };
  // Both corners are rounded, not the size. In the first case x runs from 0.5 to 2.5 and becomes 0
  // to 3, so a width of 2 grows to 3. In the third the upper x is 25.0001, which becomes 26, and
  // 26 - 14 gives 12.
  for (const Case& c : {Case{{0.5, -0.5, 2.0, 1.0}, {0, -1, 3, 2}}, Case{{10, 20, 30, 40}, {10, 20, 30, 40}},
                        Case{{14.9999, 0, 10.0002, 1}, {14, 0, 12, 1}}, Case{{3, 3, 0, 4}, zeroRect},
                        Case{{3, 3, 4, -1}, zeroRect}, Case{{infinity, 0, 1, 1}, zeroRect},
                        Case{{0, 0, infinity, 1}, zeroRect}, Case{{nan, 0, 1, 1}, zeroRect}})
    EXPECT_EQ(integralRect(c.in), c.out) << c.in.x << " " << c.in.y << " " << c.in.width << " " << c.in.height;
}

TEST(PositionField, OnlyTheLargestFiniteDoubleIsUnset) {
  EXPECT_FALSE(isSetPosition(std::numeric_limits<double>::max()));
  // Infinity and NaN count as set positions, because the marker is one particular finite value and
  // not a test for finiteness.
  EXPECT_TRUE(isSetPosition(infinity));
  EXPECT_TRUE(isSetPosition(nan));
  EXPECT_TRUE(isSetPosition(0.0));
  EXPECT_EQ(unsetPosition, 1.7976931348623157e308);
}

TEST(ZoomArithmetic, ADataRectangleFillsTheView) {
  // The x scale is 400 / 200 = 2 with offset 0 - 2 * 100 = -200, so data x 100 lands on 0 and 300
  // on 400.
  const ScaleAndOffset map = zoomToDataBounds(Rect{100, 0, 200, 50}, Rect{0, 0, 400, 100});
  EXPECT_EQ(map.sx * 100 + map.tx, 0.0);
  EXPECT_EQ(map.sy * 0 + map.ty, 0.0);
  EXPECT_EQ(map.sx * 300 + map.tx, 400.0);
  EXPECT_EQ(map.sy * 50 + map.ty, 100.0);
}

TEST(ZoomArithmetic, AnEmptyDataExtentKeepsTheScaleOfItsAxis) {
  // Neither extent is positive, so both scales stay 1 and only the corners are matched: 10 - 5 = 5
  // and 20 - 7 = 13.
  EXPECT_EQ(zoomToDataBounds(Rect{5, 7, 0, -2}, Rect{10, 20, 400, 100}), (ScaleAndOffset{1, 1, 5, 13}));
  EXPECT_EQ(zoomToDataBounds(Rect{5, 7, nan, 2}, Rect{0, 0, 400, 100}).sx, 1.0);
  // The last argument comes back unchanged as the offset of the axis that is not zoomed. The
  // height is 0, so y keeps scale 1 and moves by 30 - 3 = 27.
  const ScaleAndOffset y = zoomYAxisToDataBounds(Rect{0, 3, 10, 0}, Rect{40, 30, 200, 100}, 36);
  EXPECT_EQ(y, (ScaleAndOffset{1, 1, 36, 27}));
  // Here x is scaled by 200 / 20 = 10, and its offset is the view's left edge less the scaled data
  // edge, 40 - 10 * 10 = -60.
  const ScaleAndOffset x = zoomXAxisToDataBounds(Rect{10, 3, 20, 0}, Rect{40, 30, 200, 100}, 36);
  EXPECT_EQ(x, (ScaleAndOffset{10, 1, 40 - 100, 36}));
}

TEST(ZoomArithmetic, OnlyDeterminantsBeyondTheLimitAreInvertible) {
  EXPECT_TRUE(isInvertibleDeterminant(1e-300));
  EXPECT_TRUE(isInvertibleDeterminant(-1e-300));
  // The value is not zero but still too small, so a comparison with 0 alone would not pass this
  // test.
  EXPECT_FALSE(isInvertibleDeterminant(1e-309));
  EXPECT_FALSE(isInvertibleDeterminant(0.0));
  EXPECT_FALSE(isInvertibleDeterminant(nan));
}

}  // namespace
}  // namespace tessivane
