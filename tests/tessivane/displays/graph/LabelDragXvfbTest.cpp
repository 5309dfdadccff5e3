// On a real X server: a label dragged within its plot, and a label dragged out with the Option key
// onto a drop target that reads the chromatographic data point it offers. Screenshots show the plot
// before and after each drag.
#include <optional>

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/graph/LabelMimeData.h"
#include "tessivane/displays/graph/LabelPlotHost.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane::testing {
namespace {

// Takes "Label" drags and keeps the data point of the last drop.
class LabelDropTarget final : public QWidget {
public:
  LabelDropTarget() {
    setAcceptDrops(true);
    setFixedSize(200, 240);
  }
  // Empty until a drop yields a data point. A drop whose data gives none leaves it empty too, so
  // waiting on it means waiting for a readable drop.
  std::optional<LabelDataPoint> dropped;
  Qt::DropAction action = Qt::IgnoreAction;

protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasFormat(pasteboardType(SpectrumLabel::labelPasteboardTypeName))) event->acceptProposedAction();
  }
  // No format check is needed here: Qt sends drag moves to a widget that has accepted the enter
  // event.
  void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
  void dropEvent(QDropEvent* event) override {
    dropped = LabelMimeData::dataPointOfDrop(event->mimeData());
    // Read before acceptProposedAction, which sets the event's drop action to the proposed one.
    action = event->dropAction();
    event->acceptProposedAction();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(220, 235, 250));
    painter.drawText(rect(), Qt::AlignCenter, dropped ? QStringLiteral("dropped") : QStringLiteral("drop here"));
  }
};

// Puts the plot pane and the drop target side by side in one window, so that one pointer path in
// global coordinates can lead from the label to the target.
class LabelsOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(host = new PlotHost());
    // Pins the 400 x 240 set by the PlotHost constructor. The layout could otherwise resize the
    // pane, while its plot layer keeps a fixed geometry.
    host->setFixedSize(host->size());
    row->addWidget(target = new LabelDropTarget());
    window.setWindowTitle("Labels");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    label = new SpectrumLabel(host);
    label->setText(SpectrumLabel::labelText("m/z 612.3\nI 850"));
    label->setLocation({300.0, 1000.0});
    label->insertInto(*host);
    window.repaint();
    QApplication::processEvents();
  }

  // Takes what the X server shows of the window instead of asking the widgets to draw themselves,
  // as QWidget::grab would.
  QImage screen() const { return window.screen()->grabWindow(window.winId()).toImage(); }

  // The pane, the drop target and the label become descendants of this window and are deleted with
  // it; the pointers below own nothing.
  QWidget window;
  PlotHost* host = nullptr;
  LabelDropTarget* target = nullptr;
  SpectrumLabel* label = nullptr;
};

// Positions come in as global points and are mapped to the widget at each call, because a dragged
// label moves between two events.
void send(QWidget& widget, QEvent::Type type, QPoint global, Qt::KeyboardModifiers modifiers) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, widget.mapFromGlobal(global), global, Qt::LeftButton, held, modifiers);
  QApplication::sendEvent(&widget, &event);
}

TEST_F(LabelsOnScreen, ALabelDraggedWithinThePlotKeepsItsNewPlace) {
  saveScreenshot(screen(), "label-drag-before");
  const QPoint from = label->mapToGlobal(label->rect().center());
  const QPoint to = from + QPoint(60, 30);
  send(*label, QEvent::MouseButtonPress, from, Qt::NoModifier);
  for (int step = 1; step <= 4; ++step) send(*label, QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoModifier);
  send(*label, QEvent::MouseButtonRelease, to, Qt::NoModifier);
  QApplication::processEvents();
  // The 400 points of the layer span 400 m/z, so 60 points to the right are 60 m/z: 300 + 60 =
  // 360.
  EXPECT_DOUBLE_EQ(label->location().x, 360.0);
  // The 200 points of height span 4000, so one point is 20 units; 30 points down lower the
  // intensity by 600, to 400.
  EXPECT_DOUBLE_EQ(label->location().y, 1000.0 - 30.0 * 20.0);
  // The four moves and the release together report a single change.
  EXPECT_EQ(host->changes, 1);
  saveScreenshot(screen(), "label-drag-after");
}

TEST_F(LabelsOnScreen, AnOptionDragCarriesTheDataPointToADropTarget) {
  const QPoint from = label->mapToGlobal(label->rect().center());
  const QPoint to = target->mapToGlobal(target->rect().center());
  // The drag runs its own loop: the pointer moves and the button comes up from inside it.
  QTimer::singleShot(50, &window, [&] {
    for (int step = 1; step <= 4; ++step) {
      const QPoint global = from + (to - from) * step / 4;
      // widgetAt is null where no widget of this application lies; the event then goes to the
      // test's own window.
      QWidget* over = QApplication::widgetAt(global) != nullptr ? QApplication::widgetAt(global)->window() : &window;
      send(*over, QEvent::MouseMove, global, Qt::AltModifier);
    }
    send(window, QEvent::MouseButtonRelease, to, Qt::AltModifier);
  });
  // Qt's drag loop takes Escape as a cancel, so a drag without a drop ends and the wait below
  // fails instead of hanging. The timer is tied to the window and does not fire once that is gone.
  QTimer::singleShot(guiWaitLimitMs, &window, [] {  // never stay in the drag
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::instance(), &escape);
  });
  // Both timers must be set before this press, because it starts the drag and their callbacks have
  // to run inside the drag's loop.
  send(*label, QEvent::MouseButtonPress, from, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return target->dropped.has_value(); }, guiWaitLimitMs));
  // The m/z and the intensity come from the two lines of the label's text; 15 lies halfway between
  // the 10 and 20 that PlotHost passes to spectrumLabelDataPoint.
  EXPECT_EQ(*target->dropped, (LabelDataPoint{612.3f, 850.0f, 15.0}));
  EXPECT_EQ(target->action, Qt::CopyAction);
  EXPECT_EQ(label->parentWidget(), host);  // a copy: the label stays
  EXPECT_DOUBLE_EQ(label->location().x, 300.0);
  target->update();
  QApplication::processEvents();
  saveScreenshot(screen(), "label-option-drag-dropped");
}

}  // namespace
}  // namespace tessivane::testing
