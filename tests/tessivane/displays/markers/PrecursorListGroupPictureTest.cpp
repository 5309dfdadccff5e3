// A picture of the precursor list group pane beside the chromatogram pane it opened: three lists,
// the candidate at m/z 401 selected with two of the four fragments correlated. Probes at the disc
// cells find two green and two red discs; probes at the maxima of the two fragment chromatograms
// laid over the ion chromatogram find them at 0.9 and 0.7 of its height. Kept as
// precursor-list-group.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSplitter>

#include <cmath>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/markers/PrecursorListGroupWorld.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane::testing {
namespace {

class PrecursorListGroupPicture : public PrecursorListGroupWorld {
protected:
  void SetUp() override {
    PrecursorListGroupWorld::SetUp();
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
  // The hue of the most saturated pixel across the middle of the fragment row's detection cell;
  // none when no pixel there is coloured.
  std::optional<int> discHue(const QImage& image, std::size_t row) const {
    RestorableTableView& table = *pane->fragmentsTableView();
    ArrayControllerModel& model = *pane->fragmentsModel();
    const QRect cell = table.visualRect(model.index(static_cast<int>(row), model.columnIndex(Manager::detectionColumn)));
    const QPoint left = table.viewport()->mapTo(window.get(), QPoint(cell.left(), cell.center().y()));
    std::optional<int> hue;
    int saturation = 80;
    // The disc stands at the cell's left; the pane control may cover the cell's right end.
    for (int x = 0; x < std::min(cell.width(), 40); ++x) {
      const QColor pixel = image.pixelColor(left + QPoint(x, 0));
      if (pixel.hsvSaturation() > saturation) saturation = pixel.hsvSaturation(), hue = pixel.hsvHue();
    }
    return hue;
  }
  static bool isGreen(std::optional<int> hue) { return hue && *hue > 80 && *hue < 160; }
  static bool isRed(std::optional<int> hue) { return hue && (*hue < 20 || *hue > 340); }
  using Manager = PrecursorListGroup_DisplayManager;
};

TEST_F(PrecursorListGroupPicture, TheSelectedCandidatesDiscsAndItsTwoFragmentsOverItsIonChromatogram) {
  openPane(group);
  selectList(apexTime);
  manager->overlayAllChromatograms(candidateRow(401.0), LogicalModifiers{});
  ChromSpectrum_Display* chromatogram = ionChromatogramPane();
  ASSERT_NE(chromatogram, nullptr);
  ASSERT_EQ(manager->precursorListsController().count(), 3U);
  runMainQueue();
  const QImage image = picture();
  saveScreenshot(image, "precursor-list-group");

  // Fragments by m/z: 100.5 and 101.5 are correlated with the candidate, 101.0 and 102.0 are not.
  EXPECT_TRUE(isGreen(discHue(image, fragmentRow(100.5))));
  EXPECT_TRUE(isRed(discHue(image, fragmentRow(101.0))));
  EXPECT_TRUE(isGreen(discHue(image, fragmentRow(101.5))));
  EXPECT_TRUE(isRed(discHue(image, fragmentRow(102.0))));

  // Each overlay's highest point lies at its factor of the ion chromatogram's span, drawn there.
  const auto& overlays = chromatogram->spectrumDisplayManager().overlays();
  ASSERT_EQ(overlays.size(), 2U);
  const Rect shown = chromatogram->spectrumDisplayManager().displayedDataBounds();
  const auto [highest, lowest] = chromatogram->spectrumDisplayManager().maxDrawnPointsBetweenXAndX(shown.x, shown.maxX());
  const QColor background = image.pixelColor(windowPixel(*chromatogram, shown.x + 0.02 * shown.width, shown.y + 0.97 * shown.height));
  for (std::size_t index = 0; index < overlays.size(); ++index) {
    const double factor = overlays[index]->dynamicScaleValue();
    const auto [top, bottom] = overlays[index]->maxDrawnPointsBetweenXAndX(shown.x, shown.maxX());
    EXPECT_NEAR(top.y, lowest.y + factor * (highest.y - lowest.y), 0.02 * (highest.y - lowest.y)) << "overlay " << index;
    const QPoint peak = windowPixel(*chromatogram, top.x, top.y);
    bool inked = false;
    for (int dy = -2; dy <= 2 && !inked; ++dy) inked = image.pixelColor(peak + QPoint(0, dy)) != background;
    EXPECT_TRUE(inked) << "the curve of overlay " << index << " at its maximum";
    EXPECT_EQ(image.pixelColor(peak + QPoint(0, -12)), background) << "above the maximum of overlay " << index;
  }
}

}  // namespace
}  // namespace tessivane::testing
