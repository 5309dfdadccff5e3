// Tests of the data graph pane: the range shown with its zero lines and re-applying, the colours
// and the title, selection by click and deletion, labels of series ending together, the
// observation of the selected series, the axis drags and double clicks with the zoom history,
// labels of selected peaks, the archive, the display factory and the group services.
#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/settings/UserDefaults.h"
#include "stored/groups/GroupDisplayServices.h"
#include "stored/runs/ProcessValueFormatters.h"
#include "support/gui/ScopedPaneKinds.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/panes/PaneGridTestWindow.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/DataGraphDisplayLegend.h"
#include "tessivane/displays/graph/DataGraphLabel.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/GraphPaneGroupServices.h"
#include "tessivane/displays/graph/GraphPaneKinds.h"
#include "tessivane/displays/graph/rules/DataGraphRules.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingArchive.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/rules/ExtensibleText.h"

namespace tessivane::testing {
namespace {

// A series without a colour of its own, so that the graph gives it one.
std::shared_ptr<DataGraphObject> series(std::vector<XYPoint> points, std::uint64_t style, bool connected, std::string label = {}) {
  auto made = DataGraphObject::make(std::move(points));
  made->setColor(std::nullopt);
  made->setPointStyle(style);
  made->setConnected(connected);
  // Without a label argument the series keeps the one that make gave it, which the graph does not
  // draw.
  if (!label.empty()) made->setLabel(label);
  return made;
}

// The zero lines among the graph's elements: grey paths through x = 0 (vertical) or y = 0.
struct ZeroLines {
  int vertical = 0;
  int horizontal = 0;
};
// Counts the zero lines by their colour and geometry. Elements of another kind or colour are
// passed over; one of this grey must hold a path with at least three elements, since elements 1
// and 2 are read without a check.
ZeroLines zeroLinesOf(const DrawContainer& graph) {
  ZeroLines lines;
  for (const std::shared_ptr<Drawable>& drawable : graph.drawElements()) {
    const auto* element = dynamic_cast<const DrawElement*>(drawable.get());
    if (element == nullptr || element->color() != Color::sRGB(0, 0, 0, 0.25)) continue;
    const QPainterPath& path = std::get<BezierPath>(element->graphic()).path;
    // A line counts as vertical when both elements lie exactly on x = 0, and as horizontal when
    // both lie exactly on y = 0. The comparison is exact because the lines are drawn at zero
    // itself, not at a converted position.
    if (path.elementAt(1).x == 0.0 && path.elementAt(2).x == 0.0) ++lines.vertical;
    if (path.elementAt(1).y == 0.0 && path.elementAt(2).y == 0.0) ++lines.horizontal;
  }
  return lines;
}

// Ranges worked out from the total bounds again: the drawn elements they include are converted
// from view points, which leaves differences far below a point.
void expectNear(const Rect& actual, const Rect& expected, const char* what) {
  // A thousandth of the longer side serves for both directions: a range of 10 x 200 may be off by
  // 0.2 at each edge, in x too.
  const double tolerance = 1e-3 * std::max(expected.width, expected.height);
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.maxX(), expected.maxX(), tolerance) << what;
  EXPECT_NEAR(actual.maxY(), expected.maxY(), tolerance) << what;
}

class DataGraphPane : public ::testing::Test {
protected:
  // The display mode is fixed before any colour is compared. The defaults, archive types and pane
  // kinds are registered before a test makes its first manager or decodes one.
  void SetUp() override {
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    registerFoundationsArchiveTypes();
    registerDrawingArchiveTypes();
    Axis_DisplayManager::registerArchiveType(ArchiveRegistry::shared());
    ExtensibleText::registerArchiveType(ArchiveRegistry::shared());
    registerGraphPaneKinds(kinds_.registry());
  }
  void TearDown() override {
    // The manager goes first, then the events still waiting are handled, while the environment and
    // the registered kinds of the fixture are alive.
    manager.reset();
    QApplication::processEvents();
  }

  // A manager of content with its pane shown at 500 x 300.
  DataGraph_Display& show(DataGraphObjectsContainer::Content content) {
    // A second call in the same test replaces the manager, so a pane reference from the first call
    // should not be used afterwards.
    manager = makeManager<DataGraph_DisplayManager>(paneEnvironment,
                                                    std::make_shared<DataGraphObjectsContainer>(std::move(content)));
    DataGraph_Display& pane = *manager->dataGraphDisplay();
    pane.resize(500, 300);
    pane.show();
    // The pending events are handled before drawing, so that the graph is drawn for the new size
    // and not for the one the pane was made with.
    QApplication::processEvents();
    manager->drawGraph();
    return pane;
  }
  DrawContainer& graph() { return *manager->graphView(); }
  // A data point in the graph view's view coordinates.
  Point inGraphView(double x, double y) { return toPoint(graph().dataToViewTransformation().map(QPointF(x, y))); }
  // A press in the pane at a point of its own coordinates (y up).
  GestureEvent pressAt(DataGraph_Display& pane, Point panePoint, double time, int clicks = 1, LogicalModifiers keys = {}) {
    // Pane points count y upwards, Qt positions downwards. In the pane of height 300 a point at y
    // = 30 becomes the position y = 270.
    return GestureEvent{.time = time, .position = QPointF(panePoint.x, pane.height() - panePoint.y), .button = Qt::LeftButton,
                        .modifiers = keys, .clickCount = clicks};
  }

