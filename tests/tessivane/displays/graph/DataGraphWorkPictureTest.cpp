// Pictures of working a data graph: two selection bands, a measurement under way and the
// properties window of the selected series beside the pane (graph-work.png), probed at the bands,
// the measurement's boxes and the window's table; and, on a real X server, an ion group pane's link
// dragged onto a graph pane, which then shows the group's ions (graph-ion-drop.png).
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDrag>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QTableView>
#include <memory>

#include "platform/settings/UserDefaults.h"
#include "stored/IonGroup.h"
#include "stored/ions/ChromatographicIon.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/stored/GroupStoreFixture.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/graph/DataGraphDisplayActions.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesView.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesWindowController.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane::testing {
namespace graphwork {

// Works a graph pane the way a user would, through gesture objects and pane actions or through
// mouse events, then judges the result by pixels or by the series the graph holds. The measure of
// a pixel is the sum of its red, green and blue differences, from 0 for equal colours to 765
// between black and white. Probes start as data coordinates and go through the graph's own
// transformation, so the graph must be laid out and drawn first. The band test reads its picture
// while a measurement is still held; the drop test runs inside the drag's blocking event loop.
int colourDistance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class DataGraphWorkPicture : public GroupStoreFixture {
protected:
  // The environment takes context(), so it is built here, after the base class has set itself up,
  // and not in the member's initializer.
  void SetUp() override {
    GroupStoreFixture::SetUp();
    paneEnvironment = testPaneEnvironment(&context());
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    // The probes below rely on a bluish band over a light background, so the appearance is fixed
    // instead of left to an earlier test or the system.
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
  }
  // The properties window's controller is held statically and would otherwise live on into the
  // next test, still tied to this test's pane.
  void TearDown() override {
    DataGraphObjectPropertiesWindowController::setApplicationController(nullptr);
    QApplication::processEvents();
  }
  // Times are passed in, not read from a clock, so a gesture runs the same on a slow machine.
  static GestureEvent at(QPointF position, double time, LogicalModifiers keys = {}) {
    return GestureEvent{.time = time, .position = position, .button = Qt::LeftButton, .modifiers = keys, .clickCount = 1};
  }

  // What the test's panes get.
  PaneEnvironment paneEnvironment;
};

TEST_F(DataGraphWorkPicture, TwoBandsAMeasurementAndThePropertiesWindow) {
  // Eight points, which the window's table must show as eight rows. The maxima at x 2 and x 6 lie
  // inside the two bands.
  auto peaks = DataGraphObject::make({{1, 2}, {2, 8}, {3, 3}, {4, 1}, {5, 6}, {6, 9}, {7, 4}, {8, 2}});
  peaks->setPointStyle(4);
  peaks->setConnected(true);
  peaks->setLabel("run 1");
  auto manager = makeManager<DataGraph_DisplayManager>(
      paneEnvironment, std::make_shared<DataGraphObjectsContainer>(DataGraphObjectsContainer::Content{peaks}));
  manager->setXAxisLabel("Retention Time [min]");
  manager->setYAxisLabel("Intensity");
  DataGraph_Display& pane = *manager->dataGraphDisplay();
  pane.resize(560, 360);
  pane.show();
  QApplication::processEvents();
  manager->drawGraph();
  DrawContainer& graph = *manager->graphView();
  // The graph's view coordinates grow upwards and a widget's grow downwards, hence the
  // subtraction: in a graph 300 high, view y 100 is widget y 200. The transformation is read at
  // each call, so a probe follows any later change of it.
  const auto paneAt = [&](double x, double y) {
    const QPointF view = graph.dataToViewTransformation().map(QPointF(x, y));
    return QPointF(graph.mapTo(&pane, QPointF(view.x(), graph.height() - view.y())));
  };

  // A press hands back the gesture, which then has to be started with the same event before it can
  // be moved and released. Both ends keep y at 5, so just x varies.
  const auto band = [&](double from, double to, LogicalModifiers keys) {
    std::unique_ptr<Gesture> drag = pane.actionMouseDownInGraphRegion_(at(paneAt(from, 5), 0, keys));
    drag->start(at(paneAt(from, 5), 0, keys));
    drag->move(at(paneAt(to, 5), 0.5, keys));
    drag->release(at(paneAt(to, 5), 1.0, keys));
  };
  band(1.5, 2.5, {});
  // Shift adds this band to the first one; the probes at 2.2 and 6.2 need both to be there.
  band(5.5, 6.5, LogicalModifiers{.shift = true});
  // Not released until the pictures are taken, because the release removes the measuring line that
  // is probed below.
  std::unique_ptr<Gesture> measuring = pane.actionMouseDownInGraphRegion_Cmd(at(paneAt(2, 8), 0));
  measuring->start(at(paneAt(2, 8), 0));
  measuring->move(at(paneAt(6, 3), 0.5));

  // The series is selected before the window opens, since the table is expected to list the
  // selected series. The action also sets up the application controller that the next line
  // dereferences.
  manager->setSelectedGraphObject(peaks);
  pane.actions().displayGraphProperties();
  QWidget& window = *DataGraphObjectPropertiesWindowController::applicationController()->window();
  QApplication::processEvents();
  ASSERT_EQ(DataGraphObjectPropertiesWindowController::applicationController()->contentView()->dataTable()->model()->rowCount(), 8);

  // RGB32 has no transparency, so the probes compare plain opaque colours.
  const QImage paneImage = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage windowImage = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The 10 extra pixels leave a grey gap between the two pictures, and the greater height leaves
  // room for whichever is taller.
  QImage both(paneImage.width() + windowImage.width() + 10, std::max(paneImage.height(), windowImage.height()), QImage::Format_RGB32);
  both.fill(Qt::gray);
  QPainter painter(&both);
  painter.drawImage(0, 0, paneImage);
  painter.drawImage(paneImage.width() + 10, 0, windowImage);
  painter.end();
  saveScreenshot(both, "graph-work");

  const QColor background = pane.backgroundColor();
  // The bands are of the selection colour (a light blue) laid over the background.
  for (double x : {2.2, 6.2}) {
    // At y 1.5 the probe meets the band alone: near x 2.2 and 6.2 the curve runs far higher, and
    // the measuring line comes no lower than y 3.
    const QColor inBand = paneImage.pixelColor(paneAt(x, 1.5).toPoint());
    EXPECT_GT(colourDistance(inBand, background), 40) << "band at " << x;
    // Distance from the background would also pass for a grey; the lead of blue over red shows the
    // tint.
    EXPECT_GT(inBand.blue(), inBand.red() + 40) << "band at " << x;
  }
  // x 4 lies between the bands' ends at 2.5 and 5.5, and y 6 is well above both the curve, which
  // is at 1 there, and the measuring line at 3.
  EXPECT_LT(colourDistance(paneImage.pixelColor(paneAt(4, 6).toPoint()), background), 10) << "between the bands";
  // The L of the measurement turns at the press's x and the pointer's height.
  const QPoint corner = paneAt(2, 3).toPoint();
  EXPECT_GT(colourDistance(paneImage.pixelColor(corner), background), 40) << "the measuring line";
  measuring->release(at(paneAt(6, 3), 1.0));
  EXPECT_TRUE(pane.viewOfFrontSelection()->drawElements().empty());
}

// The pane an ion group shows in, reduced to its link: a press drags "IonGroupLinkage".
class IonGroupLinkPane final : public DisplayPane {
public:
  IonGroupLinkPane() { setFixedSize(200, 300); }

protected:
  // The drag starts on the press itself, without waiting for the pointer to travel. exec() runs
  // its own event loop and returns when the drag is dropped or cancelled, so whoever sends the
  // press is held up until then. The drag takes ownership of the mime data, hence release().
  void mousePressEvent(QMouseEvent*) override {
    auto* drag = new QDrag(this);
    auto data = std::make_unique<QMimeData>();
    data->setData(pasteboardType("IonGroupLinkage"), QByteArray());
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction | Qt::LinkAction);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(235, 225, 250));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("ion group"));
  }
};

