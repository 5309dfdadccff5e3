// The picture of a data graph pane with three series (filled circles, a curve, plus signs), the
// labels of the two that end together kept apart, the zero line and the circles selected, in the
// light and the dark appearance; probes at symbol centres, on the zero line and on the highlight
// around the selected circles. Kept as graph-light.png and graph-dark.png for people to see.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/settings/UserDefaults.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/TestPaneEnvironment.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane::testing {
namespace {

int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

std::shared_ptr<DataGraphObject> series(std::vector<XYPoint> points, std::uint64_t style, bool connected, const Color& colour,
                                        std::string label = {}) {
  auto made = DataGraphObject::make(std::move(points));
  made->setPointStyle(style);
  made->setConnected(connected);
  made->setColor(colour);
  if (!label.empty()) made->setLabel(label);
  return made;
}

class DataGraphPicture : public ::testing::Test {
protected:
  void SetUp() override { UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary()); }
  void TearDown() override {
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
    QApplication::processEvents();
  }

  // What the test's panes get.
  PaneEnvironment paneEnvironment = testPaneEnvironment(nullptr);
};

TEST_F(DataGraphPicture, ThreeSeriesWithTheCirclesSelectedLightAndDark) {
  const Color red = Color::sRGB(0.85, 0.1, 0.1);
  auto circles = series({{1, 2}, {3, 5}, {5, 3}}, 3, false, red);
  auto curve = series({{0, -2}, {2, 4}, {4, 1}, {6, 6}}, 0, true, Color::named(NamedColor::systemBlue), "curve B");
  auto pluses = series({{1, 6.5}, {3, 4}, {6, 6}}, 1, false, Color::named(NamedColor::systemGreen), "points C");
  auto manager = makeManager<DataGraph_DisplayManager>(
      paneEnvironment,
      std::make_shared<DataGraphObjectsContainer>(DataGraphObjectsContainer::Content{circles, curve, pluses}));
  manager->setXAxisLabel("Retention Time [min]");
  manager->setYAxisLabel("Normalization Factor");
  DataGraph_Display& pane = *manager->dataGraphDisplay();
  pane.resize(560, 360);
  pane.show();
  QApplication::processEvents();
  manager->drawGraph();
  DrawContainer& graph = *manager->graphView();

  // The labels of the series that end together do not overlap.
  const Rect curveLabel = curve->drawElements().at(std::string(DataGraph_DisplayManager::labelRole))->bounds();
  const Rect plusLabel = pluses->drawElements().at(std::string(DataGraph_DisplayManager::labelRole))->bounds();
  EXPECT_FALSE(rectsIntersect(curveLabel, plusLabel));

  const auto paneAt = [&](double x, double y, double dx = 0.0, double dy = 0.0) {
    const QPointF view = graph.dataToViewTransformation().map(QPointF(x, y));
    return graph.mapTo(&pane, QPointF(view.x() + dx, graph.height() - view.y() - dy).toPoint());
  };
  for (bool dark : {false, true}) {
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = !dark});
    QApplication::processEvents();
    manager->setSelectedGraphObject(nullptr);
    manager->generateGraph();
    const QImage plain = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
    manager->setSelectedGraphObject(circles);
    manager->generateGraph();
    const QImage image = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(image, dark ? "graph-dark" : "graph-light");
    const QColor background = pane.backgroundColor();

    for (const XYPoint& point : circles->points())
      EXPECT_LT(distance(image.pixelColor(paneAt(point.x, point.y)), NamedColors::resolve(red)), 60) << dark << " circle at " << point.x;
    const QPoint onZeroLine = paneAt(5.5, 0.0);
    EXPECT_GT(distance(image.pixelColor(onZeroLine), background), 10) << dark << " zero line";
    EXPECT_LT(distance(image.pixelColor(onZeroLine + QPoint(0, 8)), background), 10) << dark << " beside the zero line";
    // Just outside a circle of the selected series lies only its highlight.
    int highlight = 0;
    for (int dx : {4, 5})
      for (int dy : {-1, 0, 1}) {
        const QPoint beside = paneAt(3, 5, dx, dy);
        EXPECT_LT(distance(plain.pixelColor(beside), background), 10) << dark << " not selected";
        highlight = std::max(highlight, distance(image.pixelColor(beside), plain.pixelColor(beside)));
      }
    EXPECT_GT(highlight, 8) << dark << " selected";
  }
}