  std::shared_ptr<DataGraph_DisplayManager> manager;

  // What the test's panes get.
  PaneEnvironment paneEnvironment = testPaneEnvironment(nullptr);

private:
  ScopedPaneKinds kinds_;
};

TEST_F(DataGraphPane, TheRangeShownItsZeroLinesAndReapplying) {
  show({series({{-5, 1}, {0, 2}, {5, 3}}, 2, true)});
  ASSERT_NE(manager->displayedDataBounds(), zeroRect);

  // Both pairs are given the wrong way round. The range is put in order: x from -5 with width 10,
  // y from 0.5 with height 3. It has x = 0 inside but not y = 0, hence one vertical line and no
  // horizontal one.
  manager->drawGraphFromXToXFromYToY(5, -5, 3.5, 0.5);
  EXPECT_EQ(manager->displayedDataBounds(), (Rect{-5, 0.5, 10, 3}));
  EXPECT_EQ(zeroLinesOf(graph()).vertical, 1);
  EXPECT_EQ(zeroLinesOf(graph()).horizontal, 0);
  manager->drawGraphFromXToXFromYToY(0, 5, -1, 4);
  EXPECT_EQ(zeroLinesOf(graph()).vertical, 0) << "0 on the edge of the range draws no line";
  EXPECT_EQ(zeroLinesOf(graph()).horizontal, 1);

  // Whether something was drawn is told by the identity of the first element. Holding the old one
  // keeps it alive, so a new element cannot turn up at the same address and pass for it.
  const std::shared_ptr<Drawable> before = graph().drawElements().front();
  manager->setDisplayedDataBounds(manager->displayedDataBounds());
  EXPECT_EQ(graph().drawElements().front(), before) << "the same range draws nothing";
  // An explicit redraw makes new elements even though the range stays as it was.
  manager->redrawGraph();
  EXPECT_NE(graph().drawElements().front(), before);
  EXPECT_EQ(manager->displayedDataBounds(), (Rect{0, -1, 5, 5}));
}

TEST_F(DataGraphPane, SeriesTakeTheStacksColoursAndTheTitleCountsThem) {
  show({series({{0, 1}, {1, 2}}, 2, false), series({{0, 2}, {1, 3}}, 2, false), series({{0, 3}, {1, 4}}, 2, false)});
  const std::vector<Color> managerColours = ColorManager::defaultColorStack();
  const DataGraphObjectsContainer::Content& content = manager->container()->content();
  // The first series gets the system blue. The following ones take from the end of the stack: the
  // second its last colour, the third the one before.
  EXPECT_EQ(content[0]->color(), Color::named(NamedColor::systemBlue));
  EXPECT_EQ(content[1]->color(), managerColours.back());
  EXPECT_EQ(content[2]->color(), managerColours[managerColours.size() - 2]);

  // The count stands alone until there is content info, which then follows after a comma.
  EXPECT_EQ(manager->titleOfContent(), "Data sets: 3");
  manager->setContentInfo("excluding the Total Ion Count Normalization");
  EXPECT_EQ(manager->titleOfContent(), "Data sets: 3, excluding the Total Ion Count Normalization");
}

TEST_F(DataGraphPane, AClickSelectsASeriesAndDeletingItClearsTheSelection) {
  // One series of unconnected symbols without a label, and one labelled curve without a label role
  // check: they are hit in different ways below.
  auto points = series({{1, 1}, {2, 4}, {3, 2}}, 3, false);
  auto curve = series({{0, 0}, {2, 2}, {4, 3}}, 0, true, "curve");
  show({points, curve});
  EXPECT_EQ(points->drawElements().count(DataGraph_DisplayManager::labelRole), 0u) << "\"unlabeled\" gets no label";

  // (2, 4) is a data point of the first series and far from the curve, which passes x = 2 at y =
  // 2.
  manager->selectGraphObjectAtGraphViewLocation(inGraphView(2, 4));
  EXPECT_EQ(manager->selectedGraphObject(), points);
  ASSERT_TRUE(graph().selectedDrawElementIndexes().has_value());
  EXPECT_EQ(*graph().selectedDrawElementIndexes(), (std::set<std::size_t>{0}));

  // Inside the graph view, outside the data: the selection goes with one drawing, then none.
  const std::shared_ptr<Drawable> drawn = graph().drawElements().front();
  manager->selectGraphObjectAtGraphViewLocation(Point{1, 1});
  EXPECT_EQ(manager->selectedGraphObject(), nullptr);
  EXPECT_NE(graph().drawElements().front(), drawn);
  // A click on nothing with nothing selected must not draw again, so the element from the first
  // such click has to survive the second.
  const std::shared_ptr<Drawable> redrawn = graph().drawElements().front();
  manager->selectGraphObjectAtGraphViewLocation(Point{1, 1});
  EXPECT_EQ(graph().drawElements().front(), redrawn);

  // The bounds are copied out, since the click that follows may draw again and replace the element
  // they came from. They are in the graph view's coordinates, as the click location is, and one
  // point in from the corner lies inside them.
  const Rect label = curve->drawElements().at(std::string(DataGraph_DisplayManager::labelRole))->bounds();
  manager->selectGraphObjectAtGraphViewLocation(Point{label.x + 1, label.y + 1});
  EXPECT_EQ(manager->selectedGraphObject(), curve) << "hit through its label";
  // (2, 2) is a vertex of the curve. The curve is selected already, but a miss would clear the
  // selection, as the click at (1, 1) did, so the check still tells a hit from a miss.
  manager->selectGraphObjectAtGraphViewLocation(inGraphView(2, 2));
  EXPECT_EQ(manager->selectedGraphObject(), curve) << "hit on its curve";

  // Deleting the selected series has to clear both records of the selection: the manager's object
  // and the graph view's element indexes.
  manager->deleteDataGraphObject(curve);
  EXPECT_EQ(manager->selectedGraphObject(), nullptr);
  EXPECT_EQ(manager->container()->content().size(), 1u);
  EXPECT_EQ(manager->titleOfContent(), "Data sets: 1");
  EXPECT_FALSE(graph().selectedDrawElementIndexes().has_value());
}

TEST_F(DataGraphPane, LabelsOfSeriesEndingTogetherKeepApartAndTooWideOnesAreDropped) {
  // The four series end at (5, 5), so their labels compete for the same place. The last label, 400
  // letters long, cannot fit in a pane 500 wide.
  show({series({{0, 0}, {5, 5}}, 2, true, "run 1"), series({{0, 1}, {5, 5}}, 2, true, "run 2"),
        series({{0, 2}, {5, 5}}, 2, true, "run 3"), series({{0, 3}, {5, 5}}, 2, true, std::string(400, 'w'))});
  std::vector<Rect> labels;
  for (const auto& shown : manager->container()->content())
    if (auto found = shown->drawElements().find(DataGraph_DisplayManager::labelRole); found != shown->drawElements().end())
      labels.push_back(found->second->bounds());
  // The pairs are compared only after this count holds. With fewer labels the loops below could
  // pass without having compared anything.
  ASSERT_EQ(labels.size(), 3u) << "the label wider than the graph has no place";
  for (std::size_t i = 0; i < labels.size(); ++i)
    for (std::size_t j = i + 1; j < labels.size(); ++j) EXPECT_FALSE(rectsIntersect(labels[i], labels[j])) << i << " " << j;
}

TEST_F(DataGraphPane, TheSelectedSeriesIsObservedWhileSelectedAndNotPastTheManager) {
  auto observed = series({{0, 0}, {1, 1}, {2, 0}}, 2, false);
  show({observed, series({{0, 1}, {2, 1}}, 2, false)});
  // Selecting comes before the element is remembered, so a drawing caused by the selection itself
  // is not mistaken for one caused by the new points.
  manager->setSelectedGraphObject(observed);
  const std::shared_ptr<Drawable> before = graph().drawElements().front();
  // The points are replaced as a whole. The graph is checked without handling events in between,
  // so the observation has to draw at once.
  observed->setDataPoints(std::make_shared<const std::vector<XYPoint>>(std::vector<XYPoint>{{0, 1}, {1, 2}, {2, 1}}));
  EXPECT_NE(graph().drawElements().front(), before) << "a change of the selected series draws again";
  EXPECT_TRUE(manager->hasChanges());

  // The test keeps the series alive beyond its manager. The last change has no expectation after
  // it: it must simply run through without reaching the manager that is gone.
  manager.reset();
  QApplication::processEvents();
  observed->setDataPoints(std::make_shared<const std::vector<XYPoint>>(std::vector<XYPoint>{{0, 2}, {2, 2}}));
}

TEST_F(DataGraphPane, PointsThatAreNotNumbersAreSkippedAndASeriesComesBackAfterAnEmptyRange) {
  const double nan = std::nan("");
  // Of the five points, those at x = 1 and x = 3 have no finite y. The other three must still give
  // symbols.
  auto sparse = series({{0, 0}, {1, nan}, {2, 2}, {3, INFINITY}, {4, 1}}, 3, true);
  show({sparse});
  ASSERT_EQ(sparse->drawElements().count(DataGraph_DisplayManager::pointsRole), 1u);
  const auto& symbols = std::get<BezierPath>(sparse->drawElements().at(std::string(DataGraph_DisplayManager::pointsRole))->graphic());
  EXPECT_FALSE(symbols.isEmpty());
  // A single infinite or undefined coordinate in the path would spoil its bounding rectangle, so a
  // finite height shows that the bad points were left out.
  EXPECT_TRUE(std::isfinite(symbols.path.boundingRect().height()));

  // A range between the points draws none of their symbols; the full range shows them again.
  auto dots = series({{0, 0}, {10, 10}}, 3, false);
  show({dots});
  // Looks the element up at each call and returns a copy, because drawing another range may put a
  // new element under the same role.
  const auto symbolsOf = [&dots] {
    return std::get<BezierPath>(dots->drawElements().at(std::string(DataGraph_DisplayManager::pointsRole))->graphic());
  };
  // Neither (0, 0) nor (10, 10) lies between 4 and 6. The element for the symbols stays in place
  // with an empty path; without it the lookup by role would throw.
  manager->drawGraphFromXToXFromYToY(4, 6, 4, 6);
  EXPECT_TRUE(symbolsOf().isEmpty());
  manager->drawGraph();
  EXPECT_FALSE(symbolsOf().isEmpty());
  // The data is 10 wide, so the full range leaves a margin around it.
  EXPECT_GT(manager->displayedDataBounds().width, 10.0);
}

// The symbols path holds, at each point on a pixel of its own, the symbol's elements moved there
// exactly as adding them one by one would give them: also where a line of the symbol is too short
// for the path to keep (a plus sign over an x range of a millionth of a millionth).
TEST_F(DataGraphPane, EachPointGetsItsSymbolElementByElement) {
  struct Case {
    std::uint64_t style;
    std::vector<XYPoint> points;
  };
  // In the last case about 900 doubles lie between the first and the last x, as they are some
  // 2.2e-16 apart just above 1. Spread over a few hundred view points, the small offsets within a
  // symbol are rounded to very few steps, and some of its lines shrink to nothing.
  const std::vector<Case> cases{{2, {{0, 0}, {1, 3}, {2, 1}, {3, 2}}},
                                {7, {{0, 0}, {1, 3}, {2, 1}, {3, 2}}},
                                {1, {{1.0, 0}, {1.0 + 1e-13, 3}, {1.0 + 2e-13, 1}}}};
  for (const Case& c : cases) {
    auto dots = series(c.points, c.style, false);
    show({dots});
    const QPainterPath& drawn =
        std::get<BezierPath>(dots->drawElements().at(std::string(DataGraph_DisplayManager::pointsRole))->graphic()).path;
    // The size of one view point in data units. Symbols are defined in view points, so scaling by
    // it gives them the same size on screen whatever the range.
    const QSizeF unit = transformSize(graph().viewToDataTransformation(), QSizeF(1.0, 1.0));
    const QPainterPath symbol = QTransform::fromScale(unit.width(), unit.height()).map(dots->pointSymbol()->path);
    // The expected path is built with the same QPainterPath calls, since lineTo drops a line whose
    // end is approximately equal to the current point. Comparing with bare coordinates would miss
    // those dropped lines. An element that is not a move is taken as a line, so this suits symbols
    // with straight edges.
    QPainterPath expected;
    for (const XYPoint& point : c.points)
      for (int i = 0; i < symbol.elementCount(); ++i) {
        const QPointF at(symbol.elementAt(i).x + point.x, symbol.elementAt(i).y + point.y);
        if (symbol.elementAt(i).isMoveTo()) expected.moveTo(at);
        else expected.lineTo(at);
      }
    // The counts must agree before the elements are read by index. The coordinates are then
    // compared exactly, without a tolerance, as moving a symbol as a whole must round just as
    // adding its elements singly does.
    ASSERT_EQ(drawn.elementCount(), expected.elementCount()) << "style " << c.style;
    for (int i = 0; i < drawn.elementCount(); ++i) {
      EXPECT_EQ(drawn.elementAt(i).type, expected.elementAt(i).type) << "style " << c.style << ", element " << i;
      EXPECT_EQ(drawn.elementAt(i).x, expected.elementAt(i).x) << "style " << c.style << ", element " << i;
      EXPECT_EQ(drawn.elementAt(i).y, expected.elementAt(i).y) << "style " << c.style << ", element " << i;
    }
  }
}

// Large series are worked out together on several threads; each must get the same symbols and
// line as when it is worked out alone.
TEST_F(DataGraphPane, LargeSeriesWorkedOutTogetherDrawAsEachAlone) {
  // The fixed seed gives the same noise in every run, so a failure can be repeated.
  std::mt19937 random(17);
  std::uniform_real_distribution<double> noise(0.0, 0.3);
  DataGraphObjectsContainer::Content content;
  for (int s = 0; s < 3; ++s) {
    std::vector<XYPoint> points;
    // Each series has 70,000 points with x from 0 to just under 10, a sine wave raised by the
    // series' number, and noise of up to 0.3 on top.
    for (int i = 0; i < 70'000; ++i) points.push_back({i / 7'000.0, s + std::sin(i / 5'000.0) + noise(random)});
    // The middle series has a gap at x = 5, halfway through, so a division of the work has to cope
    // with a point that is not a number as well.
    if (s == 1) points[35'000].y = std::numeric_limits<double>::quiet_NaN();
    content.push_back(series(std::move(points), 2, true));
  }
  // The content is passed as a copy of the pointers, so the list here still refers to the very
  // series that the manager draws.
  show(content);
  // Returns a copy of the path, which therefore survives the next drawing of the same series.
  const auto pathOf = [](const DataGraphObject& dense, std::string_view role) {
    return std::get<BezierPath>(dense.drawElements().at(std::string(role))->graphic()).path;
  };
  for (const std::shared_ptr<DataGraphObject>& dense : content) {
    // The paths from the joint drawing must be taken before the call below works the series out
    // again and puts its own elements in their place.
    const QPainterPath symbols = pathOf(*dense, DataGraph_DisplayManager::pointsRole);
    const QPainterPath line = pathOf(*dense, DataGraph_DisplayManager::lineRole);
    // A fresh list for each series, so nothing an earlier one has occupied can influence this one.
    std::vector<Rect> occupied;
    manager->drawElementsForDataGraphObject(*dense, std::nullopt, occupied);
    // The second path of each pair is read here, after the series was drawn alone, and so holds
    // the new result.
    for (const auto& [together, alone] : {std::pair{symbols, pathOf(*dense, DataGraph_DisplayManager::pointsRole)},
                                          std::pair{line, pathOf(*dense, DataGraph_DisplayManager::lineRole)}}) {
      // Guards against an empty success: two paths with no elements would agree in everything that
      // follows.
      ASSERT_GT(together.elementCount(), 1'000);
      ASSERT_EQ(together.elementCount(), alone.elementCount());
      for (int i = 0; i < together.elementCount(); ++i) {
        // ASSERT stops at the first difference; with this many elements, EXPECT could flood the
        // output with failures.
        ASSERT_EQ(together.elementAt(i).type, alone.elementAt(i).type) << i;
        ASSERT_EQ(together.elementAt(i).x, alone.elementAt(i).x) << i;
        ASSERT_EQ(together.elementAt(i).y, alone.elementAt(i).y) << i;
      }
    }
  }
}

TEST_F(DataGraphPane, AxisDragsZoomAfterTheClickTimeAndRecordTheRangeShownBefore) {
  DataGraph_Display& pane = show({series({{0, 0}, {10, 200}}, 0, true)});
  // The range before any zoom, against which the zoomed width and the recorded history are
  // compared.
  const Rect full = manager->displayedDataBounds();
  const Rect xAxis = pane.frames().xAxis;
  const Rect graphFrame = pane.frames().graph;
  const double bandY = xAxis.y + xAxis.height * 0.75;
  // One drag from a press already made to the point given, with the release time as the deciding
  // value: the presses are at time 0, the move at 0.1. The band must be there after the move and
  // gone after the release, whether or not the drag zooms.
  const auto drag = [&](std::unique_ptr<Gesture> gesture, Point to, double releaseTime) {
    // Within a lambda ASSERT_NE leaves just the lambda. The test goes on after a missing gesture,
    // but the null pointer is not used.
    ASSERT_NE(gesture, nullptr);
    gesture->move(pressAt(pane, to, 0.1));
    EXPECT_FALSE(pane.viewOfFrontSelection()->drawElements().empty()) << "the band is shown while dragging";
    gesture->release(pressAt(pane, to, releaseTime));
    EXPECT_TRUE(pane.viewOfFrontSelection()->drawElements().empty()) << "the band goes at the release";
  };

  // The band is 100 points wide, yet the release at 0.3 still counts as a click, so neither the
  // range nor the history changes.
  drag(pane.actionMouseDownInXAxisRegion_(pressAt(pane, Point{graphFrame.x + 50, bandY}, 0.0)), Point{graphFrame.x + 150, bandY}, 0.3);
  EXPECT_EQ(manager->displayedDataBounds(), full) << "a release within the click time zooms nothing";
  EXPECT_EQ(manager->axisIntervalStack(), DataGraphRules::emptyZoomHistory());

  // The same distance dragged from right to left, released at 1.0: the direction must not matter
  // for the zoom.
  drag(pane.actionMouseDownInXAxisRegion_(pressAt(pane, Point{graphFrame.x + 150, bandY}, 0.0)), Point{graphFrame.x + 50, bandY}, 1.0);
  const Rect zoomed = manager->displayedDataBounds();
  EXPECT_LT(zoomed.width, full.width);
  // The band covers 100 points of the graph's width, and the new range is the same share of the
  // old one. A graph 400 points wide, for example, would keep a quarter.
  EXPECT_NEAR(zoomed.width / full.width, 100.0 / graphFrame.width, 0.01);
  // The range shown before the zoom goes to the front of the history, so that it is the first one
  // to return to.
  EXPECT_EQ(manager->axisIntervalStack().front(), full);
  EXPECT_EQ(manager->axisIntervalStack().size(), 3u);

  // A late release without a band would zoom to a range of no width: it is ignored.
  std::unique_ptr<Gesture> still = pane.actionMouseDownInXAxisRegion_(pressAt(pane, Point{graphFrame.x + 50, bandY}, 0.0));
  // The release follows the press with no move between them and at the same point, so start and
  // end of the range would coincide.
  still->release(pressAt(pane, Point{graphFrame.x + 50, bandY}, 2.0));
  EXPECT_EQ(manager->displayedDataBounds(), zoomed);

  // Up or down the y axis: the same range, the x range kept.
  const Rect yAxis = pane.frames().yAxis;
  const double bandX = yAxis.x + yAxis.width * 0.75;
  Rect ranges[2];
  for (int downwards = 0; downwards < 2; ++downwards) {
    // Each pass starts from the same range. Otherwise the second drag would zoom into the result
    // of the first and the two could not be compared.
    manager->drawGraphFromXToXFromYToY(zoomed.x, zoomed.maxX(), zoomed.y, zoomed.maxY());
    const Point low{bandX, graphFrame.y + 40}, high{bandX, graphFrame.y + 140};
    drag(pane.actionMouseDownInYAxisRegion_(pressAt(pane, downwards ? high : low, 0.0)), downwards ? low : high, 1.0);
    ranges[downwards] = manager->displayedDataBounds();
  }
  // Both drags join the same two heights, 40 and 140 points above the graph's lower edge, so the
  // ranges must be equal to the last digit.
  EXPECT_EQ(ranges[0], ranges[1]);
  // The x range passes through unchanged by a drag on the y axis.
  EXPECT_DOUBLE_EQ(ranges[0].x, zoomed.x);
  EXPECT_DOUBLE_EQ(ranges[0].width, zoomed.width);

  const Rect beforeDoubleClick = manager->displayedDataBounds();
  // Taken before the double click, because the total bounds include drawn elements and can shift
  // with the next drawing.
  const Rect total = manager->totalDataBounds();
  // With Option the y axis runs from 0 to 1.05 times the top of the total bounds, and x stays as
  // it was. A top of 200 would give a range up to 210.
  pane.actionMouseDownInYAxisRegion_AltDoubleClick();
  expectNear(manager->displayedDataBounds(), Rect{beforeDoubleClick.x, 0.0, beforeDoubleClick.width, 1.05 * total.maxY()},
             "Option double click on the y axis");
  // The lower edge is set to zero and not worked out, so here the comparison is exact.
  EXPECT_EQ(manager->displayedDataBounds().y, 0.0);
  EXPECT_EQ(manager->axisIntervalStack().front(), beforeDoubleClick);
  // The bounds are fetched again, since the drawing after the Option double click may have changed
  // them.
  const Rect totalNow = manager->totalDataBounds();
  pane.actionMouseDownInXAxisRegion_DoubleClick();
  expectNear(manager->displayedDataBounds(), DataGraphRules::fullRange(totalNow), "double click on the x axis");
}

TEST_F(DataGraphPane, PressesReachTheAxesBeforeTheGraph) {
  DataGraph_Display& pane = show({series({{0, 0}, {10, 200}}, 3, false)});
  // Zooming in first gives the double click something to undo; with the full range showing, a
  // press that went astray would leave the same picture.
  manager->drawGraphFromXToXFromYToY(2, 4, 10, 20);
  const Rect xAxis = pane.frames().xAxis;
  // A double click on the x axis under the y axis column is an x axis press.
  const Rect total = manager->totalDataBounds();
  // The last argument is the click count of 2. The press goes through mouseDown, so the pane
  // itself has to work out the region, unlike the direct calls in the test before.
  EXPECT_TRUE(pane.mouseDown(pressAt(pane, Point{xAxis.x + 5, xAxis.y + 30}, 0.0, 2)));
  expectNear(manager->displayedDataBounds(), DataGraphRules::fullRange(total), "the whole data");
  // Option and Command in the graph: Option wins, and its click selects at the release.
  const Rect frame = pane.frames().graph;
  // The location is worked out after the double click, as the transformation depends on the range
  // shown. (10, 200) is the last data point of the series.
  const Point point = inGraphView(10, 200);
  // Adding the frame's origin turns graph view coordinates into those of the pane. With both keys
  // down, the gesture that begins must be the one for Option.
  const GestureEvent press = pressAt(pane, Point{frame.x + point.x, frame.y + point.y}, 1.0, 1, LogicalModifiers{.command = true, .option = true});
  EXPECT_TRUE(pane.mouseDown(press));
  ASSERT_TRUE(pane.gestureTracker().isTracking());
  // The tracker takes a real Qt event. It is released at the position of the press, which makes it
  // a click, and no button is left down afterwards.
  QMouseEvent release(QEvent::MouseButtonRelease, press.position, pane.mapToGlobal(press.position), Qt::LeftButton, Qt::NoButton,
                      Qt::AltModifier | Qt::ControlModifier);
  EXPECT_TRUE(pane.gestureTracker().mouseRelease(release));
  EXPECT_EQ(manager->selectedGraphObject(), manager->container()->content().front());
}

TEST_F(DataGraphPane, HelpEntriesTheMenuAndToolTipsNameTheRegions) {
  DataGraph_Display& pane = show({series({{0, 0}, {1, 1}}, 2, true)});
  std::map<std::string, int> perRegion;
  // The entries are counted by region. A region without entries reads as 0, so it fails below as a
  // wrong number.
  for (const AssistantEntry& entry : pane.assistantInfo()) ++perRegion[entry.region];
  EXPECT_EQ(perRegion["Graph"], 9);
  EXPECT_EQ(perRegion["x-Axis"], 2);
  EXPECT_EQ(perRegion["y-Axis"], 3);

  ASSERT_NE(pane.contextMenu(), nullptr);
  QStringList titles;
  // The comparison covers the first nine actions, in their order; what may follow them in the menu
  // is left open.
  for (QAction* action : pane.contextMenu()->actions().mid(0, 9)) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"Full Range", "Graph Properties", "New Graph", "Delete Graph", "Delete All Graphs", "Hide",
                                 "Show all", "Label Peaks", "Remove Labels"}));

  const Rect graphFrame = pane.frames().graph;
  // Ten points in from the lower left corner of the graph, turned into Qt's downward y.
  const QPointF inGraph(graphFrame.x + 10, pane.height() - graphFrame.y - 10);
  // The tip is asked for again after each change of the default, so the pane has to read the
  // default at the time of asking and not once when it is made.
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(false)).has_value());
  EXPECT_TRUE(pane.toolTipAt(inGraph).isEmpty());
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(true)).has_value());
  EXPECT_EQ(pane.toolTipAt(inGraph), QString::fromStdString(pane.composeInfoTextForRegion("Graph")));
  // Five points above the lower edge of the pane, which is in the x axis region under the graph.
  EXPECT_EQ(pane.toolTipAt(QPointF(graphFrame.x + 10, pane.height() - 5)), QString::fromStdString(pane.composeInfoTextForRegion("x-Axis")));
  // The standard defaults are shared, so the value set here is removed again and later tests get
  // the registered one.
  ASSERT_TRUE(UserDefaults::standard().removeObjectForKey("displayInfoMessages").has_value());
}

