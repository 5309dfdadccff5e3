// A composed drawing on a real X server, light and dark: a curve in data coordinates, a rotated axis
// title, a label with a superscript, a selected element casting its shadow and a half-transparent
// image. Saves screenshots for people to look at and checks structure at computed points only.
#include <cmath>

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

constexpr int sceneWidth = 640;
constexpr int sceneHeight = 400;

// A Gaussian peak over 0 ... 10 minutes as one path in data units.
std::shared_ptr<DrawElement> peakCurve() {
  BezierPath path;
  for (int i = 0; i <= 400; ++i) {
    const double x = i / 40.0;
    const double y = 80.0 * std::exp(-((x - 5.0) * (x - 5.0)) / 1.5) + 10.0;
    if (i == 0)
      path.path.moveTo(x, y);
    else
      path.path.lineTo(x, y);
  }
  path.lineJoin = Qt::RoundJoin;
  auto curve = std::make_shared<DrawElement>();
  curve->setGraphic(path);
  curve->setLineWidth(2.0);
  curve->setColor(Color::named(NamedColor::systemBlue));
  return curve;
}

TextAttributes textOfSize(double size, double baselineOffset = 0.0) {
  TextAttributes attributes;
  attributes.fontSize = size;
  attributes.baselineOffset = baselineOffset;
  return attributes;
}

std::shared_ptr<DrawElement> textAt(Graphic text, double x, double y, double angle) {
  auto element = std::make_shared<DrawElement>();
  element->setGraphic(std::move(text));
  element->setViewX(x);
  element->setViewY(y);
  element->setRotationAngle(angle);
  return element;
}

class DrawingScene {
public:
  DrawingScene() {
    window.setGeometry(60, 60, sceneWidth, sceneHeight);
    window.setAutoFillBackground(true);
    container = new DrawContainer(&window);
    container->setGeometry(0, 0, sceneWidth, sceneHeight);
    // Data: 0 ... 10 minutes across x = 60 ... 620, intensity 0 ... 100 across y = 40 ... 380.
    container->setDataToViewTransformation(QTransform(56.0, 0, 0, 3.4, 60.0, 40.0));

    AttributedText exponent("Intensity \u00d7 10", textOfSize(14));
    exponent.append("6", textOfSize(10, 6));
    auto title = textAt(QStringLiteral("Retention time (min)"), 260, 8, 0);
    auto yTitle = textAt(exponent, 10, 200, 90);
    yTitle->setRelativeShift(QPointF(-0.5, -0.5));
    auto selected = textAt(QStringLiteral("Peak 445.12"), 110, 250, 0);
    selected->setBackgroundColor(Color::named(NamedColor::textBackgroundColor));
    selected->setTextAttributes(textOfSize(16));

    QImage stripes(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) stripes.setPixelColor(x, y, ((x / 8 + y / 8) % 2) ? QColor(230, 120, 20) : QColor(20, 160, 90));
    auto image = std::make_shared<DrawPrimitive>();
    image->setGraphic(stripes);
    image->setViewX(500);
    image->setViewY(250);
    image->setViewWidth(96);
    image->setViewHeight(96);
    image->setCompositionFraction(0.5);

    container->setDrawElements({curve, title, yTitle, selected, image});
    container->setSelectedDrawElementIndexes(std::set<std::size_t>{3});
  }

  QImage shownImage() {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, testing::guiWaitLimitMs));
    window.update();
    QImage image;
    // The scene is on screen once the curve's apex shows in its colour.
    const QColor curveColour = NamedColors::color(NamedColor::systemBlue);
    const QPoint apex = container->widgetRectFromView(Rect{340, 40 + 3.4 * 90 - 1, 1, 1}).topLeft().toPoint();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          image = window.grab().toImage();
          for (int dy = -2; dy <= 2; ++dy) {
            const QColor seen = image.pixelColor(apex + QPoint(0, dy));
            if (std::abs(seen.red() - curveColour.red()) < 40 && std::abs(seen.blue() - curveColour.blue()) < 40)
              return true;
          }
          return false;
        },
        testing::guiWaitLimitMs))
        << "the curve's apex is drawn at widget " << apex.x() << ", " << apex.y();
    return image;
  }

  QWidget window;
  DrawContainer* container = nullptr;
  std::shared_ptr<DrawElement> curve = peakCurve();
};

void checkStructure(DrawingScene& scene, const QImage& image) {
  // The title's glyphs lie inside its bounds, near the bottom of the window after the flip.
  const QRect title = scene.container->widgetRectFromView(scene.container->drawElements()[1]->bounds()).toRect();
  EXPECT_GT(title.top(), sceneHeight - 40);
  // The selected label casts a shadow just outside its bounds.
  const QRect label = scene.container->widgetRectFromView(scene.container->drawElements()[3]->bounds()).toRect();
  const QColor background = scene.window.palette().color(QPalette::Window);
  EXPECT_NE(image.pixelColor(label.left() - 3, label.center().y()), background);
}

TEST(DrawingScene, LightAndDark) {
  for (bool dark : {false, true}) {
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = !dark});
    DrawingScene scene;
    const QImage image = scene.shownImage();
    checkStructure(scene, image);
    testing::saveScreenshot(image, dark ? "drawing-scene-dark" : "drawing-scene-light");
  }
  Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
}

}  // namespace
}  // namespace tessivane
