// Tests of axis drawing: the labels, exponent and title of x and y axes on the examples of a
// ten-label axis, the label dropped for the room of the exponent, a discrete axis, a missing main
// display manager and bad ranges, titles, copies and archives; and the picture of a pane with both
// axes, alone and linked to a second pane by "XAxis", with probes that the ticks line up with the
// graph frame.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <cmath>
#include <limits>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/TestPaneEnvironment.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/TextRunLayout.h"
#include "tessivane/ui/Appearance.h"

namespace tessivane::testing {
namespace {

// A display showing a data rectangle that takes over the x range of displays linked by "XAxis".
class GraphTest_DisplayManager : public DisplayPane_DisplayManager {
public:
  // The axes are created by their member initializers before this body runs, so they can already
  // be given their main display manager here.
  GraphTest_DisplayManager() {
    xAxis->setMainDisplayManager(this);
    yAxis->setMainDisplayManager(this);
  }
  Rect displayedDataBounds() const override { return shown_; }
  void setDisplayedDataBounds(const Rect& bounds);
  // Takes over x and width only, so each linked display keeps its own y range. Going through the
  // setter redraws the pane and passes the change on to this display's own observers.
  void observeLinkedDisplayedDataBounds(Link& /*link*/, DisplayPane_DisplayManager& observed) override {
    Rect shown = shown_;
    shown.x = observed.displayedDataBounds().x;
    shown.width = observed.displayedDataBounds().width;
    setDisplayedDataBounds(shown);
  }

  std::shared_ptr<Axis_DisplayManager> xAxis = std::make_shared<Axis_DisplayManager>(Axis_DisplayManager::xAxis);
  std::shared_ptr<Axis_DisplayManager> yAxis = std::make_shared<Axis_DisplayManager>(Axis_DisplayManager::yAxis);

protected:
  DisplayPane* makeView() override;

private:
  Rect shown_;
};

// The pane: a graph frame with the x axis below it and the y axis left of it, laid out as a graph
// pane sizes its axes from their labels.
class AxisTestPane : public DisplayPane {
public:
  AxisTestPane() { setBackgroundColor(Qt::white); }

  void addStaticConstraints() override {
    layOutGraph();
    DisplayPane::addStaticConstraints();  // the controls stay on top
  }

  // The sizes depend on each other: the axis views need room for their labels, but the label sizes
  // are known only once an axis has been drawn, and drawing needs the frame. Without a
  // GraphTest_DisplayManager there is nothing to lay out.
  void layOutGraph() {
    auto* manager = dynamic_cast<GraphTest_DisplayManager*>(displayManager());
    if (manager == nullptr) return;
    for (DrawContainer* axisView : {manager->xAxis->view(), manager->yAxis->view()})
      if (axisView->parentWidget() != this) {
        // Done only when the parent differs, so repeated layouts leave the stacking order alone.
        // Qt hides a widget when its parent changes, hence the show().
        axisView->setParent(this);
        axisView->show();
      }
    const Rect shown = manager->displayedDataBounds();
    for (int pass = 0; pass < 2; ++pass) {  // the second pass uses the label sizes of the first
      const double h = manager->xAxis->maxLabelSize().height;
      // The labels hang 1.2 of their height below the ticks, and the second h leaves room for
      // another line of text. With h = 14 this gives 16.8 + 7 + 14 + 4 + 3 = 44.8, rounded to 45.
      const double xAxisHeight = std::round(1.2 * h + 7.0 + h + 4.0 + 3.0);
      const Size yLabels = manager->yAxis->maxLabelSize();
      // Here the label width counts towards the distance from the axis, and the height is added
      // for the title, which is turned by 90 degrees.
      const double yAxisWidth = std::round(1.2 * yLabels.width + 7.0 + yLabels.height + 12.0 + 3.0);
      // In view coordinates y runs upwards from the bottom, so the frame starts at the height of
      // the x axis. It leaves 40 free on the right and 10 at the top.
      frame = Rect{yAxisWidth, xAxisHeight, width() - yAxisWidth - 40.0, height() - xAxisHeight - 10.0};
      manager->xAxis->view()->setGeometry(widgetRectFromView(Rect{0.0, 0.0, static_cast<double>(width()), xAxisHeight}).toRect());
      manager->yAxis->view()->setGeometry(widgetRectFromView(Rect{0.0, 0.0, yAxisWidth, static_cast<double>(height())}).toRect());
      // The axis views span the whole pane and not just the frame. Zooming them with the frame
      // gives them its scale and offset, so that a tick drawn at a data value meets the same value
      // in the graph.
      manager->xAxis->view()->zoomXAxisToDataBounds(shown, frame);
      manager->yAxis->view()->zoomYAxisToDataBounds(shown, frame);
      manager->xAxis->drawAxis();
      manager->yAxis->drawAxis();
    }
    update();
  }

