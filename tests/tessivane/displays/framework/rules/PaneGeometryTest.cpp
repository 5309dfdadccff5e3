// Tests of the pane arithmetic: magnification, scrolling at the edges, the place of the controls,
// drag image frames and the information texts.
#include "tessivane/displays/framework/rules/PaneGeometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// The clamp returns an optional: a number outside 1 to 4, negative ones included, becomes the
// nearer end, while NaN yields no value, so the result has to be checked before it is
// dereferenced.
TEST(PaneGeometry, MagnificationIsClampedToOneToFourAndNaNChangesNothing) {
  struct Case {
    double asked;
    double given;
  };
  for (const Case& c : {Case{0.5, 1.0}, Case{1.0, 1.0}, Case{2.5, 2.5}, Case{10.0, 4.0}, Case{-3.0, 1.0}}) {
    ASSERT_TRUE(PaneGeometry::clampedMagnification(c.asked).has_value()) << c.asked;
    EXPECT_EQ(*PaneGeometry::clampedMagnification(c.asked), c.given) << c.asked;
  }
  EXPECT_FALSE(PaneGeometry::clampedMagnification(std::numeric_limits<double>::quiet_NaN()).has_value());

  const Size frame{400.0, 200.0};
  EXPECT_EQ(PaneGeometry::magnifiedBounds(frame, 1.0, Point{100.0, 50.0}), (Rect{0.0, 0.0, 400.0, 200.0}));
  // At 4 the visible part is 400 / 4 by 200 / 4. Its origin is the point times 1 - 1/4, so 75 and
  // 30, which leaves the point at the same fraction of the visible part as of the frame: (100 -
  // 75) / 100 = 100 / 400.
  EXPECT_EQ(PaneGeometry::magnifiedBounds(frame, 4.0, Point{100.0, 40.0}), (Rect{75.0, 30.0, 100.0, 50.0}));
}

TEST(PaneGeometry, ScrollingMovesOnlyAMagnifiedPaneAndStopsAtTheEdges) {
  const Size frame{400.0, 200.0};
  // Bounds as large as the frame have nowhere to scroll to, which is told by an empty result and
  // not by the unchanged rectangle.
  EXPECT_FALSE(PaneGeometry::scrolledBounds(Rect{0.0, 0.0, 400.0, 200.0}, frame, 10.0, 10.0).has_value());
  struct Case {
    double deltaX;
    double deltaY;
    Rect expected;
  };
  const Rect magnified{100.0, 50.0, 200.0, 100.0};
  // A positive deltaX lowers x and a positive deltaY raises y: 100 - 10 = 90 and 50 + 5 = 55. The
  // origin runs from 0 to 200 across and from 0 to 100 up; the size stays the same.
  const Case cases[] = {
      {10.0, 5.0, Rect{90.0, 55.0, 200.0, 100.0}},
      {500.0, 0.0, Rect{0.0, 50.0, 200.0, 100.0}},     // past the left edge: origin 0
      {-500.0, 0.0, Rect{200.0, 50.0, 200.0, 100.0}},  // past the right edge: frame - bounds
      {0.0, 500.0, Rect{100.0, 100.0, 200.0, 100.0}},
      {0.0, -500.0, Rect{100.0, 0.0, 200.0, 100.0}},
  };
  for (const Case& c : cases) {
    const std::optional<Rect> scrolled = PaneGeometry::scrolledBounds(magnified, frame, c.deltaX, c.deltaY);
    ASSERT_TRUE(scrolled.has_value());
    EXPECT_EQ(*scrolled, c.expected) << c.deltaX << ", " << c.deltaY;
  }
}

