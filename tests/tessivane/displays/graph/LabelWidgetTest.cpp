// Tests of the movable label widgets over a small plot of their own: placement that follows the
// plot's coordinates, the drag within the plot, editing, removal, the Option drag's data and the
// data graph label's hiding.
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolTip>

#include "platform/core/ResultIntent.h"
#include "platform/core/ValueCodec.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/graph/DataGraphLabel.h"
#include "tessivane/displays/graph/LabelPlotHost.h"
#include "tessivane/displays/graph/LabelMimeData.h"
#include "tessivane/displays/graph/MapLabel.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane::testing {
namespace {

// Puts labels over a PlotHost and checks them by their geometry, the data point they report and
// the number of changes the host has counted. labelAt sets text and location first and inserts
// last, so a label is placed with its final size; the pane it is inserted into becomes its parent
// and deletes it. Mouse input goes through sendMouse, which takes points of the label itself, and
// LabelDrag converts pane points for it while the label moves. The expected locations rest on the
// pane's scale: 1 m/z per point across and 20 intensity units per point up.
template <typename Label>
Label* labelAt(PlotHost& host, Point location, const char* text = "612.3") {
  auto* label = new Label(&host);
  label->setText(SpectrumLabel::labelText(text));
  label->setLocation(location);
  label->insertInto(host);
  return label;
}

void sendMouse(QWidget& widget, QEvent::Type type, QPointF position, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, position, widget.mapToGlobal(position), Qt::LeftButton, buttons, modifiers);
  QApplication::sendEvent(&widget, &event);
}

class LabelWidgetTest : public ::testing::Test {
protected:
  // The label size is a shared user default, so it is removed before each test as well as after:
  // neither a stored value nor an earlier test may change the label sizes measured here.
  void SetUp() override { mustSucceed(UserDefaults::standard().removeObjectForKey("LabelFontSize")); }
  void TearDown() override { mustSucceed(UserDefaults::standard().removeObjectForKey("LabelFontSize")); }
  // A new pane for each test, so its change count starts at 0 and the labels inserted into it go
  // with it.
  PlotHost host;
};

TEST_F(LabelWidgetTest, TheFontIsTheLabelSizeTimes1_22Rounded) {
  struct Case {
    double stored;  // 0: unset
    double pixels;
  };
  // 10 x 1.22 = 12.2 gives 12 and 12 x 1.22 = 14.64 gives 15. A negative size is treated like an
  // unset one: both give 11.
  for (const Case c : {Case{0.0, 11.0}, Case{10.0, 12.0}, Case{12.0, 15.0}, Case{-3.0, 11.0}}) {
    mustSucceed(c.stored == 0.0 ? UserDefaults::standard().removeObjectForKey("LabelFontSize")
                                : UserDefaults::standard().setObject("LabelFontSize", Value(c.stored)));
    EXPECT_EQ(SpectrumLabel::labelFontPixelSize(), c.pixels) << c.stored;
    // labelText reads the setting when it is called, so text made after a change carries the new
    // size.
    EXPECT_EQ(SpectrumLabel::labelText("a").runs().front().attributes.fontSize, c.pixels);
  }
}

TEST_F(LabelWidgetTest, ALabelSitsCentredAboveItsAnchorAndFollowsZooms) {
  SpectrumLabel* label = labelAt<SpectrumLabel>(host, {300.0, 1000.0});
  const auto expectCentredAbove = [&](Point location) {
    const QPointF anchor = host.widgetPointOf(location);
    // For an even width QRect::center lies half a point left of the true centre: left 0 and width
    // 40 give 19, where the middle is 20. The added half and the tolerance of 1 absorb this.
    EXPECT_NEAR(label->geometry().center().x() + 0.5, anchor.x(), 1.0);
    // QRect::bottom is the last row inside, hence the 1. The gap to the anchor is half the label's
    // height: a label 14 points high ends 7 points above its data point.
    EXPECT_NEAR(label->geometry().bottom() + 1.0, anchor.y() - 0.5 * label->height(), 1.0);
  };
  expectCentredAbove({300.0, 1000.0});
  EXPECT_TRUE(label->isVisibleTo(&host));
  // Zooming to 250..350 (the master tells its followers): the label keeps its data point.
  host.layer->zoomToDataBounds(Rect{250.0, 0.0, 100.0, 2000.0});
  expectCentredAbove({300.0, 1000.0});

  // The same point again changes nothing; a new one places the label at once.
  const QRect before = label->geometry();
  // Moved away by hand, so that a needless new placement by the next call would show.
  label->move(5, 5);
  label->setLocation({300.0, 1000.0});
  EXPECT_EQ(label->pos(), QPoint(5, 5));
  label->setLocation({310.0, 500.0});
  EXPECT_NE(label->geometry(), before);
  expectCentredAbove({310.0, 500.0});
  // Zooms and setLocation calls do not count as changes; the host hears of what the user does by
  // dragging and editing.
  EXPECT_EQ(host.changes, 0);
}

