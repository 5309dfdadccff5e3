// Tests of the data graph's gesture arithmetic: the selection band and its drag rectangle, the
// click rule of the zoom rectangle, stepping back through the zoom history, the arrow keys' moves
// held to the data and the measuring labels kept apart.
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/graph/rules/DataGraphGestureRules.h"
#include "tessivane/displays/graph/rules/DataGraphRules.h"

namespace tessivane {

namespace {

namespace GestureRules = DataGraphGestureRules;

// Two boxes count as overlapping when their intersection is anything but the zero rectangle.
bool boxesOverlap(const Rect& a, const Rect& b) { return !isZeroRect(intersectionRect(a, b)); }

TEST(DataGraphGestureRules, BandsSpanTwiceTheDataTopAndFollowTheDrag) {
  // The data top is 0 + 50, and the band reaches twice that to either side of zero: from -100 to
  // 100, a height of 200.
  EXPECT_EQ(GestureRules::selectionBand(3.0, 2.0, Rect{0, 0, 10, 50}), (Rect{3.0, -100.0, 2.0, 200.0}));
  // With an origin of 10 the top is 10 + 40 = 50, so the band is the same. Taking the height alone
  // would give -80 to 80.
  EXPECT_EQ(GestureRules::selectionBand(3.0, 2.0, Rect{0, 10, 10, 40}), (Rect{3.0, -100.0, 2.0, 200.0})) << "the top is origin plus height";
  // The empty graph's total bounds end at 21/22, so its band still has height.
  const Rect empty = DataGraphRules::totalDataBounds({});
  // Four times 21/22 is about 3.82, which clears the 3.0 asked for here.
  EXPECT_GT(GestureRules::selectionBand(0.2, 0.1, empty).height, 3.0);
  // Only the horizontal extent comes from the drag; the vertical position and height are those of
  // the rectangle passed in.
  EXPECT_EQ(GestureRules::selectionDragRect(80, 20, Rect{0, 5, 200, 90}), (Rect{20, 5, 60, 90})) << "either direction";
  EXPECT_EQ(GestureRules::selectionDragRect(20, 20, Rect{0, 5, 200, 90}).width, 0.0);

  struct Case {
    bool shift, earlier, drew;
    double seconds;
    bool savesAgain;
  };
  // All three flags must be set and more than 0.3 seconds must have passed; exactly 0.3 is not
  // enough. The last three cases clear one flag each at 2.0 seconds, so time alone cannot be the
  // reason for the refusal.
  for (const Case& c : std::vector<Case>{{true, true, true, 0.31, true},
                                         {true, true, true, 0.3, false},
                                         {false, true, true, 2.0, false},
                                         {true, false, true, 2.0, false},
                                         {true, true, false, 2.0, false}})
    EXPECT_EQ(GestureRules::shiftDragSavesAgain(c.shift, c.earlier, c.drew, c.seconds), c.savesAgain) << c.seconds;
}

TEST(DataGraphGestureRules, ZoomRectanglesUnderTenPointsAreClicks) {
  // The corners may come in any order: the smaller coordinates become the origin, and the width
  // and height stay positive.
  EXPECT_EQ(GestureRules::rectBetween(Point{50, 10}, Point{20, 40}), (Rect{20, 10, 30, 30}));
  struct Case {
    Rect dragged;
    bool click;
  };
  // One short side is enough to make a click, however long the other is. At exactly 10 by 10 the
  // drag is a zoom.
  for (const Case& c : std::vector<Case>{{zeroRect, true}, {{0, 0, 9.9, 100}, true}, {{0, 0, 100, 9.9}, true}, {{0, 0, 10, 10}, false}})
    EXPECT_EQ(GestureRules::zoomRectangleIsClick(c.dragged), c.click) << c.dragged.width << " x " << c.dragged.height;
}

TEST(DataGraphGestureRules, SteppingBackPopsTheNewestRangeUntilTheHistoryIsEmpty) {
  const Rect first{0, 0, 100, 10}, second{10, 1, 50, 5};
  // The history has three slots with the newest range first, and a zero rectangle marks a free
  // slot.
  std::vector<Rect> history = DataGraphRules::emptyZoomHistory();
  history = DataGraphRules::pushedZoomHistory(history, first);
  history = DataGraphRules::pushedZoomHistory(history, second);

  GestureRules::StepBack step = GestureRules::stepBackInZoomHistory(history);
  EXPECT_EQ(step.range, second);
  // Stepping back moves the remaining ranges forward and fills the end with a zero rectangle, so
  // the number of slots stays at three.
  EXPECT_EQ(step.history, (std::vector<Rect>{first, zeroRect, zeroRect}));
  step = GestureRules::stepBackInZoomHistory(step.history);
  EXPECT_EQ(step.range, first);
  step = GestureRules::stepBackInZoomHistory(step.history);
  EXPECT_FALSE(step.range) << "an empty history shows the full range";
  EXPECT_EQ(step.history, DataGraphRules::emptyZoomHistory());

  // Four zooms keep only the newest three: the fourth step back shows the full range.
  history = DataGraphRules::emptyZoomHistory();
  // The ranges differ by their x, and the width of 1 keeps the first one, at the origin, from
  // looking like a free slot. The fourth push drops that first range.
  for (int zoom = 0; zoom < 4; ++zoom) history = DataGraphRules::pushedZoomHistory(history, Rect{double(zoom), 0, 1, 1});
  // Takes back the ranges at x = 3, 2 and 1, so nothing is left for the next step.
  for (int back = 0; back < 3; ++back) history = GestureRules::stepBackInZoomHistory(history).history;
  EXPECT_FALSE(GestureRules::stepBackInZoomHistory(history).range);
}

TEST(DataGraphGestureRules, ArrowKeysMoveTheRangeWithinTheData) {
  const Rect total{0, 0, 100, 10};
  const Rect full = DataGraphRules::fullRange(total);  // 5 % beyond the data on each side
  struct Case {
    const char* what;
    bool right;
    Rect shown;
    double fraction;
    GestureRules::XRange expected;
  };
  // The shown width is kept in each case, and the move is a fraction of it: Option moves a width
  // of 20 by 0.6, or 3 %. Moving left stops at the data's start, moving right when the end reaches
  // the data's end. The full range runs from -5 to 105, so held at 0 it keeps its width of 110 and
  // ends at 110, past the data.
  const std::vector<Case> cases{
      {"Option-left at the full range starts at the data", false, full, GestureRules::optionArrowFraction, {0.0, 110.0}},
      {"Option-left inside", false, Rect{50, 0, 20, 1}, GestureRules::optionArrowFraction, {49.4, 69.4}},
      {"Option-right inside", true, Rect{50, 0, 20, 1}, GestureRules::optionArrowFraction, {50.6, 70.6}},
      {"Control-right near the end stops at the data's end", true, Rect{70, 0, 20, 1}, GestureRules::controlArrowFraction, {80.0, 100.0}},
      {"Control-left near the start", false, Rect{10, 0, 20, 1}, GestureRules::controlArrowFraction, {0.0, 20.0}},
  };
  for (const Case& c : cases) {
    const GestureRules::XRange got = c.right ? GestureRules::rangeMovedRight(c.shown, total, c.fraction) : GestureRules::rangeMovedLeft(c.shown, total, c.fraction);
    EXPECT_NEAR(got.from, c.expected.from, 1e-9) << c.what;
    EXPECT_NEAR(got.to, c.expected.to, 1e-9) << c.what;
  }
}

TEST(DataGraphGestureRules, MeasuringLabelsStandApart) {
  const Size text{40, 12};
  // A wide drag: the labels find their places without moving.
  GestureRules::MeasuringLabels far = GestureRules::placeMeasuringLabels(Point{100, 100}, Point{300, 200}, text, text, text);
  // The label is centred between the two x values, 200 - 40 / 2 = 180, and sits 3 below the
  // pointer's y of 200.
  EXPECT_EQ(far.deltaX.text, (Point{180, 203}));
  // The box is the text grown by 2 on each side, so 40 x 12 becomes 44 x 16.
  EXPECT_EQ(far.deltaX.box, (Rect{178, 201, 44, 16}));
  // Centred on the start's x, 100 - 20 = 80, and halfway between the two y values, 150 - 6 = 144.
  EXPECT_EQ(far.deltaY.text, (Point{80, 144}));
  EXPECT_EQ(far.start.box, (Rect{103, 98, 44, 16}));
  EXPECT_EQ(far.start.text, (Point{105, 100}));
  // A drag of a few points: every pair of boxes is kept apart.
  for (const Point pointer : {Point{105, 104}, Point{96, 95}, Point{100, 100}, Point{140, 98}}) {
    GestureRules::MeasuringLabels near = GestureRules::placeMeasuringLabels(Point{100, 100}, pointer, text, text, Size{60, 12});
    EXPECT_FALSE(boxesOverlap(near.deltaX.box, near.deltaY.box)) << pointer.x << ", " << pointer.y;
    EXPECT_FALSE(boxesOverlap(near.start.box, near.deltaX.box)) << pointer.x << ", " << pointer.y;
    EXPECT_FALSE(boxesOverlap(near.start.box, near.deltaY.box)) << pointer.x << ", " << pointer.y;
    // When a box is moved to make room its text must move with it, so the margin of 2 is checked
    // again after placing.
    EXPECT_EQ(near.start.text.x, near.start.box.x + 2.0);
    EXPECT_EQ(near.deltaY.text.y, near.deltaY.box.y + 2.0);
  }
}

}  // namespace
}  // namespace tessivane
