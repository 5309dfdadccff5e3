// Tests of the data graph's gestures and keys: selection bands (Shift adds, a click empties), the
// zoom rectangle and its 10-point click, the measurement that leaves nothing behind, double clicks
// through the zoom history, wheel panning, the arrow keys and the bands in the window state.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <memory>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/archive/ArchiveRegistry.h"
#include "platform/settings/UserDefaults.h"
#include "support/gui/ScopedPaneKinds.h"
#include "support/gui/TestPaneEnvironment.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/DataGraphDisplayScrolling.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/GraphPaneKinds.h"
#include "tessivane/displays/graph/rules/DataGraphRules.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingArchive.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/rules/ExtensibleText.h"

namespace tessivane::testing {
namespace graphinteraction {

class DataGraphInteraction : public ::testing::Test {
protected:
  // No store is needed here, only the registrations that building, drawing and archiving a pane
  // rely on. They must precede the first show().
  void SetUp() override {
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    registerFoundationsArchiveTypes();
    registerDrawingArchiveTypes();
    Axis_DisplayManager::registerArchiveType(ArchiveRegistry::shared());
    ExtensibleText::registerArchiveType(ArchiveRegistry::shared());
    registerGraphPaneKinds(kinds_.registry());
  }
  // Releases the panes while the registered pane kinds still exist, then handles the events they
  // left behind.
  void TearDown() override {
    managers_.clear();
    QApplication::processEvents();
  }

  // A pane of a rising line from (0, 0) to (100, 10), or of nothing, shown at 500 x 300.
  DataGraph_Display& show(bool withData = true) {
    DataGraphObjectsContainer::Content content;
    if (withData) {
      // The line follows y = x / 10, so a position such as (50, 5) lies on it and a click there
      // can select it.
      content.push_back(DataGraphObject::make({{0, 0}, {50, 5}, {100, 10}}));
      content.back()->setPointStyle(3);
      content.back()->setConnected(true);
    }
    auto manager = makeManager<DataGraph_DisplayManager>(
        paneEnvironment, std::make_shared<DataGraphObjectsContainer>(std::move(content)));
    managers_.push_back(manager);
    DataGraph_Display& pane = *manager->dataGraphDisplay();
    pane.resize(500, 300);
    pane.show();
    QApplication::processEvents();
    manager->drawGraph();
    return pane;
  }
  // A widget position at a data point of the pane's graph.
  QPointF at(DataGraph_Display& pane, double x, double y) {
    DrawContainer& graph = *pane.graphView();
    const Point inView = toPoint(graph.dataToViewTransformation().map(QPointF(x, y)));
    // The rectangle has no size, so its top left corner is the point itself whichever way the y
    // axis runs.
    return graph.mapTo(&pane, graph.widgetRectFromView(Rect{inView.x, inView.y, 0, 0}).topLeft());
  }
  static GestureEvent event(QPointF position, double time, LogicalModifiers keys = {}) {
    return GestureEvent{.time = time, .position = position, .button = Qt::LeftButton, .modifiers = keys, .clickCount = 1};
  }
  // Runs gesture from `from` over `to` to its release there.
  static void drag(Gesture& gesture, QPointF from, QPointF to, double releaseTime = 1.0, LogicalModifiers keys = {}) {
    gesture.start(event(from, 0.0, keys));
    if (from != to) gesture.move(event(to, 0.5, keys));
    gesture.release(event(to, releaseTime, keys));
  }
  // The full range: all of the line and margins around it (their size follows the symbols drawn).
  static void expectFullRange(const Rect& range, const char* what) {
    EXPECT_LT(range.x, 0.0) << what;
    EXPECT_GT(range.maxX(), 100.0) << what;
    EXPECT_LT(range.y, 0.0) << what;
    EXPECT_GT(range.maxY(), 10.0) << what;
  }
  // The extent is in data coordinates. An element of another class, or one that holds no path,
  // throws here and fails the test instead of giving a wrong rectangle.
  static QRectF bandExtent(const std::shared_ptr<Drawable>& band) {
    return std::get<BezierPath>(dynamic_cast<DrawElement&>(*band).graphic()).path.boundingRect();
  }