TEST_F(LabelWidgetTest, LocationsThatAreNotFiniteAreNotShown) {
  // One bad coordinate is enough to hide a label, be it a NaN in x or an infinity in y.
  for (const Point location : {Point{std::numeric_limits<double>::quiet_NaN(), 1.0}, Point{300.0, std::numeric_limits<double>::infinity()}}) {
    SpectrumLabel* label = labelAt<SpectrumLabel>(host, location);
    EXPECT_FALSE(label->isVisibleTo(&host));
    // The label was inserted all the same and is merely hidden, so a finite location brings it
    // back.
    label->setLocation({300.0, 1000.0});
    EXPECT_TRUE(label->isVisibleTo(&host));
  }
}

TEST_F(LabelWidgetTest, SpectrumLabelsAreKeptInsideMapLabelsAreNot) {
  // m/z 101 lies 1 point from the layer's left edge, so a label centred there would begin left of
  // the layer.
  SpectrumLabel* spectrum = labelAt<SpectrumLabel>(host, {101.0, 1000.0});
  EXPECT_EQ(spectrum->viewFrame().x, 1.0);  // 1 point inside the layer's left edge
  MapLabel* map = labelAt<MapLabel>(host, {101.0, 1000.0});
  EXPECT_LT(map->viewFrame().x, 0.0);
  // The map label stays centred on its anchor, 1 point from the edge, and lets its left part stick
  // out.
  EXPECT_DOUBLE_EQ(map->viewFrame().x + 0.5 * map->viewFrame().width, 1.0);
}

// Drags in pane points: each step is where the pointer is relative to the press.
class LabelDrag {
public:
  // Sends the press at once, at the label's middle. The label must outlive the drag, and nothing
  // is released on destruction, so release() has to be called.
  explicit LabelDrag(SpectrumLabel& label) : label_(label), press_(label.mapToParent(QPoint(label.width() / 2, label.height() / 2))) {
    send(QEvent::MouseButtonPress, press_);
  }
  // Offsets count from the press and not from the previous move, so they do not add up.
  void moveBy(double dx, double dy) { send(QEvent::MouseMove, press_ + QPointF(dx, dy)); }
  // Releases where the pointer was last, which adds no movement of its own.
  void release() { send(QEvent::MouseButtonRelease, last_); }

private:
  // Subtracts the label's position at the time of sending. Once the label has moved 30 points
  // right, the same pane point lies 30 points further left inside it.
  void send(QEvent::Type type, QPointF inParent) {
    last_ = inParent;
    sendMouse(label_, type, inParent - QPointF(label_.pos()));
  }
  SpectrumLabel& label_;
  QPointF press_;
  QPointF last_;
};

TEST_F(LabelWidgetTest, ADragMovesTheLabelInsideThePlotAndKeepsWhereItWasDropped) {
  SpectrumLabel* label = labelAt<SpectrumLabel>(host, {300.0, 1000.0});
  const QPoint start = label->pos();
  {
    LabelDrag drag(*label);
    drag.moveBy(30.0, -20.0);
    EXPECT_EQ(label->pos(), start + QPoint(30, -20));
    drag.moveBy(30.0, -150.0);  // above the plot layer: ignored
    EXPECT_EQ(label->pos(), start + QPoint(30, -20));
    drag.moveBy(40.0, -20.0);  // back inside: the whole way from the last point taken
    EXPECT_EQ(label->pos(), start + QPoint(40, -20));
    drag.release();
  }
  // The offsets do not add up to 70: the last accepted one counts, 300 + 40 = 340.
  EXPECT_DOUBLE_EQ(label->location().x, 340.0);
  EXPECT_DOUBLE_EQ(label->location().y, 1400.0);  // 20 points up at 20 per point
  EXPECT_EQ(host.changes, 1);

  // Picked up and put down in place: nothing changes.
  {
    LabelDrag drag(*label);
    drag.release();
  }
  EXPECT_EQ(host.changes, 1);

  // Dropped with its left half beyond the spectrum's range: snapped 1 point inside at the release.
  {
    LabelDrag drag(*label);
    // From m/z 340 this leads to 110, only 10 points from the layer's left edge, so the frame
    // starts below 0. The label may stand there while the button is held.
    drag.moveBy(-230.0, 0.0);
    EXPECT_LT(label->viewFrame().x, 0.0);
    drag.release();
  }
  EXPECT_EQ(label->viewFrame().x, 1.0);
  EXPECT_EQ(host.changes, 2);
}

