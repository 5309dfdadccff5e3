// A picture of the precursor table pane: six fragment spectra, two identified, narrowed to three by
// the intensity strip (equal or larger than a threshold between the third and fourth intensity),
// the first listed row selected and its spectrum shown in the linked fragment spectrum pane above.
// Probes find the strip's 22-point band over the table and blue text in the identified row's
// precursor cell. Kept as precursor-table.png.
//
// And the pane's items on the touch strip below the grid: the pane group's "Identified" button,
// pressed, narrows the table to the identified spectra and then reads "All"
// (precursor-strip-identified.png before, precursor-strip-all.png after). Probes find the title's
// ink as wide as the title's text, and the third row's ink gone once the table holds two rows.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <algorithm>

#include "platform/settings/UserDefaults.h"
#include "stored/SpectrumView.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/TouchStripProbes.h"
#include "tessivane/displays/markers/PrecursorTableWorld.h"
#include "tessivane/displays/markers/Precursor_DisplayFilter.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/TouchStrip.h"

namespace tessivane::testing {
namespace {

class PrecursorTablePicture : public PrecursorTableWorld {
protected:
  void SetUp() override {
    PrecursorTableWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS"))
      qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  QImage picture() const {
    QApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  static QImage screen() {
    QApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Row of the precursor table on the screen, across the viewport.
  QRect rowOnScreen(int row) const {
    const RestorableTableView& table = *pane->precursorTable();
    const QRect cell = table.visualRect(table.model()->index(row, 0));
    return QRect(table.viewport()->mapToGlobal(QPoint(0, cell.top())), QSize(table.viewport()->width(), cell.height()));
  }
};

TEST_F(PrecursorTablePicture, TheStripsIdentifiedButtonKeepsTheIdentifiedSpectraAndThenReadsAll) {
  openPane();
  auto* strip = new TouchStrip(UserDefaults::standard());
  window->setBottomBar(strip);
  window->activateWindow();
  pane->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  strip->rebuild();
  ASSERT_EQ(manager->precursorTableController().count(), 6u);
  const QRect thirdRow = rowOnScreen(2);
  const QRgb base = pane->precursorTable()->viewport()->palette().color(QPalette::Base).rgb();

  QWidget* group = openPaneGroup(*strip);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(buttonsLeftToRight(*group), (std::vector<std::string>{"hideView", "focusView", "unfocusView", "zoomIn",
                                                                   "zoomOut", "filterPrecursors"}));
  auto* filter = qobject_cast<QToolButton*>(strip->itemWidget(TouchBarIdentifiers::filterPrecursors));
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->text(), QStringLiteral("Identified"));
  const QImage before = screen();
  saveScreenshot(before, "precursor-strip-identified");
  expectTitleDrawn(before, *filter);
  EXPECT_FALSE(inkBox(before, thirdRow, base).isEmpty()) << "six rows: the third is drawn";

  QTest::mouseClick(filter, Qt::LeftButton);
  waitForFilter();
  EXPECT_EQ(listed(), (std::vector<FragmentSpectrum*>{spectra[1], spectra[3]}));
  EXPECT_FALSE(group->isVisible()) << "a press closes the group";

  group = openPaneGroup(*strip);
  ASSERT_NE(group, nullptr);
  filter = qobject_cast<QToolButton*>(strip->itemWidget(TouchBarIdentifiers::filterPrecursors));
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->text(), QStringLiteral("All")) << "the strip made its bar anew after the filter changed";
  const QImage after = screen();
  saveScreenshot(after, "precursor-strip-all");
  expectTitleDrawn(after, *filter);
  EXPECT_TRUE(inkBox(after, thirdRow, base).isEmpty()) << "two rows: nothing where the third was";

  // "All" lists every spectrum again.
  QTest::mouseClick(filter, Qt::LeftButton);
  waitForFilter();
  EXPECT_EQ(manager->precursorTableController().count(), 6u);
}

TEST_F(PrecursorTablePicture, SixSpectraNarrowedToThreeByTheIntensityStripWithTheSelectedRowsSpectrumLinked) {
  openPane();
  std::vector<double> sums;
  for (FragmentSpectrum* spectrum : spectra) sums.push_back(intensityBeyondPrecursor(*spectrum));
  std::sort(sums.begin(), sums.end());
  const double threshold = std::round(0.5 * (sums[2] + sums[3]));

  pane->createFilterView();
  Precursor_DisplayFilter* strip = pane->filterView();
  ASSERT_NE(strip, nullptr);
  strip->thresholdQualityButton()->setCurrentIndex(1);
  strip->intensityThresholdField()->setText(QString::number(threshold, 'f', 0));
  emit strip->intensityThresholdField()->returnPressed();
  waitForFilter();
  ASSERT_EQ(manager->precursorTableController().count(), 3u);

  // The first listed row, selected and shown as a click on it does (the focus path is tested apart).
  manager->selectSpectrum(manager->spectrumAtRow(0));
  QApplication::processEvents();
  auto* spectrumPane = dynamic_cast<FragSpectrum_Display*>(linkedPane(LinkKind::PrecursorLink));
  ASSERT_NE(spectrumPane, nullptr);
  EXPECT_EQ(dynamic_cast<Spectrum_DisplayManager*>(spectrumPane->displayManager())->spectrumView()->spectrum(),
            manager->spectrumAtRow(0));
  runMainQueue();
  const QImage image = picture();
  saveScreenshot(image, "precursor-table");

  // The strip's band: 22 points of the control colour between the pane's top and the table.
  const QPoint stripTop = strip->mapTo(window.get(), QPoint(0, 0));
  EXPECT_EQ(strip->height(), Precursor_DisplayFilter::stripHeight);
  EXPECT_EQ(pane->precursorTable()->mapTo(window.get(), QPoint(0, 0)).y(),
            stripTop.y() + Precursor_DisplayFilter::stripHeight);
  const QColor band = image.pixelColor(stripTop + QPoint(strip->width() / 2, Precursor_DisplayFilter::stripHeight / 2));
  EXPECT_EQ(band, strip->palette().color(QPalette::Button));

  // Blue text in the precursor cell of an identified row that is listed.
  ArrayControllerModel& model = *pane->tableModel();
  const int column = model.columnIndex(Precursor_DisplayManager::precursorSelectionColumn);
  std::optional<int> identifiedRow;
  for (std::size_t row = 0; row < manager->precursorTableController().count(); ++row)
    if (!manager->spectrumAtRow(row)->peptideIDs().empty() && row != 0) identifiedRow = static_cast<int>(row);
  ASSERT_TRUE(identifiedRow.has_value()) << "an identified spectrum among the three kept";
  const QRect cell = pane->precursorTable()->visualRect(model.index(*identifiedRow, column));
  bool blue = false;
  for (int x = cell.left(); x < cell.right() && !blue; ++x)
    for (int y = cell.top(); y < cell.bottom() && !blue; ++y) {
      const QColor pixel = image.pixelColor(pane->precursorTable()->viewport()->mapTo(window.get(), QPoint(x, y)));
      blue = pixel.blue() > 180 && pixel.red() < 90 && pixel.hsvSaturation() > 120;
    }
  EXPECT_TRUE(blue);
}

}  // namespace
}  // namespace tessivane::testing