  QRectF frameInWidget() const { return widgetRectFromView(frame); }

  Rect frame;

protected:
  void paintEvent(QPaintEvent* event) override {
    DisplayPane::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1.0));
    // A pen of width 1 is centred on the line it draws. Moving each side in by half a unit keeps
    // the whole stroke inside the frame.
    painter.drawRect(frameInWidget().adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

// Defined after AxisTestPane because creating one needs the complete class.
DisplayPane* GraphTest_DisplayManager::makeView() { return new AxisTestPane(); }

// The early return ends the exchange between two linked displays: the first sets the second, the
// second reports back, and the first then finds its own bounds unchanged. The new value is stored
// between the two notifications, so observers called by the second one read the new bounds.
void GraphTest_DisplayManager::setDisplayedDataBounds(const Rect& bounds) {
  if (bounds == shown_) return;
  willChangeValueForKey(displayedDataBoundsKey);
  shown_ = bounds;
  didChangeValueForKey(displayedDataBoundsKey);
  // The pane is asked for without being created. While there is none, only the value changes and
  // the axes keep the geometry a test has given them.
  if (auto* pane = dynamic_cast<AxisTestPane*>(viewIfLoaded())) pane->layOutGraph();
}

// Anything that is not a text element, a null pointer included, gives "?", so a wrong drawing
// shows up as a failed comparison and not as a crash.
std::string textOf(const std::shared_ptr<Drawable>& drawable) {
  auto element = std::dynamic_pointer_cast<DrawElement>(drawable);
  if (element == nullptr) return "?";
  if (const auto* text = std::get_if<AttributedText>(&element->graphic())) return text->string();
  return "?";
}

// The texts of an axis's tick labels (between the path and the exponent and title).
std::vector<std::string> labelTexts(const Axis_DisplayManager& axis) {
  std::vector<std::string> texts;
  const DrawContainer::Drawables& drawn = axis.drawObjects();
  // Written as index + 2 < size() because size() - 2 would wrap round for an empty drawing. With
  // nine objects the labels are those at 1 to 6.
  for (std::size_t index = 1; index + 2 < drawn.size(); ++index) texts.push_back(textOf(drawn[index]));
  return texts;
}

// Needs an axis that has been drawn, as the exponent is the last object but one. The reference
// points into the drawn element, so it must not be used after the axis is drawn again unless that
// element is still held.
const AttributedText& exponentOf(const Axis_DisplayManager& axis) {
  const DrawContainer::Drawables& drawn = axis.drawObjects();
  return std::get<AttributedText>(std::dynamic_pointer_cast<DrawElement>(drawn[drawn.size() - 2])->graphic());
}

class AxisTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Set before any pane exists, so that the colours the picture test samples do not depend on
    // the system's light or dark mode.
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
    manager = makeManager<GraphTest_DisplayManager>(paneEnvironment);
  }
  void TearDown() override {
    // Members are destroyed in reverse order, which would end paneEnvironment before manager.
    // Releasing the manager here lets it go while its environment still exists.
    manager.reset();
    QApplication::processEvents();
  }

  // An axis of manager over shown, in a view of the given size lined up with a frame as large.
  void drawOver(Axis_DisplayManager& axis, const Rect& shown, double width, double height) {
    // The order matters: drawAxis takes its range from the manager's bounds and places its
    // elements by the view's size and zoom, so these are all set first.
    manager->setDisplayedDataBounds(shown);
    axis.view()->setGeometry(0, 0, static_cast<int>(width), static_cast<int>(height));
    const Rect frame{0.0, 0.0, width, height};
    if (axis.typeOfAxis() == Axis_DisplayManager::xAxis) axis.view()->zoomXAxisToDataBounds(shown, frame);
    if (axis.typeOfAxis() == Axis_DisplayManager::yAxis) axis.view()->zoomYAxisToDataBounds(shown, frame);
    axis.drawAxis();
  }

