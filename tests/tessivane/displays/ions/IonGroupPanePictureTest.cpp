// A picture of the ion group pane: three ions over two runs with their charge column; after a click
// with Option on a quantity cell the chromatogram pane stands beside the ion group pane with the
// integrated range shaded green, and the cell shows the quantity stored. Probes find the cell's blue
// text, the band at its computed corners and the panes in their places. Kept as ion-group-pane.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <cmath>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/ions/IonGroupWorld.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"

namespace tessivane::testing {
namespace {

class IonGroupPanePicture : public IonGroupWorld {
protected:
  void SetUp() override {
    IonGroupWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  QPoint windowPixel(ChromSpectrum_Display& chromatogram, double time, double intensity) const {
    DrawContainer& layer = *chromatogram.spectrumDisplayManager().infoDisplayManager().view();
    const QPointF view = layer.dataToViewTransformation().map(QPointF(time, intensity));
    const QPoint inLayer(static_cast<int>(std::lround(view.x())), layer.height() - static_cast<int>(std::lround(view.y())));
    return layer.mapTo(window.get(), inLayer);
  }
  QRect frameInWindow(const QWidget& widget) const { return QRect(widget.mapTo(window.get(), QPoint(0, 0)), widget.size()); }
  static bool shaded(const QImage& image, QPoint inside, QPoint outside) {
    return std::abs(image.pixelColor(inside).lightness() - image.pixelColor(outside).lightness()) >= 6;
  }
  // Whether some pixel of rect is clearly blue (the quantity's text).
  static bool holdsBlueText(const QImage& image, const QRect& rect) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x) {
        const QColor colour = image.pixelColor(x, y);
        if (colour.blue() > colour.red() + 60 && colour.blue() > colour.green() + 20) return true;
      }
    return false;
  }
};

TEST_F(IonGroupPanePicture, AnOptionClickOnAQuantityStoresItAndShadesItsRangeBesideThePane) {
  showGroup();
  const std::size_t row = rowOf(*first);
  const std::string column = uriOfObject(*run);
  const QString before = cellText(row, column);
  pane->quantities().setClickedCell(row, column);
  pane->quantities().displayQuantitativePrecursorChromatogram(true, true);  // a click with Option held
  auto* chromatogram = dynamic_cast<ChromSpectrum_Display*>(linkedPane(*pane, LinkKind::IonChromatogram));
  ASSERT_NE(chromatogram, nullptr);
  QApplication::processEvents();
  DrawContainer& layer = *chromatogram->spectrumDisplayManager().infoDisplayManager().view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer.isVisible(); }, guiWaitLimitMs));
  chromatogram->spectrumDisplayManager().drawSpectrum();
  QApplication::processEvents();
  const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(image, "ion-group-pane");

  // The table: three rows, the charge column third, the cell showing the quantity stored.
  EXPECT_EQ(pane->numberOfRowsInTableView(), 3u);
  EXPECT_EQ(pane->columnIdentifiersInOrder()[2], "chargeState");
  const QString after = cellText(row, column);
  EXPECT_NE(after, before);
  RestorableTableView& table = *display().ionTable();
  const QRect cell = table.visualRect(display().tableModel()->index(static_cast<int>(row), columnOf(column)));
  ASSERT_TRUE(cell.isValid());
  const QRect cellInWindow(table.viewport()->mapTo(window.get(), cell.topLeft()), cell.size());
  EXPECT_TRUE(holdsBlueText(image, cellInWindow.intersected(window->rect())));

  // The panes: the chromatogram pane in the first row, beside the ion group pane or above it.
  const QRect chromatogramFrame = frameInWindow(*chromatogram);
  const QRect tableFrame = frameInWindow(display());
  EXPECT_FALSE(chromatogramFrame.intersects(tableFrame));
  for (const QRect& frame : {chromatogramFrame, tableFrame}) {
    EXPECT_GT(frame.width(), 50);
    EXPECT_GT(frame.height(), 50);
  }

  // The band over the integrated range, probed at its corners against the plain background.
  const auto found = layer.managedDrawElements().find("integrationFeedback");
  ASSERT_NE(found, layer.managedDrawElements().end());
  const auto* element = std::get_if<std::shared_ptr<Drawable>>(&found->second);
  ASSERT_TRUE(element != nullptr && *element != nullptr);
  const auto* drawn = dynamic_cast<const DrawElement*>(element->get());
  ASSERT_NE(drawn, nullptr);
  const QRectF range = std::get<BezierPath>(drawn->graphic()).path.boundingRect();
  EXPECT_LT(range.left(), apexTime);
  EXPECT_GT(range.right(), apexTime);
  const Rect shown = chromatogram->spectrumDisplayManager().displayedDataBounds();
  const double high = shown.y + 0.95 * shown.height;
  const double step = shown.width / 100.0;
  ASSERT_LT(shown.x + 4.0 * step, range.left());
  const QPoint outside = windowPixel(*chromatogram, shown.x + 2.0 * step, high);
  for (double corner : {range.left() + step, range.right() - step})
    EXPECT_TRUE(shaded(image, windowPixel(*chromatogram, corner, high), outside)) << corner;
  const QColor edge = image.pixelColor(windowPixel(*chromatogram, range.left(), high));
  EXPECT_GE(edge.green(), edge.red());
}

}  // namespace
}  // namespace tessivane::testing