// A connected series is drawn as a curve through its points, with nothing beside it but, once
// selected, its highlight; probed at and beside each point, painted as the graph view paints.
TEST_F(DataGraphPicture, ACurvePassesThroughItsPointsAndItsSelectionHighlightsBesideIt) {
  const Color red = Color::sRGB(0.85, 0.1, 0.1);
  std::vector<XYPoint> points;
  for (int i = 0; i <= 20; ++i) points.push_back({static_cast<double>(i), 5.0 + std::sin(0.5 * i)});
  auto curve = series(points, 0, true, red);
  // Unconnected points without symbols draw nothing and keep the range from 0 to 10.
  auto range = series({{0, 0}, {20, 10}}, 0, false, red);
  auto manager = makeManager<DataGraph_DisplayManager>(
      paneEnvironment, std::make_shared<DataGraphObjectsContainer>(DataGraphObjectsContainer::Content{curve, range}));
  DataGraph_Display& pane = *manager->dataGraphDisplay();
  pane.resize(1010, 590);
  pane.layoutGraphPane();
  manager->drawGraph();
  DrawContainer& graph = *manager->graphView();
  const auto paint = [&](bool selected) {
    manager->setSelectedGraphObject(selected ? curve : nullptr);
    manager->generateGraph();
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(QTransform(1, 0, 0, -1, 0, image.height()));
    for (const auto& drawable : graph.drawElements()) drawable->draw(painter);
    return image;
  };
  const QImage plain = paint(false);
  const QImage highlighted = paint(true);
  const QColor white(Qt::white), redColour = NamedColors::resolve(red);
  const auto pixelOf = [&](const XYPoint& point, double up) {
    const QPointF view = graph.dataToViewTransformation().map(QPointF(point.x, point.y));
    return QPoint(static_cast<int>(std::floor(view.x())), static_cast<int>(std::floor(plain.height() - view.y() - up)));
  };
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const QPoint at = pixelOf(points[i], 0.0);
    int nearest = 1000;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) nearest = std::min(nearest, distance(plain.pixelColor(at + QPoint(dx, dy)), redColour));
    EXPECT_LT(nearest, 260) << "on the curve at point " << i;
    for (double up : {-8.0, 8.0}) EXPECT_EQ(plain.pixelColor(pixelOf(points[i], up)), white) << "beside point " << i << " by " << up;
    // Three pixels off the curve lies only its highlight.
    for (double up : {-3.0, 3.0}) {
      const QPoint beside = pixelOf(points[i], up);
      EXPECT_EQ(plain.pixelColor(beside), white) << "not selected, point " << i << " by " << up;
      EXPECT_GT(distance(highlighted.pixelColor(beside), white), 4) << "selected, point " << i << " by " << up;
    }
  }
}

// A graph drawn again and again (three noisy peaks of 1,000 points, connected, with crosses and
// labels) paints the same pixels every time: what the first paint learns or keeps (the symbols'
// stencils, the labels' shared layouts) changes nothing of the picture.
TEST_F(DataGraphPicture, AThousandPointsASeriesPaintTheSamePixelsEveryTime) {
  DataGraphObjectsContainer::Content content;
  for (int s = 0; s < 3; ++s) {
    std::vector<XYPoint> points;
    for (int i = 0; i < 1000; ++i) {
      const double x = 0.06 * i;
      points.push_back({x, s + std::exp(-std::pow((x - 30.0) / 4.0, 2)) + 0.05 * std::abs(std::sin(7.3 * i + s))});
    }
    content.push_back(series(std::move(points), 2, true, Color::named(NamedColor::systemBlue), "repainted " + std::to_string(s)));
  }
  auto manager = makeManager<DataGraph_DisplayManager>(paneEnvironment,
                                                       std::make_shared<DataGraphObjectsContainer>(std::move(content)));
  DataGraph_Display& pane = *manager->dataGraphDisplay();
  pane.resize(1010, 590);
  pane.layoutGraphPane();
  manager->drawGraph();
  DrawContainer& graph = *manager->graphView();
  const auto paint = [&] {
    manager->generateGraph();
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(QTransform(1, 0, 0, -1, 0, image.height()));
    for (const auto& drawable : graph.drawElements()) drawable->draw(painter);
    return image;
  };
  const QImage first = paint();
  // Ink at the top of the last peak (its cross and the curve through it), as a probe that the
  // picture holds the series.
  const QPointF top = graph.dataToViewTransformation().map(QPointF(30.0, 3.0 + 0.05 * std::abs(std::sin(7.3 * 500 + 2))));
  int darkest = 255;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      darkest = std::min(darkest, qGray(first.pixel(static_cast<int>(top.x()) + dx, first.height() - static_cast<int>(top.y()) + dy)));
  EXPECT_LT(darkest, 160);
  for (int again = 1; again <= 3; ++again) EXPECT_EQ(paint(), first) << "paint " << again + 1;
}

}  // namespace
}  // namespace tessivane::testing
