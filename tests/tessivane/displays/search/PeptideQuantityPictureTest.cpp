// A picture of a quantity display: the peptide pane with the fragment spectrum above it and the
// quantitative ion chromatogram beside that, the integrated range shaded. Probes at the band's
// computed corners find it, a probe left of it finds the plain background; a range chosen anew
// moves the band. The band shows once the new pane has rested from its first sizing. Kept as
// peptide-quantity-band.png and peptide-quantity-band-moved.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <cmath>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/search/PeptideQuantityWorld.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"

namespace tessivane::testing {
namespace {

class PeptideQuantityPicture : public PeptideQuantityWorld {
protected:
  void SetUp() override {
    PeptideQuantityWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  // The window pixel of a data point of the chromatogram pane's info layer.
  QPoint windowPixel(ChromSpectrum_Display& chromatogram, double time, double intensity) const {
    DrawContainer& layer = *chromatogram.spectrumDisplayManager().infoDisplayManager().view();
    const QPointF view = layer.dataToViewTransformation().map(QPointF(time, intensity));
    const QPoint inLayer(static_cast<int>(std::lround(view.x())), layer.height() - static_cast<int>(std::lround(view.y())));
    return layer.mapTo(window.get(), inLayer);
  }
  QImage picture() const {
    QApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Whether the band's fill darkens the pixel against the background beside the band.
  static bool shaded(const QImage& image, QPoint inside, QPoint outside) {
    const QColor band = image.pixelColor(inside);
    const QColor plain = image.pixelColor(outside);
    return std::abs(band.lightness() - plain.lightness()) >= 6;
  }
};

TEST_F(PeptideQuantityPicture, TheIntegratedRangeIsShadedBesideThePeptidePaneAndMovesWithANewRange) {
  clickQuantity(peptide, true);
  auto* chromatogram = dynamic_cast<ChromSpectrum_Display*>(linkedPane(LinkKind::IonChromatogram));
  ASSERT_NE(chromatogram, nullptr);
  // The new pane takes its place in the grid; sizing hides its info layer, which holds the band,
  // until the sizing rests.
  QApplication::processEvents();
  DrawContainer& layer = *chromatogram->spectrumDisplayManager().infoDisplayManager().view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer.isVisible(); }, guiWaitLimitMs));
  chromatogram->spectrumDisplayManager().drawSpectrum();
  const Rect shown = chromatogram->spectrumDisplayManager().displayedDataBounds();
  const double high = shown.y + 0.95 * shown.height;  // above the curve, inside the band's height

  struct Band {
    double from;
    double to;
  };
  const auto probe = [&](const Band& band, const char* name) {
    const QImage image = picture();
    saveScreenshot(image, name);
    const double step = shown.width / 100.0;
    const QPoint outside = windowPixel(*chromatogram, shown.x + 2.0 * step, high);
    ASSERT_LT(shown.x + 4.0 * step, band.from) << "the probe outside lies left of the band";
    for (double corner : {band.from + step, band.to - step})
      EXPECT_TRUE(shaded(image, windowPixel(*chromatogram, corner, high), outside)) << name << " at " << corner;
    EXPECT_FALSE(shaded(image, windowPixel(*chromatogram, shown.x + 3.0 * step, high), outside)) << name;
  };

  // The band the click drew: the quantity's range, read from the shaded element.
  const auto found = layer.managedDrawElements().find("integrationFeedback");
  ASSERT_NE(found, layer.managedDrawElements().end());
  const auto* element = std::get_if<std::shared_ptr<Drawable>>(&found->second);
  ASSERT_TRUE(element != nullptr && *element != nullptr);
  const auto* drawn = dynamic_cast<const DrawElement*>(element->get());
  ASSERT_NE(drawn, nullptr);
  const QRectF range = std::get<BezierPath>(drawn->graphic()).path.boundingRect();
  EXPECT_LT(range.left(), apexTime);
  EXPECT_GT(range.right(), apexTime);
  probe(Band{range.left(), range.right()}, "peptide-quantity-band");

  ASSERT_TRUE(chromatogram->quantityTransmitter());
  chromatogram->quantityTransmitter()(2500.0F, 0.9, 1.3);
  probe(Band{0.9, 1.3}, "peptide-quantity-band-moved");
  const QImage moved = picture();
  const QPoint formerBand = windowPixel(*chromatogram, apexTime, high);
  const QPoint outside = windowPixel(*chromatogram, shown.x + shown.width / 50.0, high);
  EXPECT_FALSE(shaded(moved, formerBand, outside)) << "the former band is gone";
}

}  // namespace
}  // namespace tessivane::testing
