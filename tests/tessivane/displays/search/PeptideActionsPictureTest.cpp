// Pictures of the peptide pane's actions: the popover that picks a chromatogram of the result's
// group, open just below the clicked row (its frame found below the row's rectangle, its pixels
// drawn there), and the summed isotope pattern of a peptide in a spectrum pane below the table (the
// curve found over the peptide's m/z, nothing high beside the pattern). Kept as
// peptide-chromatogram-chooser.png and peptide-isotope-pattern.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <cmath>

#include "stored/ChromatogramGroup.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/search/PeptideQuantityWorld.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane::testing {
namespace {

// Adds image capture and pixel comparison to the shared peptide world, whose window, pane,
// manager, run and peptide the tests use directly.
class PeptideActionsPicture : public PeptideQuantityWorld {
protected:
  void SetUp() override {
    PeptideQuantityWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    // The folder set at build time is only a default: a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  // Pending events run first so that layout and repaints are finished when the window is grabbed.
  // The fixed format lets pixels of different images be compared.
  QImage picture() const {
    QApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Compares lightness only, on Qt's scale of 0 to 255. A difference below 24 counts as equal, and
  // so do two hues of the same lightness.
  static bool differs(const QColor& a, const QColor& b) { return std::abs(a.lightness() - b.lightness()) >= 24; }
};

TEST_F(PeptideActionsPicture, TheChromatogramChooserOpensBelowTheClickedRow) {
  auto* group = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
  auto* other = context().insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
  other->setChromatogramName("Run 2");
  ASSERT_TRUE(group->mutableChromatograms().insert(run).has_value());
  ASSERT_TRUE(group->mutableChromatograms().insert(other).has_value());
  result->setChromatogramGroup(group);
  const int row = static_cast<int>(rowOf(peptide));
  // The clicked row must be set before the action, because the popover is placed by that row.
  manager->setClickedRow(static_cast<std::size_t>(row));
  manager->displayPeptideChromatogram();
  QWidget* popover = manager->chromatogramSelectorView();
  ASSERT_NE(popover, nullptr);
  QApplication::processEvents();

  RestorableTableView* table = pane->peptideIDTable();
  // Row positions are relative to the table's viewport, so they are mapped into the window, the
  // coordinate system of the grabbed picture.
  const QRect rowRect(table->viewport()->mapTo(window.get(), QPoint(0, table->rowViewportPosition(row))),
                      QSize(table->viewport()->width(), table->rowHeight(row)));
  // The popover is a window of its own and its geometry is in screen coordinates; it has to be
  // mapped back before it can be compared with the row.
  const QRect frame(window->mapFromGlobal(popover->geometry().topLeft()), popover->size());
  EXPECT_GE(frame.top(), rowRect.bottom()) << "the popover lies below the row";
  EXPECT_LE(frame.top(), rowRect.bottom() + 4) << "right below it";
  EXPECT_TRUE(rowRect.left() <= frame.left() && frame.left() < rowRect.right());

  // Grabbing the window leaves out the separate popover window, so the popover is grabbed too and
  // painted over a copy at its frame. The plain picture is kept for the comparison of the row.
  const QImage plain = picture();
  QImage shown = plain;
  {
    // The inner block ends the painter before the image is saved and its pixels are read.
    QPainter painter(&shown);
    painter.drawImage(frame.topLeft(), popover->grab().toImage());
  }
  saveScreenshot(shown, "peptide-chromatogram-chooser");
  const QImage popoverPixels = popover->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint inside = frame.center();
  EXPECT_EQ(shown.pixelColor(inside), popoverPixels.pixelColor(inside - frame.topLeft()));
  EXPECT_EQ(shown.pixelColor(rowRect.center()), plain.pixelColor(rowRect.center())) << "the row stays visible";
}

TEST_F(PeptideActionsPicture, TheIsotopePatternIsDrawnInASpectrumPaneBelowTheTable) {
  ASSERT_TRUE(manager->displayIsotopicDistribution(*peptide, nullptr, *run).has_value());
  auto* spectrum = dynamic_cast<Spectrum_Display*>(linkedPane(LinkKind::IonSpectrum));
  ASSERT_NE(spectrum, nullptr);
  QApplication::processEvents();
  // A fixed m/z range makes the sampled positions independent of the range the pane would choose
  // itself.
  spectrum->spectrumDisplayManager().drawSpectrumFromXToX(400.0, 402.7);
  const QImage image = picture();
  saveScreenshot(image, "peptide-isotope-pattern");
  // The spectrum's upper edge may touch the table pane's lower edge but not lie above it; the 1
  // turns the strict comparison into "at or below" for whole pixels.
  EXPECT_GT(spectrum->mapTo(window.get(), QPoint(0, 0)).y(), pane->mapTo(window.get(), QPoint(0, pane->height())).y() - 1);

  DrawContainer& layer = *spectrum->spectrumDisplayManager().infoDisplayManager().view();
  const Rect shown = spectrum->spectrumDisplayManager().displayedDataBounds();
  // Turns an m/z and a fraction of the shown height into a window pixel. The transformation counts
  // y from the bottom and Qt widgets from the top, hence the subtraction from the layer's height.
  const auto pixel = [&](double mz, double fraction) {
    const QPointF view = layer.dataToViewTransformation().map(QPointF(mz, shown.y + fraction * shown.height));
    return layer.mapTo(window.get(), QPoint(static_cast<int>(std::lround(view.x())), layer.height() - static_cast<int>(std::lround(view.y()))));
  };
  // Sampled near the left edge and high up, away from the pattern, so that it shows the bare
  // background the curve is compared with.
  const QColor background = image.pixelColor(pixel(shown.x + 0.02 * shown.width, 0.9));
  // Scans one pixel column upwards in steps of half a percent of the shown height and stops at the
  // first pixel that stands out. Starting at 0.2 leaves out the baseline, which would be found in
  // every column.
  const auto curveInColumn = [&](double mz, double from) {
    for (double fraction = from; fraction <= 0.98; fraction += 0.005)
      if (differs(image.pixelColor(pixel(mz, fraction)), background)) return true;
    return false;
  };
  EXPECT_TRUE(curveInColumn(peptideMz, 0.2)) << "the first isotope's peak rises over the peptide's m/z";
  EXPECT_FALSE(curveInColumn(shown.x + 0.02 * shown.width, 0.2)) << "nothing high beside the pattern";
}

}  // namespace
}  // namespace tessivane::testing