class IonGroupLink_DisplayManager final : public DisplayPane_DisplayManager {
protected:
  DisplayPane* makeView() override { return new IonGroupLinkPane; }
};

// sendEvent delivers at once, so a press that starts a drag returns after the drag has ended. The
// release reports no button as held, as the button is already up by then.
void sendMouse(QWidget& widget, QEvent::Type type, QPoint global) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, widget.mapFromGlobal(global), global, Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

TEST_F(DataGraphWorkPicture, AnIonGroupLinkDraggedOntoAGraphPane) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "drags need a real X server";
  IonGroup* group = insert<IonGroup>("IonGroup");
  for (const auto& [mz, time] : std::vector<std::pair<double, double>>{{400, 10}, {520, 25}, {610, 18}, {780, 31}})
    group->addIon(std::make_shared<ChromatographicIon>(mz, 2, time));
  auto source = makeManager<IonGroupLink_DisplayManager>(paneEnvironment);
  source->setRepresentedObject(RepresentedObject{.storedObject = group});
  auto graphManager =
      makeManager<DataGraph_DisplayManager>(paneEnvironment, std::make_shared<DataGraphObjectsContainer>());
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(source->view());
  DataGraph_Display& pane = *graphManager->dataGraphDisplay();
  pane.setFixedSize(460, 300);
  row->addWidget(&pane);
  window.setWindowTitle("Ion group drop");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  graphManager->drawGraph();

  const QPoint from = source->view()->mapToGlobal(source->view()->rect().center());
  const QPoint to = pane.mapToGlobal(pane.rect().center());
  // Both timers are set before the press, because the press blocks in the drag and they have to
  // fire inside its loop. The pointer moves in quarters of the way, the fourth step landing on the
  // target: a distance of 332 gives 83, 166, 249 and 332.
  QTimer::singleShot(50, &window, [&] {
    for (int step = 1; step <= 4; ++step) sendMouse(window, QEvent::MouseMove, from + (to - from) * step / 4);
    sendMouse(window, QEvent::MouseButtonRelease, to);
  });
  // With the window as its context, this timer is dropped when the window is destroyed, so a late
  // Escape cannot reach another test.
  QTimer::singleShot(guiWaitLimitMs, &window, [] {  // never stay in the drag
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::instance(), &escape);
  });
  sendMouse(*source->view(), QEvent::MouseButtonPress, from);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !graphManager->container()->content().empty(); }, guiWaitLimitMs));
  // One series with a point for each of the four ions, set against m/z.
  EXPECT_EQ(graphManager->container()->content().front()->points().size(), 4u);
  EXPECT_EQ(graphManager->xAxisLabel(), "m/z");
  QApplication::processEvents();
  saveScreenshot(window.screen()->grabWindow(window.winId()).toImage(), "graph-ion-drop");
  // Taking the pane out of the layout leaves the window as its parent. Clearing the parent keeps
  // the window's destructor from deleting the pane while graphManager, declared earlier and so
  // destroyed later, still refers to it.
  row->removeWidget(&pane);
  pane.setParent(nullptr);
}

}  // namespace graphwork
}  // namespace tessivane::testing