  std::shared_ptr<GraphTest_DisplayManager> manager;

  // What the test's panes get.
  PaneEnvironment paneEnvironment = testPaneEnvironment(nullptr);
};

TEST_F(AxisTest, YAxesOfTheExamples) {
  struct Case {
    Rect shown;
    std::vector<std::string> labels;
    std::string exponent;
  };
  // 12345 is labelled in thousands, and its exponent reads "x 103" because the raised 3 is only a
  // separate run of the same text. From -7.3 a height of 6 reaches -1.3, so -7 and -2 are the
  // outermost whole numbers. For 5000 the limit of ten labels leaves out 5 000. Without an
  // exponent a y axis still draws a single space, which keeps the positions counted from the end
  // of the drawing valid.
  const Case cases[] = {
      {Rect{0.0, 0.0, 1.0, 100.0}, {"0", "20", "40", "60", "80", "100"}, " "},
      {Rect{0.0, 0.0, 1.0, 12345.0}, {"0", "2", "4", "6", "8", "10", "12"}, "x 103"},
      {Rect{0.0, -7.3, 1.0, 6.0}, {"-7", "-6", "-5", "-4", "-3", "-2"}, " "},
      {Rect{0.0, 0.0, 1.0, 5000.0}, {"0", "500", "1 000", "1 500", "2 000", "2 500", "3 000", "3 500", "4 000", "4 500"}, " "},
      {Rect{0.0, 0.0, 1.0, 1.5}, {"0", "0.2", "0.4", "0.6", "0.8", "1", "1.2", "1.4"}, " "},
  };
  Axis_DisplayManager& axis = *manager->yAxis;
  for (const Case& c : cases) {
    drawOver(axis, c.shown, 80.0, 400.0);
    EXPECT_EQ(axis.maximumNumberOfLabels(), 10);
    EXPECT_EQ(labelTexts(axis), c.labels);
    EXPECT_EQ(exponentOf(axis).string(), c.exponent);
  }
  // The loop ended on another case, so the one with an exponent is drawn again before its parts
  // are examined.
  drawOver(axis, cases[1].shown, 80.0, 400.0);
  const AttributedText& exponent = exponentOf(axis);
  ASSERT_EQ(exponent.runs().size(), 2u);
  EXPECT_EQ(exponent.runs()[1].text, "3");
  EXPECT_GT(exponent.runs()[1].attributes.baselineOffset, 0.0);  // a superscript
  EXPECT_EQ(axis.maxLabelSize().width, TextRunLayout(AttributedText("10")).size().width());
  EXPECT_GT(axis.maxLabelSize().height, 0.0);
  const DrawContainer::Drawables& drawn = axis.drawObjects();
  // The shift is in units of the label's own size: 1.2 widths to the left and half a height down,
  // which centres the label on its tick.
  EXPECT_EQ(std::dynamic_pointer_cast<DrawElement>(drawn[1])->relativeShift(), QPointF(-1.2, -0.5));  // left of its tick
  const auto placedExponent = std::dynamic_pointer_cast<DrawElement>(drawn[drawn.size() - 2]);
  EXPECT_EQ(placedExponent->dataY(), 12345.0);  // at the top of the axis
  const QSizeF exponentSize = TextRunLayout(exponent).size();
  // Right-aligned at the line, which runs along the view's right edge: the whole label is in view.
  EXPECT_DOUBLE_EQ(placedExponent->relativeShift().x(), -1.0);
  // The exponent's x is given in data units, so it is mapped back to the view, which is 80 wide.
  EXPECT_EQ(axis.view()->dataToViewTransformation().map(QPointF(placedExponent->dataX(), 0.0)).x(), 80.0);
  // A label centred on the top tick reaches half its height above it. The exponent is raised by
  // that much, expressed as a fraction of its own height: labels 14 high and an exponent 20 high
  // would give 7 / 20 = 0.35.
  EXPECT_DOUBLE_EQ(placedExponent->relativeShift().y(), axis.maxLabelSize().height / 2.0 / exponentSize.height());
}

TEST_F(AxisTest, TheXAxisDropsTheLabelThatReachesIntoTheExponentsRoom) {
  Axis_DisplayManager& axis = *manager->xAxis;
  drawOver(axis, Rect{0.0, 0.0, 100.0, 1.0}, 600.0, 40.0);
  EXPECT_EQ(axis.maximumNumberOfLabels(), 10);
  // The label 100 would be centred on the axis end, just where the exponent has its place. It is
  // left out even though the exponent is an empty text here.
  EXPECT_EQ(labelTexts(axis), (std::vector<std::string>{"0", "20", "40", "60", "80"}));
  EXPECT_EQ(exponentOf(axis).string(), "");
  const DrawContainer::Drawables& drawn = axis.drawObjects();
  EXPECT_EQ(std::dynamic_pointer_cast<DrawElement>(drawn[1])->relativeShift(), QPointF(-0.5, -1.2));  // centred under its tick
  EXPECT_EQ(std::dynamic_pointer_cast<DrawElement>(drawn[1])->dataX(), 0.0);
  EXPECT_EQ(std::dynamic_pointer_cast<DrawElement>(drawn[drawn.size() - 2])->relativeShift().x(), -1.0);  // ends at the axis end
  EXPECT_EQ(std::dynamic_pointer_cast<DrawElement>(drawn[drawn.size() - 2])->dataX(), 100.0);

  // A wide exponent on a short axis leaves no label at all.
  drawOver(axis, Rect{0.0, 0.0, 1.2e7, 1.0}, 30.0, 40.0);
  EXPECT_EQ(exponentOf(axis).string(), "x 106");
  EXPECT_TRUE(labelTexts(axis).empty());
  // With no label to measure, the height is 0 but the width is 35.
  EXPECT_EQ(axis.maxLabelSize(), (Size{35.0, 0.0}));
}

TEST_F(AxisTest, ADiscreteXAxisLabelsOnlyWholeNumbers) {
  Axis_DisplayManager& axis = *manager->xAxis;
  axis.setDiscreteAxis(true);
  drawOver(axis, Rect{0.0, 0.0, 5.0, 1.0}, 600.0, 40.0);
  // 5 lies on the axis end and is dropped for the exponent's room, like 100 on the continuous
  // axis.
  EXPECT_EQ(labelTexts(axis), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  drawOver(axis, Rect{0.6, 0.0, 0.1, 1.0}, 600.0, 40.0);  // the first whole number lies past the end
  EXPECT_TRUE(labelTexts(axis).empty());
}

TEST_F(AxisTest, NoManagerAndBadRangesStillDrawABoundedAxis) {
  // With no main display manager to ask, the axis falls back to a range of 0 to 1.
  Axis_DisplayManager alone(Axis_DisplayManager::yAxis);
  alone.view()->setGeometry(0, 0, 80, 400);
  alone.drawAxis();  // 0 to 1
  EXPECT_EQ(labelTexts(alone), (std::vector<std::string>{"0", "0.2", "0.4", "0.6", "0.8", "1"}));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // A NaN origin, an infinite height, a height of 0 and a negative one. Whatever range the axis
  // settles on, it must draw at least one label and never more than ten, so a bad range neither
  // blanks it nor makes it draw without end.
  for (const Rect& shown : {Rect{0.0, nan, 1.0, 1.0}, Rect{0.0, 0.0, 1.0, infinity}, Rect{0.0, 5.0, 1.0, 0.0}, Rect{0.0, 10.0, 1.0, -4.0}}) {
    drawOver(*manager->yAxis, shown, 80.0, 400.0);
    EXPECT_LE(labelTexts(*manager->yAxis).size(), 10u);
    EXPECT_FALSE(labelTexts(*manager->yAxis).empty());
  }
  // Relies on the negative height being the last case of the loop.
  EXPECT_EQ(labelTexts(*manager->yAxis).front(), "6");  // 10 - 4 turned round: 6 to 10

  Axis_DisplayManager other(7);  // neither x nor y
  other.drawAxis();
  EXPECT_TRUE(other.drawObjects().empty());
}

TEST_F(AxisTest, AnEqualTitleChangesNothingAndAnotherIsDrawn) {
  Axis_DisplayManager& axis = *manager->xAxis;
  drawOver(axis, Rect{0.0, 0.0, 100.0, 1.0}, 600.0, 40.0);
  // A copy of the list of shared pointers. Equality below therefore means the very same elements,
  // so nothing was redrawn, and holding them here keeps a new element from reusing an old address.
  const auto before = axis.drawObjects();
  axis.setAxisLabel("");
  EXPECT_EQ(axis.drawObjects(), before);
  // Cleared so that the check below can only be met by the new title. The flag belongs to the main
  // display manager, not to the axis.
  manager->setHasChanges(false);
  axis.setAxisLabel("m/z");
  EXPECT_NE(axis.drawObjects(), before);
  EXPECT_EQ(textOf(axis.drawObjects().back()), "m/z");
  EXPECT_TRUE(manager->hasChanges());
  const auto titled = axis.drawObjects();
  axis.setAxisLabel("m/z");
  EXPECT_EQ(axis.drawObjects(), titled);

  manager->yAxis->view()->setGeometry(0, 0, 80, 400);
  manager->yAxis->setAxisLabel("Intensity");
  auto title = std::dynamic_pointer_cast<DrawElement>(manager->yAxis->drawObjects().back());
  EXPECT_EQ(title->rotationAngle(), 90.0);
  // The place is that of the unturned text, so its middle lies 12 from the left edge. For a text
  // 60 wide this gives 12 - 30 = -18, and a negative value is expected.
  EXPECT_DOUBLE_EQ(title->viewX(), 12.0 - TextRunLayout(AttributedText("Intensity")).size().width() / 2.0);
}

TEST_F(AxisTest, AYTitleTallerThanItsViewStartsAtTheBottom) {
  Axis_DisplayManager& axis = *manager->yAxis;
  const std::string text = "Intensity [ions/s], expanded profile";
  axis.setAxisLabel(text);
  const double textWidth = TextRunLayout(AttributedText(text)).size().width();
  struct Case {
    double height;
    double centre;  // in data units, over the data 0-100 filling the view
  };
  // In the high view the title is centred on the data, at 50. In the view of 60 the text is longer
  // than the view, so its middle lies half its length above the bottom: a text 200 long would have
  // it at 100 * 100 / 60 = 166.7, beyond the data, and the title's beginning stays visible.
  for (const Case c : {Case{400.0, 50.0}, Case{60.0, 100.0 * (textWidth / 2.0) / 60.0}}) {
    SCOPED_TRACE(c.height);
    drawOver(axis, Rect{0.0, 0.0, 1.0, 100.0}, 80.0, c.height);
    auto title = std::dynamic_pointer_cast<DrawElement>(axis.drawObjects().back());
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->dataY(), c.centre, 1e-6);
  }
}

TEST_F(AxisTest, CopiesAndArchivesKeepTheSettingsButNotTheDrawing) {
  Axis_DisplayManager& axis = *manager->yAxis;
  axis.setDiscreteAxis(true);
  drawOver(axis, Rect{0.0, 0.0, 1.0, 12345.0}, 80.0, 400.0);
  axis.setAxisLabel("Intensity");
  // The copy takes the type, title, discrete setting and measured label size, but neither the link
  // to the main display manager nor a view.
  std::shared_ptr<Axis_DisplayManager> copied = axis.copy();
  EXPECT_EQ(copied->typeOfAxis(), Axis_DisplayManager::yAxis);
  EXPECT_EQ(copied->axisLabel(), "Intensity");
  EXPECT_TRUE(copied->discreteAxis());
  EXPECT_EQ(copied->maxLabelSize(), axis.maxLabelSize());
  EXPECT_EQ(copied->mainDisplayManager(), nullptr);
  EXPECT_EQ(copied->viewIfLoaded(), nullptr);

  KeyedArchiver archiver;
  axis.encodeWithCoder(archiver);
  Expected<KeyedUnarchiver> archive = KeyedUnarchiver::create(archiver.encodedData());
  ASSERT_TRUE(archive.has_value());
  // The type is stored as eight raw bytes with the lowest first, so yAxis begins with the 1.
  // Changing this layout would make existing archives unreadable as y axes.
  EXPECT_EQ(archive->decodeData(Axis_DisplayManager::typeOfAxisKey).value(), (Data{1, 0, 0, 0, 0, 0, 0, 0}));
  auto decoded = std::dynamic_pointer_cast<Axis_DisplayManager>(Axis_DisplayManager::decodeWithCoder(*archive).value());
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->typeOfAxis(), Axis_DisplayManager::yAxis);
  EXPECT_EQ(decoded->axisLabel(), "Intensity");
  EXPECT_TRUE(decoded->discreteAxis());
  EXPECT_EQ(decoded->maxLabelSize(), axis.maxLabelSize());
  EXPECT_EQ(decoded->maximumNumberOfLabels(), 10);
  EXPECT_EQ(decoded->mainDisplayManager(), nullptr);
  // The label size survives although the drawing does not, so a decoded axis can be given its room
  // before drawAxis is called.
  EXPECT_TRUE(decoded->drawObjects().empty());

