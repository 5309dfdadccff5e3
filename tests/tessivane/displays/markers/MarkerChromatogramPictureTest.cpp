// A picture of a molecular marker pane beside the chromatogram pane of its marker's correlation: the
// marker's ion chromatogram with its three fragments' chromatograms laid over it, zoomed to 9.25 to
// 10.75 minutes around the time the marker was found at. Probes at the maxima of the three overlays
// find them drawn at 0.9, 0.7 and 0.5 of the marker trace's height. Kept as
// marker-correlation.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include <cmath>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/markers/MarkerChromatogramWorld.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane::testing {
namespace {

class MarkerChromatogramPicture : public MarkerChromatogramWorld {
protected:
  void SetUp() override {
    MarkerChromatogramWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  QImage picture() const {
    QApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The window pixel of a data point of the chromatogram pane's info layer.
  QPoint windowPixel(ChromSpectrum_Display& chromatogram, double time, double intensity) const {
    DrawContainer& layer = *chromatogram.spectrumDisplayManager().infoDisplayManager().view();
    const QPointF view = layer.dataToViewTransformation().map(QPointF(time, intensity));
    const QPoint inLayer(static_cast<int>(std::lround(view.x())), layer.height() - static_cast<int>(std::lround(view.y())));
    return layer.mapTo(window.get(), inLayer);
  }
};

TEST_F(MarkerChromatogramPicture, AMarkersThreeFragmentsOverItsIonChromatogramZoomedToItsTime) {
  openPane();
  selectMarker(m1);
  manager->chromatograms().displayMarkerFragmentCorrelationFor(m1, run, true);
  ChromSpectrum_Display* chromatogram = linkedPane(LinkKind::IonChromatogram);
  ASSERT_NE(chromatogram, nullptr);
  runMainQueue();
  const QImage image = picture();
  saveScreenshot(image, "marker-correlation");

  const Rect shown = chromatogram->spectrumDisplayManager().displayedDataBounds();
  EXPECT_NEAR(shown.x, 9.25, 1e-6);
  EXPECT_NEAR(shown.maxX(), 10.75, 1e-6);
  const auto& overlays = chromatogram->spectrumDisplayManager().overlays();
  ASSERT_EQ(overlays.size(), 3U);
  const auto [highest, lowest] = chromatogram->spectrumDisplayManager().maxDrawnPointsBetweenXAndX(shown.x, shown.maxX());
  const QColor background = image.pixelColor(windowPixel(*chromatogram, shown.x + 0.02 * shown.width, shown.y + 0.97 * shown.height));
  const double expected[] = {0.9, 0.7, 0.5};
  for (std::size_t index = 0; index < overlays.size(); ++index) {
    EXPECT_NEAR(overlays[index]->dynamicScaleValue(), expected[index], 1e-9);
    const auto [top, bottom] = overlays[index]->maxDrawnPointsBetweenXAndX(shown.x, shown.maxX());
    EXPECT_NEAR(top.y, lowest.y + expected[index] * (highest.y - lowest.y), 0.02 * (highest.y - lowest.y)) << "overlay " << index;
    EXPECT_NEAR(top.x, apexTime, 0.06) << "overlay " << index << " peaks at the marker's time";
    const QPoint peak = windowPixel(*chromatogram, top.x, top.y);
    bool inked = false;
    for (int dy = -2; dy <= 2 && !inked; ++dy) inked = image.pixelColor(peak + QPoint(0, dy)) != background;
    EXPECT_TRUE(inked) << "the curve of overlay " << index << " at its maximum";
    EXPECT_EQ(image.pixelColor(peak + QPoint(0, -12)), background) << "above the maximum of overlay " << index;
  }
}

}  // namespace
}  // namespace tessivane::testing
