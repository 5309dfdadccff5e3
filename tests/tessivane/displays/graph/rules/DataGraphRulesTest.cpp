// Tests of the data graph pane's arithmetic: the cycling colour stack, the total bounds with the
// unit range for no data, the 5 % margins, the zoom history, the axis bands and the release that
// zooms, the ranges of the axis double clicks, the layout sizes and the band in which axes are not
// drawn again, the routing of presses, the label texts, the order of hit tests and the curve.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/graph/rules/DataGraphCurve.h"
#include "tessivane/displays/graph/rules/DataGraphLayout.h"
#include "tessivane/displays/graph/rules/DataGraphRules.h"

namespace tessivane {

// Rectangles as the failures show them.
static void PrintTo(const Rect& rect, std::ostream* out) {
  *out << "{" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << "}";
}

namespace {

namespace Rules = DataGraphRules;

// From {red, green} the stack gives system blue first, then the given colours from last to first.
// A colour taken goes back to the far end, which is why the fourth take is blue again.
TEST(DataGraphRules, TheColourStackCyclesFromSystemBlueThroughTheColourManagersColoursBackwards) {
  const Color red = Color::sRGB(1, 0, 0);
  const Color green = Color::sRGB(0, 1, 0);
  std::vector<Color> stack = Rules::initialColorStack(std::vector<Color>{red, green});
  const Color blue = Color::named(NamedColor::systemBlue);
  const std::vector<Color> expected{blue, green, red, blue, green};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Rules::takeColorFromStack(stack), expected[i]) << "take " << i;
  // Five takes from three colours leave three, so taking does not shrink the stack; a sixth take
  // would give red.
  EXPECT_EQ(stack.size(), 3u);
  std::vector<Color> none;
  // With no colours there is nothing to cycle, so the result is an empty optional rather than some
  // default colour.
  EXPECT_FALSE(Rules::takeColorFromStack(none).has_value());
}

TEST(DataGraphRules, TotalBoundsAndTheRangesShown) {
  const Rect unit = Rules::totalDataBounds({});
  // Without data the bounds are the unit range less its margins: 1 / 1.1 = 0.909... wide, starting
  // at 0.05 / 1.1 = 0.045.... Once fullRange adds 5 % of that width on both sides, the range shown
  // is 0 to 1 again, up to rounding.
  EXPECT_DOUBLE_EQ(unit.x, 0.045454545454545456);
  EXPECT_DOUBLE_EQ(unit.width, 0.9090909090909091);
  const Rect full = Rules::fullRange(unit);
  EXPECT_NEAR(full.x, 0.0, 1e-15);
  EXPECT_NEAR(full.y, 0.0, 1e-15);
  EXPECT_NEAR(full.maxX(), 1.0, 1e-15);
  EXPECT_NEAR(full.maxY(), 1.0, 1e-15);
  // Empty rectangles count for nothing; only empty ones give the unit range too.
  EXPECT_EQ(Rules::totalDataBounds(std::vector<Rect>{{5, 5, 0, 3}, zeroRect}), unit);
  // The middle rectangle has no width, so its y of -5 must not pull the bounds down. The other two
  // span 0 to 25 in x and 0 to 10 in y.
  EXPECT_EQ(Rules::totalDataBounds(std::vector<Rect>{{0, 0, 10, 10}, {5, -5, 0, 3}, {20, 5, 5, 5}}), (Rect{0, 0, 25, 10}));

  // The margin is 5 % of each side's own length: 5 for the width of 100 and 10 for the height of
  // 200, added at both ends.
  EXPECT_EQ(Rules::fullRange(Rect{10, 0, 100, 200}), (Rect{5, -10, 110, 220}));
  // The two x values may come in either order, and they are used without a margin. The y range is
  // that of the full range, margins included.
  EXPECT_EQ(Rules::rangeFromXToX(7, 3, Rect{10, 0, 100, 200}), (Rect{3, -10, 4, 220}));
  // Swapping the ends within the x pair and within the y pair changes nothing, so a drag in any
  // direction selects the same range.
  EXPECT_EQ(Rules::rangeBetween(5, -5, 2, 1), Rules::rangeBetween(-5, 5, 1, 2));
  const Rect shown{2, 3, 4, 5};
  // The placeholder has to differ from the range on show, otherwise the two could not be told
  // apart.
  EXPECT_NE(Rules::reapplyPlaceholder(shown), shown);
  // Option double click on the y axis with data up to 200: 0 to 210, the x range kept.
  EXPECT_EQ(Rules::rangeFromZero(Rect{1, 50, 9, 20}, Rect{0, 20, 10, 180}), (Rect{1, 0, 9, 210}));
}

TEST(DataGraphRules, TheZoomHistoryKeepsItsLengthWithTheNewestFirst) {
  std::vector<Rect> history = Rules::emptyZoomHistory();
  ASSERT_EQ(history, (std::vector<Rect>{zeroRect, zeroRect, zeroRect}));
  const Rect a{0, 0, 1, 1}, b{1, 1, 2, 2}, c{2, 2, 3, 3}, d{3, 3, 4, 4};
  // Each push puts the new range in front and drops the last one: after c the history is {c, b,
  // a}, and pushing d loses a.
  for (const Rect& shown : {a, b, c, d}) history = Rules::pushedZoomHistory(history, shown);
  EXPECT_EQ(history, (std::vector<Rect>{d, c, b}));
}

TEST(DataGraphRules, AxisBandsAndTheReleasesThatZoom) {
  const Rect xAxis{0, 0, 400, 45};
  // The band runs between the two x values in ascending order. Across the axis it starts at half
  // the height, 45 / 2 = 22.5, and ends 2 short of the top: 22.5 + 20.5 = 43.
  EXPECT_EQ(Rules::xAxisBand(300, 100, xAxis), (Rect{100, 22.5, 200, 20.5}));
  const Rect yAxis{0, 25, 60, 300};
  EXPECT_EQ(Rules::yAxisBand(250, 80, yAxis), Rules::yAxisBand(80, 250, yAxis));
  // The same rule turned on its side: from half the width, 30, to 58, which is 2 short of the
  // right edge at 60. The y values 250 and 80 are put in order first.
  EXPECT_EQ(Rules::yAxisBand(250, 80, yAxis), (Rect{30, 80, 28, 170}));

  struct Case {
    const char* what;
    double release;
    Rect band;
    bool zooms;
  };
  const Rect band{10, 10, 50, 5};
  // A release zooms only if it comes more than 0.3 after the press and the band has an area.
  // Exactly 0.3 still counts as a click, and a late release with an empty band has no range to
  // zoom to.
  const Case cases[] = {
      {"within the click time", 0.3, band, false},
      {"after the click time", 0.31, band, true},
      {"late without a band", 2.0, zeroRect, false},
      {"late with a band of no width", 2.0, Rect{10, 10, 0, 5}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Rules::releaseZooms(0.0, c.release, c.band), c.zooms) << c.what;
}

TEST(DataGraphRules, LayoutSizesAndWhenAxesAreDrawnAgain) {
  EXPECT_EQ(DataGraphLayout::xAxisHeight(14.0), 45.0);
  EXPECT_DOUBLE_EQ(DataGraphLayout::yAxisWidth(Size{35, 14}), 1.2 * 35 + 7 + 14 + 12 + 3);
  const DataGraphLayout::Frames frames = DataGraphLayout::framesForPane(Size{500, 300}, 60, 45);
  // The graph keeps 40 free on the right (500 - 60 - 400) and 37 above (300 - 45 - 218). The y
  // axis starts at 25, that is 20 below the graph's lower edge, so it overlaps the x axis in the
  // corner; regionOfPoint has to settle who gets a press there.
  EXPECT_EQ(frames.graph, (Rect{60, 45, 400, 218}));
  EXPECT_EQ(frames.xAxis, (Rect{0, 0, 500, 45}));
  EXPECT_EQ(frames.yAxis, (Rect{0, 25, 60, 275}));
  EXPECT_EQ(frames.titleLine.y, 278.0);
  EXPECT_TRUE(DataGraphLayout::isCollapsed(Rect{0, 0, 4, 100}));
  EXPECT_FALSE(DataGraphLayout::isCollapsed(Rect{0, 0, 5, 5}));
  // A pane of 50 by 20 is smaller than the axes and margins alone: 50 - 60 - 40 leaves -50 for the
  // graph's width. Such a graph must count as collapsed.
  EXPECT_TRUE(DataGraphLayout::isCollapsed(DataGraphLayout::framesForPane(Size{50, 20}, 60, 45).graph));

  EXPECT_EQ(Rules::xAxisLabelRoom(600, 40), 9);
  // The room is compared with a count of 10, and small differences are tolerated so that resizing
  // does not redraw the axis at each step. Rooms of 9 and 15 pass; 4 is too few and 16 is too
  // many.
  EXPECT_FALSE(Rules::axisNeedsDrawing(9, 10));
  EXPECT_EQ(Rules::xAxisLabelRoom(300, 40), 4);
  EXPECT_TRUE(Rules::axisNeedsDrawing(4, 10));
  EXPECT_TRUE(Rules::axisNeedsDrawing(16, 10));
  EXPECT_FALSE(Rules::axisNeedsDrawing(15, 10));
  EXPECT_EQ(Rules::yAxisLabelRoom(399), 9);
}

TEST(DataGraphRules, PressesGoToTheXAxisFirstAndOptionWinsOverCommand) {
  const Rect xAxis{0, 0, 400, 45}, yAxis{0, 25, 60, 275}, graph{60, 45, 300, 200};
  // This point lies in both axis frames, which overlap for x up to 60 and y from 25 to 45. The x
  // axis is asked first and wins.
  EXPECT_EQ(Rules::regionOfPoint(Point{30, 30}, xAxis, yAxis, graph), Rules::Region::xAxis);
  EXPECT_EQ(Rules::regionOfPoint(Point{30, 100}, xAxis, yAxis, graph), Rules::Region::yAxis);
  EXPECT_EQ(Rules::regionOfPoint(Point{100, 100}, xAxis, yAxis, graph), Rules::Region::graph);
  EXPECT_EQ(Rules::regionOfPoint(Point{380, 280}, xAxis, yAxis, graph), Rules::Region::none);
  // Empty frames contain no point, so panes without a layout route presses nowhere.
  EXPECT_EQ(Rules::regionOfPoint(Point{100, 100}, zeroRect, zeroRect, zeroRect), Rules::Region::none);

  using A = Rules::MouseAction;
  struct Case {
    Rules::Region region;
    int clicks;
    bool option, command;
    A action;
  };
  // Modifiers matter only in some places. The x axis ignores option, the y axis heeds it only from
  // the second click on, and three clicks act like two. In the graph option beats command, and a
  // double click with command alone is an ordinary double click.
  const Case cases[] = {
      {Rules::Region::xAxis, 1, true, false, A::xAxisDrag},       {Rules::Region::xAxis, 2, true, false, A::xAxisDoubleClick},
      {Rules::Region::yAxis, 1, false, true, A::yAxisDrag},       {Rules::Region::yAxis, 2, false, false, A::yAxisDoubleClick},
      {Rules::Region::yAxis, 3, true, false, A::yAxisOptionDoubleClick},
      {Rules::Region::graph, 1, true, true, A::graphOption},      {Rules::Region::graph, 1, false, true, A::graphCommand},
      {Rules::Region::graph, 1, false, false, A::graphPlain},     {Rules::Region::graph, 2, true, true, A::graphOptionDoubleClick},
      {Rules::Region::graph, 2, false, true, A::graphDoubleClick}, {Rules::Region::none, 1, false, false, A::none},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Rules::mouseAction(c.region, c.clicks, c.option, c.command), c.action)
        << static_cast<int>(c.region) << " clicks " << c.clicks << " option " << c.option << " command " << c.command;
}

TEST(DataGraphRules, PeakLabelsAndTheOrderOfHitTests) {
  EXPECT_EQ(Rules::peakLabelText("12.5", "300", false), "12.5");
  EXPECT_EQ(Rules::peakLabelText("12.5", "300", true), "(12.5; 300)");

  std::vector<std::string> tried;
  // The callback records each probe before answering, so the test sees the order as well as the
  // result. Series 2 would hit on its first part, yet it must not be asked once the curve of
  // series 1 has hit.
  const auto hit = Rules::firstSeriesHit(3, [&](std::size_t series, Rules::SeriesPart part) {
    tried.push_back(std::to_string(series) + ":" + std::to_string(static_cast<int>(part)));
    return (series == 1 && part == Rules::SeriesPart::curve) || series == 2;
  });
  EXPECT_EQ(hit, std::optional<std::size_t>(1));
  EXPECT_EQ(tried, (std::vector<std::string>{"0:0", "0:1", "0:2", "1:0", "1:1", "1:2"}));
  EXPECT_FALSE(Rules::firstSeriesHit(2, [](std::size_t, Rules::SeriesPart) { return false; }).has_value());
}

TEST(DataGraphCurve, PiecesFromPointToPointThenTheLastStretchInEighths) {
  const auto line = [](double x) { return 2.0 * x; };
  struct Case {
    const char* what;
    std::vector<XYPoint> points;
    std::size_t pieces;
  };
  // Point pieces cover the points up to the last but one, and the stretch to the last point is
  // always cut into eight: three points give 1 + 8 = 9. A single point has no stretch and so no
  // pieces.
  const Case cases[] = {
      {"two points: only the last stretch", {{0, 0}, {4, 8}}, 8},
      {"three points: one piece, then eight", {{0, 0}, {1, 2}, {2, 4}}, 9},
      {"a repeated last x ends the point pieces early", {{0, 0}, {1, 2}, {1, 3}}, 8},
      {"one point: no curve", {{0, 0}}, 0},
  };
  for (const Case& c : cases) {
    const DataGraphCurve::Curve curve = DataGraphCurve::curveThroughPoints(c.points, line, 10.0);
    EXPECT_EQ(curve.pieces.size(), c.pieces) << c.what;
    // The checks below read the last piece, which does not exist for a single point.
    if (curve.pieces.empty()) continue;
    EXPECT_EQ(curve.start, (Point{c.points[0].x, c.points[0].y})) << c.what;
    EXPECT_LE(curve.pieces.back().end.x, c.points.back().x) << c.what;
  }
  // The control points of a piece between two points follow the slope at its ends.
  const DataGraphCurve::Curve curve = DataGraphCurve::curveThroughPoints(std::vector<XYPoint>{{0, 0}, {3, 6}, {6, 0}}, line, 6.0);
  ASSERT_EQ(curve.pieces.size(), 9u);
  // The control points sit a third of the way in from each end, along the slope of 2 there. For 0
  // to 3 that gives (1, 2) after the start and y = 6 - 2 * 1 = 4 before the end.
  EXPECT_NEAR(curve.pieces[0].control1.x, 1.0, 1e-12);
  EXPECT_NEAR(curve.pieces[0].control1.y, 2.0, 1e-9);
  EXPECT_NEAR(curve.pieces[0].control2.y, 4.0, 1e-9);
  EXPECT_EQ(curve.pieces[0].end, (Point{3, 6}));
  // The last stretch follows the spline itself.
  EXPECT_NEAR(curve.pieces[1].end.x, 3.375, 1e-12);
  // An eighth of the stretch from 3 to 6 is 0.375, and 2 * 3.375 = 6.75. A straight line towards
  // the last point (6, 0) would have given 5.25 instead.
  EXPECT_NEAR(curve.pieces[1].end.y, 6.75, 1e-12);
}

}  // namespace
}  // namespace tessivane