  struct Case {
    const char* what;
    Data type;
    std::int64_t count;
    std::uint64_t decodedType;
    std::int16_t decodedCount;
  };
  // Type data of any length but eight is not an error and gives an x axis, even where the first
  // byte says 1. A count too large for 16 bits keeps its low bits: 70000 - 65536 = 4464.
  for (const Case& c : {Case{"4 bytes", Data{1, 0, 0, 0}, 10, Axis_DisplayManager::xAxis, 10},
                        Case{"9 bytes", Data{1, 0, 0, 0, 0, 0, 0, 0, 0}, 10, Axis_DisplayManager::xAxis, 10},
                        Case{"a count beyond 16 bits", Data{1, 0, 0, 0, 0, 0, 0, 0}, 70000, Axis_DisplayManager::yAxis, 4464}}) {
    // Written key by key, since encoding a real axis could not produce these values. The remaining
    // keys get ordinary contents, so only the type and the count vary.
    KeyedArchiver odd;
    odd.encodeData(Axis_DisplayManager::typeOfAxisKey, c.type);
    odd.encodeValue(Axis_DisplayManager::maxLabelSizeKey, ArchiveValue(ArchiveValue::Array{ArchiveValue(35.0), ArchiveValue(14.0)}));
    odd.encodeInteger(Axis_DisplayManager::maximumNumberOfLabelsKey, c.count);
    odd.encodeString(Axis_DisplayManager::axisLabelKey, "");
    odd.encodeBool(Axis_DisplayManager::discreteAxisKey, false);
    Expected<KeyedUnarchiver> oddArchive = KeyedUnarchiver::create(odd.encodedData());
    auto oddAxis = std::dynamic_pointer_cast<Axis_DisplayManager>(Axis_DisplayManager::decodeWithCoder(*oddArchive).value());
    EXPECT_EQ(oddAxis->typeOfAxis(), c.decodedType) << c.what;
    EXPECT_EQ(oddAxis->maximumNumberOfLabels(), c.decodedCount) << c.what;
  }