  // What the test's panes get.
  PaneEnvironment paneEnvironment = testPaneEnvironment(nullptr);

private:
  // Declared before managers_, so it is destroyed after the panes that use the kinds.
  ScopedPaneKinds kinds_;
  std::vector<std::shared_ptr<DataGraph_DisplayManager>> managers_;
};

TEST_F(DataGraphInteraction, DragsDrawBandsShiftAddsAndAClickEmpties) {
  DataGraph_Display& pane = show();
  DrawContainer& selection = *pane.viewOfSelection();
  // Bands reach from minus to plus twice the top of the data's bounds, so that they cover the
  // graph's height. With a top of 11, for example, a band would begin at -22 and be 44 high.
  const double top = pane.dataGraphManager().totalDataBounds().maxY();
  drag(*pane.actionMouseDownInGraphRegion_(event(at(pane, 20, 5), 0)), at(pane, 20, 5), at(pane, 40, 5));
  ASSERT_EQ(selection.drawElements().size(), 1u);
  const QRectF first = bandExtent(selection.drawElements()[0]);
  EXPECT_NEAR(first.left(), 20.0, 0.5);
  EXPECT_NEAR(first.right(), 40.0, 0.5);
  EXPECT_DOUBLE_EQ(first.top(), -2.0 * top);
  EXPECT_DOUBLE_EQ(first.height(), 4.0 * top);

  const LogicalModifiers shift{.shift = true};
  // Dragged from right to left: the band still has its left edge at the smaller x, 60. It is added
  // behind the earlier one, which stays first in the list.
  drag(*pane.actionMouseDownInGraphRegion_(event(at(pane, 80, 5), 0, shift)), at(pane, 80, 5), at(pane, 60, 5), 1.0, shift);
  ASSERT_EQ(selection.drawElements().size(), 2u) << "the earlier band once, then the new one";
  EXPECT_NEAR(bandExtent(selection.drawElements()[1]).left(), 60.0, 0.5);

  drag(*pane.actionMouseDownInGraphRegion_(event(at(pane, 50, 5), 0, shift)), at(pane, 50, 5), at(pane, 50, 5), 1.0, shift);
  EXPECT_EQ(selection.drawElements().size(), 2u) << "a Shift click changes nothing";
  drag(*pane.actionMouseDownInGraphRegion_(event(at(pane, 50, 5), 0)), at(pane, 50, 5), at(pane, 50, 5));
  EXPECT_TRUE(selection.drawElements().empty()) << "a click empties the selection";

  // An empty graph still gives bands their height.
  DataGraph_Display& empty = show(false);
  // The positions are given directly in the pane, since there is no data to aim at. With no data
  // bounds to take a height from, the band still needs one that can be seen.
  drag(*empty.actionMouseDownInGraphRegion_(event(QPointF(200, 100), 0)), QPointF(200, 100), QPointF(260, 100));
  ASSERT_EQ(empty.viewOfSelection()->drawElements().size(), 1u);
  EXPECT_GT(bandExtent(empty.viewOfSelection()->drawElements()[0]).height(), 3.0);
}

TEST_F(DataGraphInteraction, OptionDragsZoomAndSmallOnesSelect) {
  DataGraph_Display& pane = show();
  DataGraph_DisplayManager& manager = pane.dataGraphManager();
  const Rect full = manager.displayedDataBounds();
  std::unique_ptr<Gesture> click = pane.actionMouseDownInGraphRegion_Alt(event(at(pane, 50, 5), 0));
  // Checks what the test rests on. The pane is 500 points wide and shows a little over 100 units,
  // so a unit takes less than 5 points and the 2 units dragged stay under 10.
  ASSERT_LT(at(pane, 52, 5.2).x() - at(pane, 50, 5).x(), 10.0);
  drag(*click, at(pane, 50, 5), at(pane, 52, 5.2));
  EXPECT_EQ(manager.selectedGraphObject(), manager.container()->content().front()) << "under 10 points: a click on the line";
  // A drag this small must leave the range as it was and no rectangle behind.
  EXPECT_EQ(manager.displayedDataBounds(), full);
  EXPECT_TRUE(pane.viewOfFrontSelection()->drawElements().empty());

  std::unique_ptr<Gesture> zoom = pane.actionMouseDownInGraphRegion_Alt(event(at(pane, 20, 2), 0));
  // The steps are sent one by one instead of through drag(), because the rectangle can be seen
  // only between the move and the release.
  zoom->start(event(at(pane, 20, 2), 0));
  zoom->move(event(at(pane, 60, 8), 0.5));
  EXPECT_EQ(pane.viewOfFrontSelection()->drawElements().size(), 2u) << "the fill and the outline";
  zoom->release(event(at(pane, 60, 8), 1.0));
  const Rect zoomed = manager.displayedDataBounds();
  EXPECT_NEAR(zoomed.x, 20.0, 0.5);
  EXPECT_NEAR(zoomed.maxX(), 60.0, 0.5);
  EXPECT_NEAR(zoomed.y, 2.0, 0.1);
  EXPECT_NEAR(zoomed.maxY(), 8.0, 0.1);
  // The range shown before the zoom is put on the stack, where a double click finds it again.
  EXPECT_EQ(manager.axisIntervalStack().front(), full);
  EXPECT_TRUE(pane.viewOfFrontSelection()->drawElements().empty());
}

TEST_F(DataGraphInteraction, MeasuringShowsTheDistanceAndLeavesNothing) {
  DataGraph_Display& pane = show();
  std::unique_ptr<Gesture> measuring = pane.actionMouseDownInGraphRegion_Cmd(event(at(pane, 20, 2), 0));
  measuring->start(event(at(pane, 20, 2), 0));
  measuring->move(event(at(pane, 70, 7), 0.5));
  // A reference to the live list, so its elements must be read before the release empties it.
  const DrawContainer::Drawables& shown = pane.viewOfFrontSelection()->drawElements();
  ASSERT_EQ(shown.size(), 7u) << "the line, then a box and a text for each of three labels";
  std::vector<QString> texts;
  // Picks out just the texts, in the order drawn. From (20, 2) to (70, 7) the differences are 70 -
  // 20 = 50 and 7 - 2 = 5, and the third label begins with the x of the starting point. Only the
  // beginnings are compared, which leaves the digits after them open.
  for (const std::shared_ptr<Drawable>& element : shown)
    if (const auto* text = std::get_if<QString>(&dynamic_cast<DrawPrimitive&>(*element).graphic())) texts.push_back(*text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8("\u2206x: 50"))) << texts[0].toStdString();
  EXPECT_TRUE(texts[1].startsWith(QString::fromUtf8("\u2206y: 5"))) << texts[1].toStdString();
  EXPECT_TRUE(texts[2].startsWith(QStringLiteral("(20"))) << texts[2].toStdString();
  measuring->release(event(at(pane, 70, 7), 1.0));
  EXPECT_TRUE(pane.viewOfFrontSelection()->drawElements().empty());
}

TEST_F(DataGraphInteraction, DoubleClicksStepBackThroughTheZoomHistory) {
  DataGraph_Display& pane = show();
  DataGraph_DisplayManager& manager = pane.dataGraphManager();
  // Setting a range directly adds nothing to the history, so the double click has no earlier range
  // to return to.
  manager.drawGraphFromXToXFromYToY(10, 20, 1, 2);
  pane.actionMouseDownInGraphRegion_DoubleClick();
  expectFullRange(manager.displayedDataBounds(), "an empty history shows the full range");

  const Rect before{30, 3, 40, 4};
  manager.drawGraphFromXToXFromYToY(before.x, before.maxX(), before.y, before.maxY());
  for (const Rect& zoom : {Rect{40, 4, 20, 2}, Rect{45, 4.5, 5, 1}}) {
    // The range is pushed before the new one is drawn, as the push takes whatever is displayed.
    // Here x 30 to 70 is pushed, then 40 to 60, and 45 to 50 is left on show; two double clicks go
    // back through 40 to 60 to 30 to 70.
    manager.pushDisplayedDataBounds();
    manager.drawGraphFromXToXFromYToY(zoom.x, zoom.maxX(), zoom.y, zoom.maxY());
  }
  pane.actionMouseDownInGraphRegion_DoubleClick();
  pane.actionMouseDownInGraphRegion_DoubleClick();
  EXPECT_EQ(manager.displayedDataBounds(), before);

  // The history is empty again at this point and holds three ranges. The four pushes are 30 to 70,
  // 0 to 10, 1 to 11 and 2 to 12, so the first falls out. Three double clicks return to 0 to 10,
  // and the fourth finds nothing and shows the full range.
  for (int zoom = 0; zoom < 4; ++zoom) {
    manager.pushDisplayedDataBounds();
    manager.drawGraphFromXToXFromYToY(zoom, zoom + 10.0, 0, 1);
  }
  for (int back = 0; back < 4; ++back) pane.actionMouseDownInGraphRegion_DoubleClick();
  expectFullRange(manager.displayedDataBounds(), "the oldest of four zooms was dropped");
}

TEST_F(DataGraphInteraction, TheWheelSlidesTheGraphAndDrawsOnceItRested) {
  DataGraph_Display& pane = show();
  DataGraph_DisplayManager& manager = pane.dataGraphManager();
  const Rect full = manager.displayedDataBounds();
  const QPoint graphOrigin = pane.graphView()->pos();
  // Data units for one point of the graph's width, used below to turn the slide into a change of
  // range.
  const double xPerPoint = full.width / pane.graphView()->width();

  pane.scrolling().actionScrollWheelInGraphRegion(QPointF(1.5, -1.0), false);
  EXPECT_EQ(pane.graphView()->pos(), graphOrigin) << "2 points or less move nothing";
  // The ticks are called by hand, so the end of a pan can be tested without waiting for a timer.
  pane.scrolling().wheelPanTick();
  EXPECT_TRUE(pane.scrolling().isWheelPanning()) << "a tick right after a wheel event";
  pane.scrolling().wheelPanTick();
  EXPECT_FALSE(pane.scrolling().isWheelPanning()) << "two quiet ticks end the pan";
  EXPECT_EQ(manager.displayedDataBounds(), full);

  // Both pictures are brought to one format so that the comparison depends on their pixels alone.
  const QImage before = pane.graphView()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  pane.scrolling().actionScrollWheelInGraphRegion(QPointF(0.5, 12.0), true);  // Shift: mostly vertical pans sideways
  EXPECT_EQ(pane.graphView()->pos(), graphOrigin + QPoint(12, 0));
  EXPECT_TRUE(pane.graphView()->holdsPicture());
  EXPECT_EQ(pane.graphView()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), before)
      << "the slide moves the drawing as it was";
  pane.scrolling().wheelPanTick();
  pane.scrolling().wheelPanTick();
  // Once the range has taken over the shift, the widget goes back to its place; otherwise the
  // slide would count twice.
  EXPECT_EQ(pane.graphView()->pos(), graphOrigin);
  EXPECT_FALSE(pane.graphView()->holdsPicture()) << "at rest the graph is drawn anew";
  // Sliding the drawing to the right uncovers smaller x values, so the range starts 12 points'
  // worth lower. At 0.25 units to a point, for example, that would be 3 units. The width stays, as
  // a pan does not zoom.
  EXPECT_NEAR(manager.displayedDataBounds().x, full.x - 12.0 * xPerPoint, 1e-9);
  EXPECT_NEAR(manager.displayedDataBounds().width, full.width, 1e-9);
}