TEST_F(DataGraphPane, TheMenuLabelsTheSelectedPeaksOfTheSelectedSeriesAndRemovesTheLabels) {
  auto peaks = series({{1, 5}, {2, 30}, {3, 10}, {6, 50}, {7, 20}}, 2, true);
  DataGraph_Display& pane = show({peaks});
  // Makes a band from x1 to x2. It reaches from -100 to 100 in y, so the highest point of the
  // series, at 50, lies within it.
  const auto band = [](double x1, double x2) {
    auto element = std::make_shared<DrawElement>();
    QPainterPath path;
    path.addRect(QRectF(x1, -100, x2 - x1, 200));
    element->setGraphic(BezierPath{.path = path});
    return element;
  };
  // The menu's items, enabled as the menu opens.
  const auto item = [&pane](const QString& title) -> QAction* {
    // The menu is made anew and told that it is about to show, because that is when its items are
    // enabled or disabled. Call this again for a later check, since an action fetched earlier
    // shows an older state and may belong to a replaced menu.
    pane.generateContextMenu();
    Q_EMIT pane.contextMenu()->aboutToShow();
    for (QAction* action : pane.contextMenu()->actions())
      if (action->text() == title) return action;
    return nullptr;
  };
  pane.viewOfSelection()->setDrawElements({band(0.5, 3.5), band(8, 9)});
  ASSERT_NE(item(QStringLiteral("Label Peaks")), nullptr);
  EXPECT_FALSE(item(QStringLiteral("Label Peaks"))->isEnabled()) << "no series selected";
  EXPECT_FALSE(item(QStringLiteral("Delete Graph"))->isEnabled()) << "no series selected";
  // The direct call goes past the disabled menu item. It uses up the bands but makes no label
  // without a selected series.
  pane.labelSelectedPeaks();
  EXPECT_TRUE(pane.viewOfSelection()->drawElements().empty());
  EXPECT_TRUE(pane.collectLabels().empty()) << "no series selected, no label";

  manager->setSelectedGraphObject(peaks);
  // A series is selected now, but the call above has removed the bands, so the item stays disabled
  // for the other reason.
  EXPECT_FALSE(item(QStringLiteral("Label Peaks"))->isEnabled()) << "no band";
  // The first band holds the points at x = 1, 2 and 3, the highest being 30 at x = 2. The second
  // holds 6 and 7 with the top at x = 6. The third holds none. This gives two labels, for 2 and 6.
  pane.viewOfSelection()->setDrawElements({band(0.5, 3.5), band(5.5, 7.5), band(8, 9)});
  ASSERT_TRUE(item(QStringLiteral("Label Peaks"))->isEnabled());
  item(QStringLiteral("Label Peaks"))->trigger();
  ASSERT_EQ(pane.collectLabels().size(), 2u) << "a band without points makes none";
  // A set, so the order in which the pane collects its labels does not matter.
  std::set<QString> texts;
  for (DataGraphLabel* label : pane.collectLabels()) texts.insert(label->plainText());
  // The expected texts come from the current formatter, so the check does not depend on how many
  // digits it is set to show.
  const NumberFormatter x = currentXValueFormatter();
  EXPECT_EQ(texts, (std::set<QString>{QString::fromStdString(x.stringFromNumber(2.0f)), QString::fromStdString(x.stringFromNumber(6.0f))}));

  // The flag is lowered before each removal; otherwise it could still be up from an earlier change
  // and the check would prove nothing.
  manager->setHasChanges(false);
  ASSERT_TRUE(item(QStringLiteral("Remove Labels"))->isEnabled());
  item(QStringLiteral("Remove Labels"))->trigger();
  EXPECT_TRUE(pane.collectLabels().empty());
  EXPECT_TRUE(manager->hasChanges());
  manager->setHasChanges(false);
  pane.removeAllLabels();
  EXPECT_TRUE(manager->hasChanges()) << "also without labels";
}

