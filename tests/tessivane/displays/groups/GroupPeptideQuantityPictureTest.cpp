// A picture of a quantity display of the search group's peptide pane: after one click on a quantity
// cell the first row holds the sequence pane, the chromatogram pane and the fragment spectrum pane,
// left to right above the peptide pane, and the integrated range is shaded in the chromatogram
// pane. Probes find each pane's frame in its place and the band at its computed corners. Kept as
// search-group-quantity.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <cmath>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/groups/GroupQuantityWorld.h"
#include "tessivane/displays/sequence/Sequence_Display.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"

namespace tessivane::testing {
namespace {

class GroupPeptideQuantityPicture : public GroupQuantityWorld {
protected:
  void SetUp() override {
    GroupQuantityWorld::SetUp();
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
  QRect frameInWindow(const QWidget& pane) const { return QRect(pane.mapTo(window.get(), QPoint(0, 0)), pane.size()); }
  static bool shaded(const QImage& image, QPoint inside, QPoint outside) {
    return std::abs(image.pixelColor(inside).lightness() - image.pixelColor(outside).lightness()) >= 6;
  }
};

TEST_F(GroupPeptideQuantityPicture, OneClickShowsSequenceChromatogramAndFragmentSpectrumInTheFirstRow) {
  showJoin();
  joinPane->setClickedCell(rowOf(*joinPane, joined), plainColumn());
  joinPane->displayQuantityOfClickedCell(true, nullptr);  // type 2: an integrated range
  auto* chromatogram = dynamic_cast<ChromSpectrum_Display*>(linkedPane(*joinPane, LinkKind::IonChromatogram));
  auto* fragmentPane = dynamic_cast<FragSpectrum_Display*>(linkedPane(*joinPane, LinkKind::PrecursorLink));
  ASSERT_NE(chromatogram, nullptr);
  ASSERT_NE(fragmentPane, nullptr);
  QApplication::processEvents();
  DrawContainer& layer = *chromatogram->spectrumDisplayManager().infoDisplayManager().view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer.isVisible(); }, guiWaitLimitMs));
  chromatogram->spectrumDisplayManager().drawSpectrum();
  QApplication::processEvents();
  const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(image, "search-group-quantity");

  // The frames: three panes side by side in the first row, the peptide pane below them.
  Sequence_Display* sequence = nullptr;
  for (const std::shared_ptr<DisplayPane_DisplayManager>& manager : grid->visibleViewControllersArray())
    if (auto* found = dynamic_cast<Sequence_Display*>(manager->viewIfLoaded())) sequence = found;
  ASSERT_NE(sequence, nullptr);
  const QRect sequenceFrame = frameInWindow(*sequence);
  const QRect chromatogramFrame = frameInWindow(*chromatogram);
  const QRect fragmentFrame = frameInWindow(*fragmentPane);
  const QRect tableFrame = frameInWindow(*joinPane->viewIfLoaded());
  EXPECT_EQ(sequenceFrame.top(), chromatogramFrame.top());
  EXPECT_EQ(chromatogramFrame.top(), fragmentFrame.top());
  EXPECT_LE(sequenceFrame.right(), chromatogramFrame.left());
  EXPECT_LE(chromatogramFrame.right(), fragmentFrame.left());
  EXPECT_GE(tableFrame.top(), chromatogramFrame.bottom());
  for (const QRect& frame : {sequenceFrame, chromatogramFrame, fragmentFrame, tableFrame}) {
    EXPECT_GT(frame.width(), 50);
    EXPECT_GT(frame.height(), 50);
    EXPECT_TRUE(window->rect().contains(frame.center()));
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
  EXPECT_FALSE(shaded(image, windowPixel(*chromatogram, shown.x + 3.0 * step, high), outside));
  // The band's edge is green: its stroke leans to green against its neighbours.
  const QColor edge = image.pixelColor(windowPixel(*chromatogram, range.left(), high));
  EXPECT_GE(edge.green(), edge.red());
}

}  // namespace
}  // namespace tessivane::testing