TEST_F(DataGraphInteraction, ArrowKeysMoveTheRangeWithinTheData) {
  DataGraph_Display& pane = show();
  DataGraph_DisplayManager& manager = pane.dataGraphManager();
  const Rect full = manager.displayedDataBounds();
  QKeyEvent optionLeft(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
  // Sent straight to the pane, so the test doesn't depend on keyboard focus. sendEvent() takes no
  // ownership, which lets the same event on the stack be used again below.
  QApplication::sendEvent(&pane, &optionLeft);
  // The data's bounds take in the symbols drawn at its ends.
  EXPECT_NEAR(manager.displayedDataBounds().x, manager.totalDataBounds().x, 1e-9) << "the start goes to the data's";
  // The range is moved, not stretched, so its width must be unchanged.
  EXPECT_NEAR(manager.displayedDataBounds().width, full.width, 1e-9);
  // A range of 20 units inside the data leaves room to move to the right.
  manager.drawGraphFromXToX(70, 90);
  // On macOS Qt reports the Control key as the Meta modifier, hence the name.
  QKeyEvent controlRight(QEvent::KeyPress, Qt::Key_Right, Qt::MetaModifier);
  QApplication::sendEvent(&pane, &controlRight);
  EXPECT_NEAR(manager.displayedDataBounds().maxX(), manager.totalDataBounds().maxX(), 1e-9) << "the end stops at the data's";

  DataGraph_Display& empty = show(false);
  const Rect emptyRange = empty.dataGraphManager().displayedDataBounds();
  QApplication::sendEvent(&empty, &optionLeft);
  EXPECT_EQ(empty.dataGraphManager().displayedDataBounds(), emptyRange) << "without graphs the keys are the base pane's";
}

TEST_F(DataGraphInteraction, BandsComeBackWithTheWindowState) {
  DataGraph_Display& pane = show();
  drag(*pane.actionMouseDownInGraphRegion_(event(at(pane, 20, 5), 0)), at(pane, 20, 5), at(pane, 40, 5));
  const Value::Dictionary state = pane.encodeRestorableState();
  DataGraph_Display& again = show();
  again.restoreState(state);
  ASSERT_EQ(again.viewOfSelection()->drawElements().size(), 1u);
  // Compared exactly and not within a tolerance: saving and restoring must not change a band's
  // coordinates.
  EXPECT_EQ(bandExtent(again.viewOfSelection()->drawElements()[0]), bandExtent(pane.viewOfSelection()->drawElements()[0]));
  // The key is right but its value is a plain string. The band restored before must survive, so
  // the old ones may be replaced only once the new state has been read.
  again.restoreState(Value::Dictionary{{std::string(DataGraph_Display::selectionViewDrawElementsKey), Value(std::string("damaged"))}});
  EXPECT_EQ(again.viewOfSelection()->drawElements().size(), 1u) << "a damaged state is passed over";
}

}  // namespace graphinteraction
}  // namespace tessivane::testing
