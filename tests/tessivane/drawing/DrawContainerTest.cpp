// Tests of draw containers: painting under the flip, zooms, coordinate following, selection
// shadows, tool tips and output elsewhere than to the screen. Pictures are checked by pixel probes
// at computed points.
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include "platform/core/Value.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/OffscreenRendering.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// Checks DrawContainer by painting it into images and probing single pixels, and by reading back
// its transforms and the state it sets on its drawables. Data coordinates pass through the
// container's transform into view coordinates, whose y grows upwards, and are flipped into widget
// rows when painted. renderedImage starts from a transparent picture, so an alpha of 0 means that
// nothing was drawn there. Setting the elements links each drawable to its container and rebuilds
// the tool tip rectangles, and drawables whose bounds miss the dirty area are not painted.
QImage renderedImage(DrawContainer& container) {
  QImage image(container.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  container.render(&image);
  return image;
}

// Sets all four position fields, so the bounds of the box are known exactly and need no graphic to
// be measured.
std::shared_ptr<DrawPrimitive> boxAt(double x, double y, double width, double height) {
  auto primitive = std::make_shared<DrawPrimitive>();
  primitive->setViewX(x);
  primitive->setViewY(y);
  primitive->setViewWidth(width);
  primitive->setViewHeight(height);
  return primitive;
}

// A pixel of image at view point (x, y) of a container of the given height.
QColor pixelAtView(const QImage& image, int x, int y) { return image.pixelColor(x, image.height() - 1 - y); }

// The tool tip switch sits in the standard user defaults, which all tests share. Each test starts
// with it on, and the destructor removes the key so that no setting is left behind.
class DrawContainerTest : public ::testing::Test {
protected:
  DrawContainerTest() { wantToolTips(true); }
  ~DrawContainerTest() override { EXPECT_TRUE(UserDefaults::standard().removeObjectForKey("displayInfoMessages").has_value()); }
  // ASSERT_TRUE returns from the function it stands in, which works only in one returning void; a
  // constructor cannot hold it, so the constructor calls this.
  static void wantToolTips(bool wanted) {
    ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(wanted)).has_value());
  }
};