TEST_F(LabelWidgetTest, FixedMapLabelsIgnoreAPlainDrag) {
  MapLabel* fixed = labelAt<MapLabel>(host, {300.0, 1000.0});
  MapLabel* movable = labelAt<MapLabel>(host, {300.0, 2000.0});
  movable->setMobile(true);
  for (MapLabel* label : {fixed, movable}) {
    const QPoint start = label->pos();
    LabelDrag drag(*label);
    drag.moveBy(25.0, 0.0);
    drag.release();
    // Holds for both labels: the fixed one must not have moved and the movable one must have.
    EXPECT_EQ(label->pos() != start, label->isMobile());
  }
  // The pane is shared by both labels, so the count shows that the ignored drag reported nothing.
  EXPECT_EQ(host.changes, 1);
}

TEST_F(LabelWidgetTest, EditingAddsLinesWithReturnAndAnEmptiedTextRemovesTheLabel) {
  host.show();
  SpectrumLabel* label = labelAt<SpectrumLabel>(host, {300.0, 1000.0}, "m/z 612.3");
  const int oneLine = label->height();
  QTest::mouseDClick(label, Qt::LeftButton);
  ASSERT_NE(label->editor(), nullptr);
  // Return adds a line here and does not end the editing. The typed text follows the old one, so
  // the editor opens with its cursor at the end.
  QTest::keyClick(label->editor(), Qt::Key_Return);
  QTest::keyClicks(label->editor(), "I 850");
  EXPECT_GT(label->height(), oneLine);  // the field grows while it is edited
  label->endEditing();
  EXPECT_EQ(label->plainText(), "m/z 612.3\nI 850");
  EXPECT_EQ(host.changes, 1);
  EXPECT_EQ(label->dataPoint(), (LabelDataPoint{612.3f, 850.0f, 15.0}));

  // Becomes null when the label is deleted, which the raw pointer could not show.
  QPointer<SpectrumLabel> held(label);
  label->beginEditing();
  label->editor()->selectAll();
  QTest::keyClick(label->editor(), Qt::Key_Delete);
  label->endEditing();
  EXPECT_EQ(host.changes, 2);
  EXPECT_EQ(label->parentWidget(), nullptr);
  // The label leaves its parent at once but is deleted later; no event loop runs here, so the
  // deferred deletion must be sent by hand.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(held.isNull());
}

