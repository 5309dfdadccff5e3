// Tests of draw primitives and draw elements: placement from position fields, the bounds rules,
// shifts and rotations, copies and tool tips.
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/TextRunLayout.h"

namespace tessivane {
namespace {

// Checks how drawables turn their position fields and graphic into a bounding rectangle, and what
// they paint. A test fills in fields, usually puts the drawable into a DrawContainer whose
// transformation maps data units to view units, and compares the result with numbers worked out by
// hand. Bounds are cached: a changed field marks them stale and bounds() brings them up to date,
// so several tests call it just to reach a clean state. For elements, the same call also renews
// the complete transform, so it has to come before that transform is read. The last test paints
// into images and compares pixels.
constexpr double infinity = std::numeric_limits<double>::infinity();

// The first point becomes a move and later ones become lines, so an empty list gives a path
// without elements and a single point gives a lone move.
BezierPath pathThrough(std::initializer_list<QPointF> points) {
  BezierPath path;
  bool first = true;
  for (QPointF point : points) {
    if (first)
      path.path.moveTo(point);
    else
      path.path.lineTo(point);
    first = false;
  }
  return path;
}

TEST(DrawPrimitive, AFreshPrimitiveHasTheUnitRectangleAsBounds) {
  DrawPrimitive primitive;
  EXPECT_EQ(primitive.bounds(), (Rect{0, 0, 1, 1}));
  EXPECT_EQ(primitive.classOfGraphic(), GraphicClass::none);
  EXPECT_FALSE(isSetPosition(primitive.viewX()));
}

TEST(DrawPrimitive, InfinityBecomesZeroInViewFieldsOnly) {
  DrawPrimitive primitive;
  primitive.setViewX(infinity);
  primitive.setDataX(infinity);
  // Negative infinity is kept even in a view field; the replacement by zero concerns positive
  // infinity.
  primitive.setViewHeight(-infinity);
  EXPECT_EQ(primitive.viewX(), 0.0);
  EXPECT_EQ(primitive.dataX(), infinity);
  EXPECT_EQ(primitive.viewHeight(), -infinity);
}

TEST(DrawPrimitive, RepeatingAValueKeepsTheCachedBounds) {
  DrawPrimitive primitive;
  primitive.setViewX(10);
  EXPECT_TRUE(primitive.requiresBoundsCalculation());
  (void)primitive.bounds();
  primitive.setViewX(10);
  // dataY has not been touched before, so the largest double, which marks an unset field, counts
  // as a repeated value and leaves the cache valid.
  primitive.setDataY(std::numeric_limits<double>::max());
  EXPECT_FALSE(primitive.requiresBoundsCalculation());
  primitive.setViewX(11);
  EXPECT_TRUE(primitive.requiresBoundsCalculation());
}

TEST(DrawPrimitive, PathBoundsFollowTheLineWidthAndTheElementCount) {
  DrawContainer container;
  container.resize(400, 300);
  struct Case {
    const char* name;
    BezierPath path;
    double lineWidth;
    Rect bounds;
  };
  // The diagonal shows the rounding: the origin (1.5, 2.5) goes down to (1, 2), the far corner
  // stays at (30, 40), and the size is therefore 29 by 38. The line width of 1 adds nothing there;
  // it gives the size just where the path has no extent of its own, as for the empty path and the
  // lone move.
  const Case cases[] = {
      {"empty path, width 2", BezierPath{}, 2.0, {0, 0, 2, 2}},
      {"a lone move takes its size from the line width", pathThrough({{5, 5}}), 3.0, {5, 5, 3, 3}},
      {"a flat line is one unit high at least", pathThrough({{1, 2}, {30, 2}}), 0.5, {1, 2, 29, 1}},
      {"a diagonal", pathThrough({{1.5, 2.5}, {30, 40}}), 1.0, {1, 2, 29, 38}},
  };
  for (const Case& c : cases) {
    auto primitive = std::make_shared<DrawPrimitive>();
    primitive->setGraphic(c.path);
    primitive->setLineWidth(c.lineWidth);
    container.setDrawElements({primitive});
    EXPECT_EQ(primitive->bounds(), c.bounds) << c.name;
  }
}

// The two axes are resolved separately: viewX 10 is taken as it stands, while dataY 5 is scaled by
// 3 to 15. The size comes from measuring the text with the primitive's own attributes, and the
// rectangle is then brought to whole units.
TEST(DrawPrimitive, AStringIsPlacedByViewXAndDataYUnderTheTransform) {
  DrawContainer container;
  container.setDataToViewTransformation(QTransform::fromScale(1.0, 3.0));
  auto primitive = std::make_shared<DrawPrimitive>();
  primitive->setGraphic(QStringLiteral("Intensity"));
  primitive->setViewX(10);
  primitive->setDataY(5);
  container.setDrawElements({primitive});
  const QSizeF measured = TextRunLayout(QStringLiteral("Intensity"), primitive->textAttributes()).size();
  const Rect expected = integralRect(Rect{10, 15, measured.width(), measured.height()});
  EXPECT_EQ(primitive->bounds(), expected);
  // Guards the comparison above: if the text measured as nothing, both sides could agree without
  // proving anything.
  EXPECT_GT(expected.width, 20.0);
}

TEST(DrawPrimitive, AViewFieldWinsOverTheDataFieldWhateverTheOrder) {
  DrawContainer container;
  // Maps x to 2x + 10 and y to 4y + 20. Data x 100 would give 210 but loses to view x 7, data y 1
  // gives 24, data width 3 gives 6 because sizes are scaled without the offset, and data height 50
  // would give 200 but loses to 9.
  container.setDataToViewTransformation(QTransform(2, 0, 0, 4, 10, 20));
  for (bool viewFirst : {true, false}) {
    auto primitive = std::make_shared<DrawPrimitive>();
    container.setDrawElements({primitive});
    if (viewFirst) {
      primitive->setViewX(7);
      primitive->setViewHeight(9);
    }
    primitive->setDataX(100);
    primitive->setDataY(1);
    primitive->setDataWidth(3);
    primitive->setDataHeight(50);
    if (!viewFirst) {
      primitive->setViewX(7);
      primitive->setViewHeight(9);
    }
    EXPECT_EQ(primitive->bounds(), (Rect{7, 24, 6, 9})) << viewFirst;
  }
}

TEST(DrawPrimitive, ToolTipsAnswerOnlyTheirDrawView) {
  DrawContainer view;
  DrawContainer other;
  auto primitive = std::make_shared<DrawPrimitive>();
  primitive->setToolTip(QStringLiteral("peak 1"));
  // Without a view there is no match, so the answer is empty although a tip is set. Comparing with
  // QString() accepts a null string as well as an empty one.
  EXPECT_EQ(primitive->toolTipForView(&view), QString());
  view.setDrawElements({primitive});
  EXPECT_TRUE(view.hasToolTips());
  EXPECT_EQ(primitive->toolTipForView(&view), QStringLiteral("peak 1"));
  EXPECT_EQ(primitive->toolTipForView(&other), QString());
}

TEST(DrawPrimitive, ACopyKeepsPlaceColoursAndGraphicButNoShadowOrToolTip) {
  DrawContainer view;
  auto primitive = std::make_shared<DrawPrimitive>();
  view.setDrawElements({primitive});
  primitive->setGraphic(pathThrough({{0, 0}, {10, 10}}));
  primitive->setDataX(3);
  primitive->setViewY(4);
  primitive->setColor(Color::named(NamedColor::systemRed));
  primitive->setFillColor(Color::sRGB(0, 1, 0));
  primitive->setShadow(DrawShadow{6.0, {}, Color::named(NamedColor::systemBlue)});
  primitive->setToolTip(QStringLiteral("tip"));
  primitive->setLineWidth(2.5);
  const std::shared_ptr<DrawPrimitive> copy = primitive->copy();
  EXPECT_EQ(copy->dataX(), 3);
  EXPECT_EQ(copy->viewY(), 4);
  EXPECT_EQ(copy->color(), primitive->color());
  EXPECT_EQ(copy->fillColor(), primitive->fillColor());
  EXPECT_EQ(copy->graphic(), primitive->graphic());
  EXPECT_EQ(copy->lineWidth(), 2.5);
  // The copy refers to the same view although it was not handed to setDrawElements, so its data
  // fields can still be resolved for the bounds compared below.
  EXPECT_EQ(copy->drawView(), &view);
  EXPECT_FALSE(copy->shadow());
  EXPECT_FALSE(copy->toolTip());
  EXPECT_EQ(copy->bounds(), primitive->bounds());
}

TEST(DrawElement, WithoutShiftOrRotationTheCompleteTransformIsTheViewsTransform) {
  DrawContainer view;
  const QTransform scale(100, 0, 0, 50, 3, 4);
  view.setDataToViewTransformation(scale);
  auto element = std::make_shared<DrawElement>();
  auto primitive = std::make_shared<DrawPrimitive>();
  // The cast gives both pointers one type, which the braced list needs for its element type to be
  // deduced.
  for (auto* drawable : {static_cast<DrawPrimitive*>(element.get()), primitive.get()})
    drawable->setGraphic(pathThrough({{1, 1}, {2, 3}}));
  view.setDrawElements({element, primitive});
  EXPECT_EQ(element->bounds(), primitive->bounds());
  EXPECT_EQ(element->completeTransform(), scale);
  // With no view to supply a transform, the calculation ends at the identity.
  DrawElement loose;
  (void)loose.bounds();
  EXPECT_EQ(loose.completeTransform(), QTransform());
}

TEST(DrawElement, ARelativeShiftMovesByAFractionOfTheWidth) {
  DrawElement element;
  element.setGraphic(QStringLiteral("label"));
  element.setViewX(100);
  element.setViewWidth(40);
  // The shift is a fraction of the element's own width: -0.5 times 40 is -20, which moves x from
  // 100 to 80 and leaves the width alone.
  element.setRelativeShift(QPointF(-0.5, 0));
  EXPECT_EQ(element.bounds().x, 80.0);
  EXPECT_EQ(element.bounds().width, 40.0);
}

TEST(DrawElement, ARotatedElementEnclosesItsTurnedBoxAroundTheSameCentre) {
  DrawElement element;
  element.setViewX(0);
  element.setViewY(0);
  element.setViewWidth(40);
  element.setViewHeight(10);
  element.setRotationAngle(90);
  const Rect bounds = element.bounds();
  // The box of 40 by 10 has its centre at (20, 5). A quarter turn about it gives 10 by 40,
  // spanning x 15 to 25 and y -15 to 25. The limits of 12 and 42 below leave two units for
  // rounding outwards.
  EXPECT_TRUE(rectContainsRect(bounds, Rect{15, -15, 10, 40}));
  EXPECT_LE(bounds.width, 12.0);
  EXPECT_LE(bounds.height, 42.0);
  EXPECT_NEAR(bounds.x + bounds.width / 2, 20.0, 1.0);
  EXPECT_NEAR(bounds.y + bounds.height / 2, 5.0, 1.0);
}

TEST(DrawElement, TheSameAngleTwiceInvalidatesOnceAndAnOutsideTransformIsReplaced) {
  DrawElement element;
  (void)element.bounds();
  element.setRotationAngle(30);
  EXPECT_TRUE(element.requiresBoundsCalculation());
  (void)element.bounds();
  element.setRotationAngle(30);
  EXPECT_FALSE(element.requiresBoundsCalculation());

  // The angle returns to zero first, so that the recalculation has neither rotation nor shift to
  // apply and must yield the identity instead of the scale by 7 set from outside.
  element.setRotationAngle(0);
  element.setCompleteTransform(QTransform::fromScale(7, 7));
  EXPECT_TRUE(element.requiresBoundsCalculation());
  (void)element.bounds();
  EXPECT_EQ(element.completeTransform(), QTransform());
}

TEST(DrawElement, ACopyCarriesRotationShiftAndTransform) {
  DrawElement element;
  element.setRotationAngle(45);
  element.setRelativeShift(QPointF(-0.5, 0.25));
  (void)element.bounds();
  // The bounds were calculated just before, so the transform being copied already reflects the
  // rotation and shift.
  const std::shared_ptr<DrawElement> copy = element.copy();
  EXPECT_EQ(copy->rotationAngle(), 45);
  EXPECT_EQ(copy->relativeShift(), QPointF(-0.5, 0.25));
  EXPECT_EQ(copy->completeTransform(), element.completeTransform());
}

// The pixels of elements drawn as a graph view paints them: y flipped, antialiased, on white.
QImage drawnPixels(const std::vector<std::shared_ptr<DrawElement>>& elements) {
  QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Maps y to 200 - y, so view y 0 falls on the bottom edge of the image.
  painter.setTransform(QTransform(1, 0, 0, -1, 0, image.height()));
  for (const auto& element : elements) element->draw(painter);
  // Painting must end before the image is returned, or the painter would still be active on it.
  painter.end();
  return image;
}

// Builds the same drawing twice, once as one long path and once as a symbol plus a list of points,
// and demands identical pixels, not merely similar ones. The checks before graphic() is called
// cover the symbol form; those after it cover the element once its path has been requested.
TEST(DrawElement, ARepeatedSymbolDrawsTheSamePixelsAsItsPath) {
  struct Case {
    const char* name;
    std::vector<QLineF> symbol;  // in view pixels
    int points;
  };
  const std::vector<Case> cases{
      {"crosses", {QLineF(-3, -3, 3, 3), QLineF(3, -3, -3, 3)}, 400},
      {"plus signs (upright strokes go the other way)", {QLineF(-3, 0, 3, 0), QLineF(0, -3, 0, 3)}, 400},
      {"too few for stencils", {QLineF(-3, -3, 3, 3), QLineF(3, -3, -3, 3)}, 20},
      {"a stroke as steep as a pixel column's", {QLineF(-3, -3, 3, 3), QLineF(0, -1.5, 1, 1.5)}, 400},
  };
  const QTransform dataToView(37.25, 0, 0, 21.5, 11.0, 7.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawContainer view;
    view.setDataToViewTransformation(dataToView);
    // The symbol in data units, as the graph scales it, at points a little beyond the view too.
    std::vector<QLineF> symbol;
    // Dividing by the scale cancels the view's transform: 3 pixels become 3 / 37.25 data units and
    // are drawn 3 pixels long again.
    for (const QLineF& line : c.symbol)
      symbol.emplace_back(line.x1() / 37.25, line.y1() / 21.5, line.x2() / 37.25, line.y2() / 21.5);
    // The fixed seed makes runs repeatable. The ranges reach past the 320 by 200 image: x from
    // -0.5 to 8.5 lands at -7.625 to 327.625, and y from -0.5 to 9 at -3.75 to 200.5, so some
    // symbols can be cut by the edges.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(-0.5, 8.5), y(-0.5, 9.0);
    std::vector<QPointF> at;
    BezierPath path;
    for (int i = 0; i < c.points; ++i) {
      at.emplace_back(x(random), y(random));
      // The nesting, points outside and strokes inside, sets the element order that the comparison
      // further down expects. Two strokes at 400 points make 1600 elements, a move and a line for
      // each stroke.
      for (const QLineF& line : symbol) {
        path.path.moveTo(line.p1() + at.back());
        path.path.lineTo(line.p2() + at.back());
      }
    }
    auto plain = std::make_shared<DrawElement>();
    auto repeated = std::make_shared<DrawElement>();
    plain->setGraphic(path);
    repeated->setRepeatedSymbolGraphic(symbol, at);
    for (const auto& element : {plain, repeated}) element->setColor(Color::sRGB(0.1, 0.3, 0.8, 1.0));
    view.setDrawElements({plain, repeated});
    const QImage expected = drawnPixels({plain});
    EXPECT_TRUE(drawnPixels({repeated}) == expected);
    EXPECT_EQ(repeated->bounds(), plain->bounds());
    EXPECT_EQ(repeated->pathGraphicBounds(), path.path.boundingRect());
    EXPECT_TRUE(drawnPixels({repeated->copy()}) == expected);
    // The path, once asked for, holds every element where the symbol put it.
    const QPainterPath& made = std::get<BezierPath>(repeated->graphic()).path;
    // Stops the test on a different count, because the loop uses the same index for both paths.
    ASSERT_EQ(made.elementCount(), path.path.elementCount());
    for (int i = 0; i < made.elementCount(); ++i) {
      ASSERT_EQ(made.elementAt(i).type, path.path.elementAt(i).type);
      ASSERT_EQ(made.elementAt(i).x, path.path.elementAt(i).x);
      ASSERT_EQ(made.elementAt(i).y, path.path.elementAt(i).y);
    }
    EXPECT_TRUE(drawnPixels({repeated}) == expected);
    // Another graphic forgets the symbol.
    BezierPath other = pathThrough({{1, 1}, {5, 6}});
    repeated->setGraphic(other);
    plain->setGraphic(other);
    view.setDrawElements({plain, repeated});
    EXPECT_TRUE(drawnPixels({repeated}) == drawnPixels({plain}));
  }
}

}  // namespace
}  // namespace tessivane