TEST_F(DrawContainerTest, ANewContainerDrawsNothingAndLetsClicksThrough) {
  DrawContainer container;
  container.resize(50, 40);
  const QImage image = renderedImage(container);
  EXPECT_EQ(image.pixelColor(25, 20).alpha(), 0);
  EXPECT_TRUE(container.testAttribute(Qt::WA_TransparentForMouseEvents));
  container.setHandleMouseDownEvent(true);
  EXPECT_FALSE(container.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(DrawContainerTest, APathElementIsStrokedThroughTheTransformAfterTheFlip) {
  DrawContainer container;
  container.resize(300, 250);
  // The scale takes the line from (1, 1)-(2, 2) to view (100, 100)-(200, 200), so its middle is at
  // view (150, 150), which is image row 250 - 1 - 150 = 99.
  container.setDataToViewTransformation(QTransform::fromScale(100, 100));
  auto element = std::make_shared<DrawElement>();
  BezierPath path;
  path.path.moveTo(1, 1);
  path.path.lineTo(2, 2);
  element->setGraphic(path);
  element->setLineWidth(3);
  element->setColor(Color::sRGB(1, 0, 0));
  element->setViewX(0);  // the position fields move the bounds only, not the stroke
  container.setDrawElements({element});
  const QImage image = renderedImage(container);
  EXPECT_EQ(pixelAtView(image, 150, 150), QColor(255, 0, 0));
  EXPECT_EQ(pixelAtView(image, 150, 100).alpha(), 0);
  EXPECT_EQ(image.pixelColor(150, 150).alpha(), 0) << "widget (150, 150) is view (150, 100)";
}

TEST_F(DrawContainerTest, TextReadsUprightNearTheTopOfTheView) {
  DrawContainer container;
  container.resize(200, 100);
  auto label = std::make_shared<DrawPrimitive>();
  label->setGraphic(QStringLiteral("MMMM"));
  label->setColor(Color::sRGB(0, 0, 0));
  TextAttributes large;
  large.fontSize = 20.0;
  large.color = TextColor{0, 0, 0, 1};
  label->setTextAttributes(large);
  label->setViewX(10);
  label->setViewY(60);
  container.setDrawElements({label});
  const Rect bounds = label->bounds();
  const QImage image = renderedImage(container);
  int inkAbove = 0;
  int inkBelow = 0;
  // Splits the ink at view y 60, the label's position: rows 0 to 39 lie above it. Upright text
  // grows upwards from there, so text drawn mirrored or hanging down would leave ink below.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() > 128) (image.height() - y > 60 ? inkAbove : inkBelow)++;
  EXPECT_GT(inkAbove, 50) << "the glyphs lie inside the bounds (" << bounds.y << " up)";
  EXPECT_EQ(inkBelow, 0);
}

TEST_F(DrawContainerTest, ZoomToDataBoundsFillsTheView) {
  DrawContainer container;
  container.resize(400, 100);
  // Each axis is scaled on its own: 400 / 200 = 2 across and 100 / 50 = 2 up, so the corners of
  // the data rectangle land on the corners of the view.
  container.zoomToDataBounds(Rect{100, 0, 200, 50});
  const QTransform& map = container.dataToViewTransformation();
  EXPECT_EQ(map.map(QPointF(100, 0)), QPointF(0, 0));
  EXPECT_EQ(map.map(QPointF(300, 50)), QPointF(400, 100));
  const QTransform inverse = container.viewToDataTransformation();
  EXPECT_EQ(inverse.map(QPointF(400, 100)), QPointF(300, 50));
}

TEST_F(DrawContainerTest, ZoomToTheZeroRectangleTakesTheDrawablesBounds) {
  DrawContainer container;
  container.resize(400, 100);
  container.setDrawElements({boxAt(10, 20, 40, 10), boxAt(30, 25, 80, 20)});
  container.zoomToDataBounds(zeroRect);
  // The two boxes together span x 10 to 110 and y 20 to 45. That gives scales of 400 / 100 = 4 and
  // 100 / 25 = 4, and offsets of -10 * 4 = -40 and -20 * 4 = -80.
  EXPECT_EQ(container.dataToViewTransformation(), QTransform(4, 0, 0, 4, -40, -80));
}

TEST_F(DrawContainerTest, AxisZoomsLineUpWithTheGraphFrameAndKeepScaleOneForEmptyExtents) {
  DrawContainer yAxis;
  yAxis.resize(80, 300);
  // The data height is 0, so dividing by it is avoided and the y scale stays 1. Data y 5 must land
  // on the frame's lower edge at 36, hence the offset 36 - 5 = 31.
  yAxis.zoomYAxisToDataBounds(Rect{0, 5, 10, 0}, Rect{80, 36, 400, 264});
  EXPECT_EQ(yAxis.dataToViewTransformation(), QTransform(1, 0, 0, 1, 80, 31));
  DrawContainer xAxis;
  xAxis.resize(480, 36);
  xAxis.zoomXAxisToDataBounds(Rect{100, 0, 200, 1}, Rect{80, 36, 400, 264});
  // The scale is 400 / 200 = 2 and the frame starts at 80, so data x 300 lands at 80 + (300 - 100)
  // * 2 = 480, the frame's right edge.
  EXPECT_EQ(xAxis.dataToViewTransformation().map(QPointF(300, 0)), QPointF(480, 36));
}

TEST_F(DrawContainerTest, SingularAndTinyTransformsInvertAsFarAsTheLimitAllows) {
  DrawContainer container;
  // The determinant is 1e-300, tiny but still a normal double, so this transform must be inverted
  // and not be taken for a singular one.
  container.setDataToViewTransformation(QTransform(1e-150, 0, 0, 1e-150, 0, 0));
  EXPECT_DOUBLE_EQ(container.viewToDataTransformation().m11(), 1e150);
  // With an x scale of 0 there is no inverse; the identity stands in, so callers can go on mapping
  // points.
  container.setDataToViewTransformation(QTransform(0, 0, 0, 1, 5, 5));
  EXPECT_EQ(container.viewToDataTransformation(), QTransform());
}

TEST_F(DrawContainerTest, FollowersGetEqualTransformsOnlyFromAMasterInAWindow) {
  QWidget window;
  // The window owns both containers as their Qt parent and deletes whichever children are left
  // when it goes out of scope.
  auto* master = new DrawContainer(&window);
  auto* follower = new DrawContainer(&window);
  master->setIsMasterView(true);
  follower->followCoordinatesOf(master);
  const QTransform zoom(2, 0, 0, 3, 4, 5);
  master->setDataToViewTransformation(zoom);
  EXPECT_EQ(follower->dataToViewTransformation(), zoom);

  DrawContainer loneMaster;
  DrawContainer loneFollower;
  loneMaster.setIsMasterView(true);
  loneFollower.followCoordinatesOf(&loneMaster);
  // Neither of these containers has a parent, so the master hands on nothing and the follower
  // keeps the identity it started with.
  loneMaster.setDataToViewTransformation(zoom);
  EXPECT_EQ(loneFollower.dataToViewTransformation(), QTransform());

  // The master must have let go of the deleted follower by now, or the next change would call into
  // freed memory. Deleting a child also takes it off its window, so it is not deleted twice.
  delete follower;  // a follower that goes stops following
  master->setDataToViewTransformation(QTransform::fromScale(9, 9));
}

TEST_F(DrawContainerTest, TheSameTransformAgainRecomputesNothing) {
  DrawContainer container;
  auto box = boxAt(1, 1, 1, 1);
  container.setDrawElements({box});
  container.setDataToViewTransformation(QTransform::fromScale(2, 2));
  EXPECT_FALSE(box->requiresBoundsCalculation());
  // The flag serves as a probe: setting a transform computes the bounds and clears it, so if it is
  // still set after the same transform is given again, the call returned early.
  box->setRequiresBoundsCalculation(true);
  container.setDataToViewTransformation(QTransform::fromScale(2, 2));
  EXPECT_TRUE(box->requiresBoundsCalculation());
}

TEST_F(DrawContainerTest, ANullDrawableListIsEmptyAndTheContainerStopsBeingTheDrawView) {
  auto box = boxAt(1, 1, 1, 1);
  {
    // The inner scope ends the container before the box. The box keeps a plain pointer to its
    // view, which the container has to clear on destruction to keep it from dangling.
    DrawContainer container;
    container.setDrawElements({nullptr});
    EXPECT_TRUE(container.drawElements().empty());
    container.setDrawElements({box});
    EXPECT_EQ(box->drawView(), &container);
  }
  EXPECT_EQ(box->drawView(), nullptr);
}

TEST_F(DrawContainerTest, SelectingPositionsZeroAndFiveOfThreeShadowsTheFirstOnly) {
  DrawContainer container;
  auto a = boxAt(0, 0, 5, 5);
  auto b = boxAt(0, 0, 5, 5);
  auto c = boxAt(0, 0, 5, 5);
  container.setDrawElements({a, b, c});
  // Position 5 lies beyond the three drawables and must be skipped without reading past the end of
  // the list.
  container.setSelectedDrawElementIndexes(std::set<std::size_t>{0, 5});
  ASSERT_TRUE(a->shadow());
  EXPECT_EQ(a->shadow()->blurRadius, 6.0);
  EXPECT_EQ(a->shadow()->color, Color::named(NamedColor::selectedTextBackgroundColor));
  EXPECT_FALSE(b->shadow());
  EXPECT_FALSE(c->shadow());
  container.setSelectedDrawElementIndexes(std::nullopt);
  EXPECT_TRUE(a->shadow()) << "clearing the selection removes no shadow";
}

TEST_F(DrawContainerTest, ASelectionShadowIsPaintedAroundTheDrawable) {
  DrawContainer container;
  container.resize(100, 100);
  auto box = boxAt(40, 40, 20, 20);
  box->setBackgroundColor(Color::sRGB(0, 0, 0));
  container.setDrawElements({box});
  // Rendered before the selection as a control: the pixels probed below are then known to come
  // from the shadow and not from the box.
  const QImage plain = renderedImage(container);
  container.setSelectedDrawElementIndexes(std::set<std::size_t>{0});
  const QImage selected = renderedImage(container);
  EXPECT_EQ(pixelAtView(plain, 37, 50).alpha(), 0);
  // The box starts at x 40, so x 37 is 3 pixels outside it and within the blur radius of 6,
  // whereas (5, 5) is far out of reach.
  EXPECT_GT(pixelAtView(selected, 37, 50).alpha(), 0) << "the blur reaches beyond the edge";
  EXPECT_EQ(pixelAtView(selected, 5, 5).alpha(), 0);
  EXPECT_EQ(pixelAtView(selected, 50, 50), QColor(0, 0, 0));
}

TEST_F(DrawContainerTest, ToolTipRectanglesFollowTheDrawablesAndTheUserDefault) {
  DrawContainer container;
  container.resize(100, 100);
  auto tipped = boxAt(10, 10, 20, 20);
  tipped->setToolTip(QStringLiteral("peak"));
  container.setDrawElements({tipped});
  EXPECT_EQ(container.toolTipRectCount(), 1u);
  // The point is given in view coordinates, with y upwards, but the rectangle comes back in widget
  // coordinates: view y 10 to 30 in a height of 100 becomes a top of 70.
  std::optional<std::pair<QString, QRect>> tip = container.toolTipAt(QPointF(15, 15));
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->first, QStringLiteral("peak"));
  EXPECT_EQ(tip->second, QRect(10, 70, 20, 20));
  // The box covers x 10 up to, but not including, 30, so neighbouring boxes never both claim a
  // shared edge.
  EXPECT_FALSE(container.toolTipAt(QPointF(30, 15))) << "containment is half-open";

  container.setDrawElements({boxAt(10, 10, 20, 20)});
  EXPECT_EQ(container.toolTipRectCount(), 0u);
  EXPECT_FALSE(container.toolTipAt(QPointF(15, 15)));

  wantToolTips(false);
  // The switch is read when the elements are set, so the same drawable that had a rectangle above
  // gets none now.
  container.setDrawElements({tipped});
  EXPECT_EQ(container.toolTipRectCount(), 0u);
}

TEST_F(DrawContainerTest, APlainContainerPaintsNoBackgroundIntoAPictureButDoesOnScreen) {
  DrawContainer container;
  container.resize(40, 40);
  container.setBackgroundColor(Color::sRGB(0, 0.5, 0));
  container.setDrawElements({boxAt(0, 0, 10, 10)});
  EXPECT_EQ(renderedImage(container).pixelColor(30, 10), QColor(0, 128, 0));
  // This object is never called; its being alive until the end of the scope is what marks the
  // rendering as a picture. The render above it, with the same container, still has the
  // background.
  OffscreenRendering picture;
  EXPECT_EQ(renderedImage(container).pixelColor(30, 10).alpha(), 0);
}

TEST_F(DrawContainerTest, DrawablesWhoseBoundsMissTheDirtyAreaAreSkipped) {
  DrawContainer container;
  container.resize(100, 100);
  auto inside = boxAt(20, 0, 10, 10);
  inside->setBackgroundColor(Color::sRGB(0, 0, 1));
  // A stroke across the dirty area whose bounds the position fields put elsewhere.
  auto misplaced = std::make_shared<DrawElement>();
  BezierPath stroke;
  stroke.path.moveTo(0, 5);
  stroke.path.lineTo(15, 5);
  misplaced->setGraphic(stroke);
  misplaced->setLineWidth(4);
  misplaced->setColor(Color::sRGB(1, 0, 0));
  // Moves only the bounds to (80, 80), away from the strip that spans x 0 to 40, while the stroke
  // itself still crosses (7, 5). The missing red pixel thus shows that the bounds decide what is
  // skipped.
  misplaced->setViewX(80);
  misplaced->setViewY(80);
  container.setDrawElements({inside, misplaced});
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // The bottom strip of the widget, view y 0 ... 20, rendered where it stands.
  container.render(&image, QPoint(0, 80), QRegion(0, 80, 40, 20));
  EXPECT_EQ(pixelAtView(image, 25, 5), QColor(0, 0, 255));
  EXPECT_EQ(pixelAtView(image, 7, 5).alpha(), 0);
  // Back at the origin, the bounds meet the strip and the same stroke is painted, so the earlier
  // gap came from the bounds alone.
  misplaced->setViewX(0);
  misplaced->setViewY(0);
  image.fill(Qt::transparent);
  container.render(&image, QPoint(0, 80), QRegion(0, 80, 40, 20));
  EXPECT_EQ(pixelAtView(image, 7, 5), QColor(255, 0, 0));
}

// Notes the areas it is asked to paint.
class PaintRecordingContainer final : public DrawContainer {
public:
  QRegion painted;

protected:
  void paintEvent(QPaintEvent* event) override {
    // Adds up the regions, since one change may arrive as several paint events; the base class
    // still does the painting.
    painted += event->region();
    DrawContainer::paintEvent(event);
  }
};

TEST_F(DrawContainerTest, NewElementsWithADirtyAreaRepaintOnlyThatArea) {
  PaintRecordingContainer container;
  container.resize(200, 100);
  container.show();
  // Lets the first paint after show() happen now, so that it is not recorded as part of the first
  // case.
  QApplication::processEvents();
  struct Case {
    const char* what;
    std::optional<Rect> dirty;  // none: the whole view
    QRect expected;
  };
  // View y 20 to 60 in a height of 100 becomes widget rows 40 to 79, hence a top of 40.
  const Case cases[] = {{"a dirty area in view coordinates, flipped", Rect{10, 20, 30, 40}, QRect(10, 40, 30, 40)},
                        {"without one, the whole view", std::nullopt, QRect(0, 0, 200, 100)},
                        {"an empty dirty area paints nothing", Rect{10, 20, 0, 40}, QRect()}};
  for (const Case& c : cases) {
    container.painted = QRegion();
    if (c.dirty) {
      container.setDrawElements({boxAt(10, 20, 5, 5)}, *c.dirty);
    } else {
      container.setDrawElements({boxAt(10, 20, 5, 5)});
    }
    // Repaints are queued and not painted at once, so the events have to be handled before the
    // recorded region is read.
    QApplication::processEvents();
    EXPECT_EQ(container.painted.boundingRect(), c.expected) << c.what;
  }
}

TEST_F(DrawContainerTest, BadValuesGiveEmptyOrUnitBoundsAndPaintWithoutHarm) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  DrawContainer container;
  container.resize(60, 60);
  auto curve = std::make_shared<DrawElement>();
  BezierPath path;
  path.path.moveTo(0, 0);
  path.path.lineTo(1, 1);
  curve->setGraphic(path);
  // NaN, infinite and negative fields go in directly; the loop below demands finite x and width
  // from the bounds all the same.
  auto nowhere = boxAt(nan, infinity, -5, nan);
  auto emptyText = std::make_shared<DrawPrimitive>();
  emptyText->setGraphic(QString());
  auto emptyRuns = std::make_shared<DrawPrimitive>();
  emptyRuns->setGraphic(AttributedText());
  auto noImage = std::make_shared<DrawPrimitive>();
  noImage->setGraphic(QImage());
  container.setDrawElements({curve, nowhere, emptyText, emptyRuns, noImage});
  // None of these three can be inverted, for a NaN, infinite and zero scale respectively, so each
  // must give the identity as its inverse and paint nothing at the centre.
  for (const QTransform& transform : {QTransform(nan, 0, 0, 1, 0, 0), QTransform(infinity, 0, 0, infinity, 0, 0),
                                      QTransform(0, 0, 0, 0, 0, 0)}) {
    container.setDataToViewTransformation(transform);
    EXPECT_EQ(container.viewToDataTransformation(), QTransform());
    for (const auto& drawable : container.drawElements()) {
      const Rect bounds = drawable->bounds();
      EXPECT_TRUE(std::isfinite(bounds.x) && std::isfinite(bounds.width));
    }
    EXPECT_EQ(renderedImage(container).pixelColor(30, 30).alpha(), 0);
  }
  // Drawables with nothing to measure get a 1 by 1 rectangle instead of an empty one.
  EXPECT_EQ(emptyText->bounds(), (Rect{0, 0, 1, 1}));
  EXPECT_EQ(noImage->bounds(), (Rect{0, 0, 1, 1}));
}

TEST_F(DrawContainerTest, ACopyDrawsTheSameDrawablesWithTheSameTransform) {
  DrawContainer container;
  container.resize(60, 60);
  container.setDataToViewTransformation(QTransform::fromScale(2, 2));
  auto box = boxAt(0, 0, 5, 5);
  container.setDrawElements({box});
  // Managed elements are kept by name apart from the ordinary list; allDrawElements joins both,
  // which gives the 2 expected of the copy.
  container.managedDrawElements()["links"] = boxAt(1, 1, 1, 1);
  std::unique_ptr<DrawContainer> copy = container.copy();
  EXPECT_EQ(copy->drawElements(), container.drawElements());
  // The copy shares the drawables instead of duplicating them, and a drawable knows one view only,
  // so after copying the box belongs to the copy and no longer points to the original.
  EXPECT_EQ(box->drawView(), copy.get());
  EXPECT_EQ(copy->dataToViewTransformation(), QTransform::fromScale(2, 2));
  EXPECT_EQ(copy->allDrawElements().size(), 2u);
  EXPECT_EQ(copy->size(), QSize(60, 60));
}

}  // namespace
}  // namespace tessivane