TEST(PaneGeometry, ZoomStepsStayBetweenOneAndFourAndKeepTheMiddleAndTheTopInPlace) {
  const Size frame{400.0, 200.0};
  const Rect whole{0.0, 0.0, 400.0, 200.0};
  EXPECT_EQ(PaneGeometry::zoomOutStepFactor, 0.8695652173913044);

  // Ten steps in from 1 pass 4 (1.15^10 = 4.05) and stop there; further steps leave 4.
  Rect bounds = whole;
  for (int step = 0; step < 12; ++step) bounds = *PaneGeometry::zoomStepBounds(frame, bounds, PaneGeometry::zoomStepFactor);
  EXPECT_DOUBLE_EQ(frame.width / bounds.width, 4.0);
  // Ten steps out from 4 reach exactly 1, where the bounds are the frame again.
  for (int step = 0; step < 10; ++step) bounds = *PaneGeometry::zoomStepBounds(frame, bounds, PaneGeometry::zoomOutStepFactor);
  // Exact equality holds because the tenth step would pass 1 (4 / 1.15^10 = 0.99) and is clamped,
  // so no rounding from the earlier steps is left over.
  EXPECT_EQ(bounds, whole);
  EXPECT_EQ(*PaneGeometry::zoomStepBounds(frame, whole, PaneGeometry::zoomOutStepFactor), whole) << "zoom out at 1 changes nothing";

  // One step in from the whole frame: about (x + w/2, y + h) = (200, 200).
  const Rect once = *PaneGeometry::zoomStepBounds(frame, whole, PaneGeometry::zoomStepFactor);
  // Zooming about a point moves the origin to the point times this factor, 200 * 0.1304 = 26.09.
  // The height becomes 173.91, and 26.09 + 173.91 = 200, so the top edge stays where it was.
  const double factor = 1.0 - 1.0 / 1.15;
  EXPECT_DOUBLE_EQ(once.x, factor * 200.0);
  EXPECT_DOUBLE_EQ(once.y, factor * 200.0);
  EXPECT_DOUBLE_EQ(once.width, 400.0 / 1.15);
  EXPECT_EQ(PaneGeometry::zoomStepCenter(Rect{10.0, 20.0, 100.0, 50.0}), (Point{60.0, 70.0}));
  EXPECT_FALSE(PaneGeometry::zoomStepBounds(frame, whole, std::numeric_limits<double>::quiet_NaN()).has_value());
}

TEST(PaneGeometry, ControlsSitTwoPointsInFromTheTopRightWithTheInitialOffset) {
  const Rect frame = PaneGeometry::controlViewWidgetFrame(Size{300.0, 200.0}, PaneGeometry::initialControlElementsOffset, Size{35.0, 26.0});
  EXPECT_EQ(frame, (Rect{263.0, 2.0, 35.0, 26.0}));
  // A fixed 4 is added to the offset: x = 300 - 35 - 6 - 4 = 255 and y = 10 + 4 = 14, with y
  // counted from the top. By the same sum, the 263 and 2 above belong to an initial offset of -2
  // both ways.
  EXPECT_EQ(PaneGeometry::controlViewWidgetFrame(Size{300.0, 200.0}, Size{6.0, 10.0}, Size{35.0, 26.0}), (Rect{255.0, 14.0, 35.0, 26.0}));
}

TEST(PaneGeometry, DragImagesSitAroundTheClick) {
  EXPECT_EQ(PaneGeometry::moverDragFrame(Point{50.0, 40.0}), (Rect{32.5, 22.5, 35.0, 35.0}));
  // The width is always 25 and the height follows the image's proportions, 25 * 20 / 24 = 20.83,
  // centred on the click. An image of width 0 has no proportions to follow, so the next case gets
  // a 25 by 25 square.
  EXPECT_EQ(PaneGeometry::linkerDragFrame(Point{50.0, 40.0}, Size{24.0, 20.0}), (Rect{37.5, 40.0 - 25.0 * 20.0 / 24.0 / 2.0, 25.0, 25.0 * 20.0 / 24.0}));
  EXPECT_EQ(PaneGeometry::linkerDragFrame(Point{50.0, 40.0}, Size{0.0, 20.0}), (Rect{37.5, 27.5, 25.0, 25.0}));
  EXPECT_EQ(PaneGeometry::popoverAnchor(Rect{0.0, 0.0, 300.0, 90.0}), (Rect{145.0, 60.0, 10.0, 10.0}));
}

TEST(PaneGeometry, ContentInfoAndRegionTexts) {
  struct Case {
    const char* kind;
    const char* name;
    const char* info;
  };
  const Case cases[] = {
      {"", "", ""},
      {"", "Run 7", "Content name: Run 7"},
      {"Chromatogram", "", "Displayed:Chromatogram"},
      {"Chromatogram", "Run 7", "Displayed:Chromatogram, name: Run 7"},
  };
  // The wording of the name depends on whether a kind stands before it, and an empty part leaves
  // out its label too.
  for (const Case& c : cases) EXPECT_EQ(PaneGeometry::contentInfo(c.kind, c.name), c.info);
  EXPECT_EQ(PaneGeometry::infoTextForRegion("Pane Controls"), "See \"Assistant: Pane Controls\" for actions");
  EXPECT_TRUE(PaneGeometry::isNotFound(Point{std::ldexp(1.0, 63), std::ldexp(1.0, 63)}));
}

}  // namespace
}  // namespace tessivane