TEST_F(DataGraphPane, TheArchiveKeepsSeriesRangeColoursTextsLegendAndLabels) {
  DataGraph_Display& pane = show({series({{0, 1}, {1, 2}}, 2, false, "kept")});
  manager->setXAxisLabel("Retention Time [min]");
  manager->setYAxisLabel("Normalization Factor");
  manager->setContentInfo("excluding Total Ion Count Normalization");
  ExtensibleText legend;
  legend.setShortString("Legend");
  legend.setLongString("The long legend");
  manager->setLegend(legend);
  // An explicit range that differs from the full one, so a restored pane that merely worked out
  // its range again would be noticed.
  manager->drawGraphFromXToXFromYToY(0, 2, 0, 3);
  pane.insertLabels({LabelRecord{Point{1, 2}, SpectrumLabel::labelText("peak"), true}});
  (void)manager->colorFromStack();

  // The round trip runs through the registry of pane kinds and the environment, which yields a
  // general pane; the cast shows that it became the right kind again.
  auto restored = std::dynamic_pointer_cast<DataGraph_DisplayManager>(
      paneEnvironment.decodePane(PaneKindRegistry::shared().encode(*manager)));
  ASSERT_NE(restored, nullptr);
  ASSERT_FALSE(restored->couldNotBeRestored());
  EXPECT_EQ(restored->displayedDataBounds(), (Rect{0, 0, 2, 3}));
  EXPECT_EQ(restored->xAxisLabel(), "Retention Time [min]");
  EXPECT_EQ(restored->yAxisLabel(), "Normalization Factor");
  EXPECT_EQ(restored->contentInfo(), "excluding Total Ion Count Normalization");
  // Colours were taken from the stack before encoding, one of them directly above. Starting afresh
  // with the default stack would therefore not pass.
  EXPECT_EQ(restored->colorStack(), manager->colorStack());
  ASSERT_EQ(restored->container()->content().size(), 1u);
  EXPECT_EQ(restored->container()->content()[0]->label(), "kept");
  ASSERT_TRUE(restored->legend().has_value());
  EXPECT_EQ(restored->legend()->longString(), "The long legend");
  // The decoded labels wait in the manager as records; they become label views in the pane with
  // the layout further down.
  ASSERT_EQ(restored->storedLabels().size(), 1u);
  EXPECT_EQ(restored->storedLabels()[0].location, (Point{1, 2}));
  // The zoom history is not carried over: a restored pane starts with an empty one.
  EXPECT_EQ(restored->axisIntervalStack(), DataGraphRules::emptyZoomHistory());
  restored->view()->resize(400, 300);
  auto* restoredPane = dynamic_cast<DataGraph_Display*>(restored->view());
  // The pane is not shown, so no event would lay it out. The direct call stands in for that and
  // creates the labels and the legend field.
  restoredPane->layoutGraphPane();
  EXPECT_EQ(restoredPane->collectLabels().size(), 1u) << "labels come back without a window";
  ASSERT_NE(restoredPane->legend().field(), nullptr);
  EXPECT_EQ(restoredPane->legend().field()->longString(), "The long legend");
  // QRect's bottom is the last row inside the rectangle, one less than top plus height. In a pane
  // of height 300 the legend ends at 290, and its bottom is 289.
  EXPECT_EQ(restoredPane->legend().field()->geometry().bottom(), 300 - 10 - 1) << "10 points above the bottom edge";

  // Without a colour stack in the archive, new series stay without colour.
  KeyedArchiver archiver;
  archiver.encodeString(PaneKindRegistry::classKey, DataGraph_DisplayManager::className);
  archiver.encodeInteger(PaneKindRegistry::versionKey, 1);
  auto bare = std::dynamic_pointer_cast<DataGraph_DisplayManager>(paneEnvironment.decodePane(archiver.encodedData()));
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(bare->colorFromStack().has_value());
}