  KeyedArchiver wrong;
  wrong.encodeString(Axis_DisplayManager::typeOfAxisKey, "y");
  Expected<KeyedUnarchiver> wrongArchive = KeyedUnarchiver::create(wrong.encodedData());
  // A string in place of the type's data makes decoding fail, whereas data of a wrong length falls
  // back to an x axis.
  EXPECT_FALSE(Axis_DisplayManager::decodeWithCoder(*wrongArchive).has_value());
}

// ---- The picture

bool isInk(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 160; }

// Whether a vertical tick runs at about widget x (antialiasing may spread it over two columns).
bool tickNear(const QImage& image, double x, int y) {
  // The column on either side is tried too, so for x = 100.4 a tick in column 99, 100 or 101 is
  // accepted.
  const int column = static_cast<int>(std::floor(x));
  return isInk(image, column, y) || isInk(image, column + 1, y) || isInk(image, column - 1, y);
}

TEST_F(AxisTest, APaneWithBothAxesAndTwoPanesFollowingEachOther) {
  // Set only when empty, so a folder chosen from outside is kept.
  if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
  QWidget window;
  window.resize(1040, 360);
  auto other = makeManager<GraphTest_DisplayManager>(paneEnvironment);
  manager->view()->setParent(&window);
  other->view()->setParent(&window);
  manager->view()->setGeometry(0, 0, 520, 360);
  other->view()->setGeometry(520, 0, 520, 360);
  manager->setDisplayedDataBounds(Rect{0.0, -7.3, 12345.0, 6.0});
  other->setDisplayedDataBounds(Rect{500.0, 0.0, 9000.0, 50.0});
  window.show();
  QApplication::processEvents();
  auto& pane = dynamic_cast<AxisTestPane&>(*manager->view());
  pane.layOutGraph();

  const QImage alone = pane.grab().toImage();
  saveScreenshot(alone, "axis-pane");
  const QRectF frame = pane.frameInWidget();
  const double scaleX = frame.width() / 12345.0;
  const int belowLine = static_cast<int>(frame.bottom()) + 3;
  // The y axis example over the same range has a 12 as well; here that label gives way to the
  // exponent at the right end.
  EXPECT_EQ(labelTexts(*manager->xAxis), (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
  // The labels count thousands, so the ticks are at 0, 2000 and so on up to 10000.
  for (double tick = 0.0; tick <= 10000.0; tick += 2000.0)
    EXPECT_TRUE(tickNear(alone, frame.left() + tick * scaleX, belowLine)) << "x tick " << tick;
  // 1000 is halfway between two ticks. A blank pixel there shows that the hits above are ticks and
  // not a continuous line at this height.
  EXPECT_FALSE(isInk(alone, static_cast<int>(frame.left() + 1000.0 * scaleX), belowLine));  // between ticks
  const double scaleY = frame.height() / 6.0;
  for (double tick = -7.0; tick <= -2.0; tick += 1.0) {
    // Widget rows run downwards while the data runs upwards, so the distance is taken off the
    // bottom. The tick at -7 lies 0.3 data units above it, as the frame starts at -7.3.
    const int row = static_cast<int>(std::round(frame.bottom() - (tick + 7.3) * scaleY));
    EXPECT_TRUE(isInk(alone, static_cast<int>(frame.left()) - 3, row) || isInk(alone, static_cast<int>(frame.left()) - 3, row - 1))
        << "y tick " << tick;
  }

  ASSERT_TRUE(Link::make(manager.get(), other.get())->registerForLink(LinkKinds::value(LinkKind::XAxis), true));
  other->setDisplayedDataBounds(Rect{2000.0, 0.0, 6000.0, 50.0});
  // The x range comes from the other pane, while y stays at -7.3 and 6.
  EXPECT_EQ(manager->displayedDataBounds(), (Rect{2000.0, -7.3, 6000.0, 6.0}));
  EXPECT_EQ(labelTexts(*manager->xAxis), labelTexts(*other->xAxis));
  EXPECT_EQ(labelTexts(*manager->xAxis).front(), "2 000");
  // The same link is now tried in the other direction, and here too the y range of the pane that
  // follows is kept.
  manager->setDisplayedDataBounds(Rect{4000.0, -7.3, 4000.0, 6.0});
  EXPECT_EQ(other->displayedDataBounds(), (Rect{4000.0, 0.0, 4000.0, 50.0}));
  const QImage linked = window.grab().toImage();
  saveScreenshot(linked, "axis-panes-linked-by-x-axis");
  // The grab covers the whole window, so the second pane's frame is moved by that pane's offset of
  // 520.
  const QRectF otherFrame = dynamic_cast<AxisTestPane&>(*other->view()).frameInWidget().translated(520.0, 0.0);
  // The frame measured before linking still gives the left edge, because that depends on the y
  // labels and the link changed only the x range.
  EXPECT_TRUE(tickNear(linked, frame.left(), belowLine));  // 4000 at the left edge of both frames
  EXPECT_TRUE(tickNear(linked, otherFrame.left(), static_cast<int>(otherFrame.bottom()) + 3));
  // The second manager is released while the window holding its view still exists.
  other.reset();
  QApplication::processEvents();
}

}  // namespace
}  // namespace tessivane::testing
