// Pictures of spectrum curves: a synthetic profile spectrum of 10,500 points drawn at 800 x 300 and
// 1920 x 540 device pixels, a centroided spectrum drawn as sticks, a flat spectrum and a spectrum
// under a magnifier. Each picture is kept as build/<tree>/screenshots/spectrum-curve-*.png and
// probed at the view points of known apexes, on the baseline and between peaks.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"

namespace tessivane::testing {
namespace {

// Whether some pixel within radius of (x, y) is drawn (clearly darker than the white background).
bool drawnNear(const QImage& image, QPointF point, int radius = 2) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int x = static_cast<int>(std::lround(point.x())) + dx;
      const int y = static_cast<int>(std::lround(point.y())) + dy;
      if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) continue;
      const QColor pixel = image.pixelColor(x, y);
      if (std::min({pixel.red(), pixel.green(), pixel.blue()}) < 200) return true;
    }
  return false;
}

class SpectrumCurvePicture : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }

  // The pane's graph view at width x height, drawn by draw, rendered on white and saved.
  QImage picture(Spectrum_DisplayManager& pane, int width, int height, const std::function<void()>& draw, std::string_view name) {
    host_ = std::make_unique<QWidget>();
    host_->resize(width, height);
    DrawContainer* graph = pane.graphView();
    graph->setParent(host_.get());
    graph->setGeometry(0, 0, width, height);
    host_->show();
    pane.setDeviceWidth(width);
    draw();
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    graph->render(&image);
    saveScreenshot(image, name);
    return image;
  }

  // The widget point of a data point in the pane's graph view.
  static QPointF widgetPointOf(Spectrum_DisplayManager& pane, double x, double y) {
    const QPointF view = pane.graphView()->dataToViewTransformation().map(QPointF(x, y));
    return QPointF(view.x(), pane.graphView()->height() - view.y());
  }

  std::unique_ptr<QWidget> host_;
};

const std::vector<double> profileApexes{500.0, 700.0, 1000.0, 1300.0};

TEST_F(SpectrumCurvePicture, AProfileOf10500PointsAtTwoSizes) {
  // On a baseline of 10, since the data file keeps no point of intensity 0.
  std::vector<XYPoint> points = gaussianProfile(400.0, 1449.9, 0.1, profileApexes, 1.5);
  for (XYPoint& point : points) point.y += 10.0;
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", points);
  ASSERT_EQ(spectrum.dataArray().size(), 10500u);
  struct Size {
    int width, height;
    const char* name;
  };
  for (const Size& size : {Size{800, 300, "spectrum-curve-profile-800x300"}, Size{1920, 540, "spectrum-curve-profile-1920x540"}}) {
    SCOPED_TRACE(size.name);
    auto pane = paneFor(spectrum);
    const QImage image = picture(*pane, size.width, size.height, [&] { pane->drawSpectrum(); }, size.name);
    EXPECT_LE(pane->pointsOfDrawnSpectrum().size(), static_cast<std::size_t>(2 * size.width + 4));
    for (double apex : profileApexes) EXPECT_TRUE(drawnNear(image, widgetPointOf(*pane, apex, 1010.0))) << apex;
    // Between the peaks the curve lies on the baseline, the bottom edge; the middle is empty.
    EXPECT_TRUE(drawnNear(image, widgetPointOf(*pane, 600.0, 10.0)));
    EXPECT_FALSE(drawnNear(image, widgetPointOf(*pane, 600.0, 500.0)));
  }
}

TEST_F(SpectrumCurvePicture, CentroidsAsSticksAFlatSpectrumAndAMagnifier) {
  ASSERT_TRUE(UserDefaults::standard().setObject("modelSpectrum", false));
  SpectrumSingle& centroids = storedSpectrum("Spectrum", {{450.0, 300.0}, {600.0, 1000.0}, {900.0, 600.0}, {1200.0, 800.0}});
  centroids.setCentroided(true);
  auto sticks = paneFor(centroids);
  const QImage stickImage = picture(*sticks, 800, 300, [&] { sticks->drawSpectrumFromXToXFromYToYConsideringLabels(400.0, 1300.0, 0.0, 1000.0, false); },
                                    "spectrum-curve-sticks");
  ASSERT_TRUE(UserDefaults::standard().removeObjectForKey("modelSpectrum"));
  EXPECT_TRUE(drawnNear(stickImage, widgetPointOf(*sticks, 600.0, 500.0)));   // inside the stick
  EXPECT_TRUE(drawnNear(stickImage, widgetPointOf(*sticks, 450.0, 150.0)));
  EXPECT_FALSE(drawnNear(stickImage, widgetPointOf(*sticks, 750.0, 500.0)));  // between sticks
  EXPECT_FALSE(drawnNear(stickImage, widgetPointOf(*sticks, 450.0, 400.0)));  // above a low stick

  SpectrumSingle& flatSpectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 500.0, 0.5, {}, 1.0, 0.0));
  auto flat = paneFor(flatSpectrum);
  const QImage flatImage = picture(*flat, 800, 300, [&] { flat->drawSpectrumFromXToX(400.0, 500.0); }, "spectrum-curve-flat");
  EXPECT_GT(flat->displayedDataBounds().height, 0.0);  // the two extra points keep it open
  for (double x : {410.0, 450.0, 490.0}) EXPECT_TRUE(drawnNear(flatImage, widgetPointOf(*flat, x, 0.0))) << x;
  EXPECT_TRUE(drawnNear(flatImage, QPointF(400.0, 150.0)));  // the line runs through the middle

  SpectrumSingle& magnified = storedSpectrum("Spectrum", gaussianProfile(400.0, 900.0, 0.1, {500.0, 700.0}, 1.5, 100.0));
  auto lens = paneFor(magnified);
  lens->setMagnifiers({Rect{650.0, 0.0, 100.0, 5.0}});
  const QImage lensImage = picture(*lens, 800, 300, [&] { lens->drawSpectrumFromXToX(400.0, 900.0); }, "spectrum-curve-magnifier");
  EXPECT_NEAR(lens->displayedDataBounds().maxY(), 500.0, 5.0);  // the magnified apex sets the range
  EXPECT_TRUE(drawnNear(lensImage, widgetPointOf(*lens, 700.0, 500.0)));
  EXPECT_TRUE(drawnNear(lensImage, widgetPointOf(*lens, 500.0, 100.0)));
  EXPECT_FALSE(drawnNear(lensImage, widgetPointOf(*lens, 500.0, 300.0)));
}

}  // namespace
}  // namespace tessivane::testing