TEST_F(LabelWidgetTest, TheOptionDragOffersTheDataPointOnlyWhenAsked) {
  SpectrumLabel* label = labelAt<SpectrumLabel>(host, {300.0, 1000.0}, "m/z 612.3\nI 850");
  std::unique_ptr<QMimeData> data = label->dragData();
  ASSERT_NE(data, nullptr);
  const QString type = pasteboardType(SpectrumLabel::labelPasteboardTypeName);
  ASSERT_TRUE(data->hasFormat(type));
  auto* promised = dynamic_cast<LabelMimeData*>(data.get());
  ASSERT_NE(promised, nullptr);
  EXPECT_EQ(promised->deliveredCount(), 0);
  EXPECT_EQ(LabelMimeData::dataPointOfDrop(data.get()), (LabelDataPoint{612.3f, 850.0f, 15.0}));
  EXPECT_EQ(promised->deliveredCount(), 0);  // in the application the label itself answers

  // Asking for the bytes, as another program would, makes the data object produce them and raises
  // the count.
  const QByteArray bytes = data->data(type);
  EXPECT_EQ(promised->deliveredCount(), 1);
  Expected<Value> payload = decodeCbor(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()));
  ASSERT_TRUE(payload);
  const Value::Dictionary& dictionary = *payload->dictionaryValue();
  EXPECT_EQ(*dictionary.at("typeOfData").stringValue(), pasteboardType("ChromatographicDataPointDictionary").toStdString());
  const Value::Dictionary& point = *dictionary.at("data").dictionaryValue();
  // The m/z is a float widened to double, so it equals 612.3f and not the double 612.3; 850 and 15
  // are exact in both.
  EXPECT_EQ(point.at("mz").doubleValue(), static_cast<double>(612.3f));
  EXPECT_EQ(point.at("intensity").doubleValue(), 850.0);
  EXPECT_EQ(point.at("time").doubleValue(), 15.0);

  // A "Label" from another program carries nothing a receiver reads.
  QMimeData foreign;
  // Same type and same bytes, but in a plain QMimeData: the drop recognises the label's own data
  // object and does not decode the bytes.
  foreign.setData(type, bytes);
  EXPECT_EQ(LabelMimeData::dataPointOfDrop(&foreign), std::nullopt);

  // Map labels read m/z, intensity and time from their own text.
  MapLabel* map = labelAt<MapLabel>(host, {300.0, 1000.0}, "500.25\n31.2");
  // The first line is the m/z and the second the time; with no intensity in the text it is 0.
  EXPECT_EQ(map->dataPoint(), (LabelDataPoint{500.25f, 0.0, 31.2f}));
}

TEST_F(LabelWidgetTest, TheToolTipExplainsTheOptionDragWhenTheUserWantsToolTips) {
  host.show();
  SpectrumLabel* label = labelAt<SpectrumLabel>(host, {300.0, 1000.0});
  for (const bool wanted : {true, false}) {
    mustSucceed(UserDefaults::standard().setObject("displayInfoMessages", Value(wanted)));
    // Clears the tip of the previous round, so that its text cannot satisfy this one.
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(label, &help);
    if (wanted) {
      EXPECT_EQ(QToolTip::text(), QString::fromUtf8(SpectrumLabel::toolTipText));
    } else {
      EXPECT_FALSE(help.isAccepted());  // no tool tip: the event goes on to the pane
    }
  }
  // TearDown removes the font size alone, so this setting is cleared here.
  mustSucceed(UserDefaults::standard().removeObjectForKey("displayInfoMessages"));
}

TEST_F(LabelWidgetTest, DataGraphLabelsHideOutsideTheGraphAndOfferNothing) {
  auto* label = new DataGraphLabel(host.layer);
  // Eighteen lines make the label higher than the layer's 200 points, which the assertion below
  // confirms before hiding is tested.
  label->setText(SpectrumLabel::labelText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18"));
  label->setLocation({300.0, 1000.0});
  label->insertInto(host, host.layer);
  EXPECT_EQ(label->parentWidget(), host.layer);
  ASSERT_GT(label->viewFrame().height, 200.0);
  EXPECT_FALSE(label->isVisibleTo(&host));  // taller than the graph: hidden wherever it goes
  label->setText(SpectrumLabel::labelText("fits"));
  label->setLocation({320.0, 1000.0});
  EXPECT_TRUE(label->isVisibleTo(&host));
  EXPECT_EQ(label->dragData(), nullptr);
  EXPECT_EQ(label->dataPoint(), LabelDataPoint{});

  // Option-click is a plain click: it starts a drag within the graph.
  const QPoint start = label->pos();
  const QPointF centre(label->width() / 2.0, label->height() / 2.0);
  sendMouse(*label, QEvent::MouseButtonPress, centre, Qt::AltModifier);
  sendMouse(*label, QEvent::MouseMove, centre + QPointF(10.0, 0.0), Qt::AltModifier);
  // The label already stands 10 points further right, so this local point is 20 points from the
  // press on the screen. The label still ends 10 points away: the release itself does not move it.
  sendMouse(*label, QEvent::MouseButtonRelease, centre + QPointF(10.0, 0.0), Qt::AltModifier);
  EXPECT_EQ(label->pos(), start + QPoint(10, 0));
}

}  // namespace
}  // namespace tessivane::testing