TEST_F(DataGraphPane, TheFactoryAndTheGroupServicesOpenGraphPanesInTheCurrentGrid) {
  // There is no grid to put a pane in, and the services must accept that.
  GraphPaneGroupServices none([]() -> PaneGridHost* { return nullptr; });
  none.addGraphPane({GraphSeries{.points = {{0, 1}, {1, 2}}}}, GraphPaneContext{});  // a log line, nothing else

  auto arrangement = std::make_shared<PaneArrangement>(nullptr, paneEnvironment);
  PaneGridTestWindow window(arrangement);
  window.resize(600, 400);
  window.show();
  // The grid is supplied by a function, so the services can ask for the current one when a pane is
  // added and need not hold on to a window.
  GraphPaneGroupServices services([&window] { return window.graphicsViewController(); });
  services.addGraphPane({GraphSeries{.points = {{0, 1}, {1, 2}}, .pointStyle = 3, .connected = true, .label = "run 1"}},
                        GraphPaneContext{.xAxisLabel = "Retention Time [min]", .yAxisLabel = "Normalization Factor",
                                         .contentInfo = "excluding Total Ion Count Normalization"});
  // One row in the grid; its first entry is the pane just added.
  ASSERT_EQ(arrangement->visibleViewControllers().size(), 1u);
  auto made = std::dynamic_pointer_cast<DataGraph_DisplayManager>(arrangement->visibleViewControllers()[0][0]);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->xAxisLabel(), "Retention Time [min]");
  EXPECT_EQ(made->titleOfContent(), "Data sets: 1, excluding Total Ion Count Normalization");
  // The creation info must carry what is needed to make the pane again: the texts under their keys
  // and the very data object the manager represents.
  const CreationInfo info = made->view()->creationInfo();
  EXPECT_EQ(info.context.at(std::string(DataGraph_DisplayManager::yAxisLabelKey)), Value(std::string("Normalization Factor")));
  EXPECT_EQ(info.dataObject, made->representedObject());

  // With an empty context the factory falls back to the plain axis names checked below.
  auto plain = std::dynamic_pointer_cast<DataGraph_DisplayManager>(paneEnvironment.newPaneForDataObject(
      RepresentedObject::ofModel(std::make_shared<DataGraphObjectsContainer>()), {}));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->xAxisLabel(), "x-Axis");
  EXPECT_EQ(plain->yAxisLabel(), "y-Axis");
  EXPECT_EQ(plain->totalDataBounds(), DataGraphRules::totalDataBounds({})) << "an empty container: the unit range";
}

}  // namespace
}  // namespace tessivane::testing
