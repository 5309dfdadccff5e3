// Pictures of a synthetic 20 000 Da protein at charges 8 to 14 in an 800 x 400 spectrum pane: the
// bars and legend of two projected masses, the report panel of the charge series, and the protein
// spectrum rebuilt from the envelope. Each is kept as build/<tree>/screenshots/protein-*.png; the
// tests probe pixels at computed points.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextEdit>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/spectrum/ProteinEnvelope.h"
#include "tessivane/displays/spectrum/ProteinMassReportPanel.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplayProteinMasses.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumPaneProteinMasses.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"

namespace tessivane::testing {
namespace {

using ProteinEnvelope::mzAtCharge;

// Sums the absolute differences of the three channels, so the result runs from 0 to 765 and alpha
// plays no part. White against (225, 255, 255) gives 30, which just fails a check for more than
// 30.
int colourDistance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class ProteinMassPicture : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    // A folder already given in the environment wins; the built-in one fills in only when the
    // variable is unset or empty.
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }

  // Stores the manager in manager_ because the tests go on working through it after the pane is
  // returned. A second call in the same test would replace that manager.
  Spectrum_Display& shownPane(SpectrumSingle& spectrum) {
    manager_ = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                    std::string(Spectrum_DisplayManager::spectrumViewNib), &spectrum);
    manager_->setDeviceWidth(800);
    auto* pane = dynamic_cast<Spectrum_Display*>(manager_->view());
    pane->resize(800, 400);
    pane->show();
    // Handles the pending show and resize events first, so that the explicit layout below works on
    // the pane at its final 800 x 400.
    QApplication::processEvents();
    pane->paneLayout().layoutSpectrumPane();
    return *pane;
  }

  // The image has the widget's own size, so a point in widget coordinates can be used directly as
  // a pixel position in the returned picture.
  static QImage picture(QWidget& widget, std::string_view name) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    widget.render(&image);
    saveScreenshot(image, name);
    return image;
  }

  // The pane pixel of a data point of the curve.
  static QPoint pixelOf(Spectrum_Display& pane, double x, double y) {
    DrawContainer* curve = pane.layers().viewOfSpectrum();
    const QPointF view = curve->dataToViewTransformation().map(QPointF(x, y));
    // The transformation counts y upwards from the bottom of the curve, while widget rows count
    // downwards, hence the subtraction: in a curve 300 high, a view y of 100 becomes row 200. The
    // casts drop fractions, so the result can be off by a pixel.
    return curve->mapTo(&pane, QPoint(static_cast<int>(view.x()), curve->height() - static_cast<int>(view.y())));
  }

  // Empty until shownPane has run.
  std::shared_ptr<Spectrum_DisplayManager> manager_;
};

TEST_F(ProteinMassPicture, BarsLegendReportAndProteinSpectrum) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", ProteinEnvelope::points(false), ProteinEnvelope::model());
  spectrum.setSpectrumName("Intact protein");
  Spectrum_Display& pane = shownPane(spectrum);
  // Shows the full grid range and takes the picture before anything is marked, as the baseline for
  // the bar comparison below.
  manager_->drawSpectrumFromXToX(1400.0, 2550.0);
  const QImage plain = picture(pane, "protein-envelope");

  // The series from two peaks, then a typed second mass laid beside it.
  pane.selections().addSelectionFromXToX(mzAtCharge(11) - 0.5, mzAtCharge(11) + 0.5);
  // Each window is 1 wide and holds one apex, near 1819.19 for charge 11 and 1667.67 for charge
  // 12. Two neighbouring charges settle the series: 1666.67 / (1819.19 - 1667.67) is about 11, the
  // charge of the higher peak.
  pane.selections().addSelectionFromXToX(mzAtCharge(12) - 0.5, mzAtCharge(12) + 0.5);
  pane.proteinMasses().calculateProteinMass();
  // A missing result becomes an empty list, so it fails the size check instead of being read as a
  // value.
  std::vector<ProjectedProteinMass> masses = manager_->projectedProteinMasses().value_or(std::vector<ProjectedProteinMass>{});
  ASSERT_EQ(masses.size(), 1u);
  masses.push_back({.proteinMass = 16'500.0, .proteinMassStandardDeviation = 0.0, .supportingDataPoints = std::nullopt});
  // The list was changed in a local vector, so it has to be handed back, and the labels drawn
  // again, before the next picture.
  manager_->setProjectedProteinMasses(masses);
  manager_->infoDisplayManager().drawInfoLabels();
  const QImage marked = picture(pane, "protein-bars-legend");

  // A bar of the second mass (green) halfway up where no peak stands: the pixel turns greenish; the
  // legend's first line stands at the upper right in red.
  const QPoint bar = pixelOf(pane, 16'500.0 / 10 + ProteinEnvelope::protonMass, 500.0);
  // The bar stands at 16 500 / 10 + 1.007 = 1651.007, more than 16 below the nearest envelope peak
  // at 1667.67, so the curve itself cannot colour this pixel.
  const QColor before = plain.pixelColor(bar);
  const QColor after = marked.pixelColor(bar);
  EXPECT_GT(colourDistance(before, after), 30) << "the bar changes the background";
  EXPECT_GT(after.green(), after.red());
  EXPECT_GT(after.green(), after.blue());
  const QRect curveFrame = pane.layers().viewOfSpectrum()->geometry();
  bool legendDrawn = false;
  // Searches a strip 200 wide and 16 high, since the exact place of the letters is not computed.
  // The flag in both conditions ends both loops at the first hit.
  for (int x = curveFrame.right() - 200; x < curveFrame.right() && !legendDrawn; ++x)
    for (int y = curveFrame.top(); y < curveFrame.top() + 16 && !legendDrawn; ++y) {
      const QColor pixel = marked.pixelColor(x, y);
      // The upper limits on green and blue matter: a white pixel also has a high red value.
      legendDrawn = pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 100;
    }
  EXPECT_TRUE(legendDrawn) << "a red legend line at the upper right";

  // The report panel: light text on its dark ground.
  ProteinMassReportPanel* panel = manager_->proteinMasses().infoPanel();
  // Stops the test here, because the panel is dereferenced below.
  ASSERT_NE(panel, nullptr);
  QApplication::processEvents();
  const QImage report = picture(*panel, "protein-report");
  EXPECT_TRUE(panel->textView()->toPlainText().contains(QStringLiteral("Protein Mass Calculation")));
  const QColor ground = report.pixelColor(3, 3);
  EXPECT_LT(ground.lightness(), 80);
  // Samples every second pixel in both directions, about a quarter of the picture, and counts
  // those clearly lighter than the ground's limit of 80.
  int light = 0;
  for (int y = 0; y < report.height(); y += 2)
    for (int x = 0; x < report.width(); x += 2) light += report.pixelColor(x, y).lightness() > 150 ? 1 : 0;
  EXPECT_GT(light, 20) << "the report's text";

  // The protein spectrum of the whole envelope, from 19 900 to 20 100 Da, in a pane of its own.
  Expected<SpectrumSingle*> rebuilt = manager_->proteinMasses().reconstructProteinSpectrum(19'900.0, 20'100.0, 1400.0, 2550.0);
  ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error().description();
  auto proteinManager = makeManager<Spectrum_DisplayManager>(
      paneEnvironment, std::string(Spectrum_DisplayManager::spectrumViewNib), *rebuilt);
  proteinManager->setDeviceWidth(800);
  auto* proteinPane = dynamic_cast<Spectrum_Display*>(proteinManager->view());
  proteinPane->resize(800, 400);
  proteinPane->show();
  QApplication::processEvents();
  proteinPane->paneLayout().layoutSpectrumPane();
  // Shows only the middle half of the rebuilt range, which puts the expected mass of 20 000 at its
  // centre.
  proteinManager->drawSpectrumFromXToX(19'950.0, 20'050.0);
  const QImage protein = picture(*proteinPane, "protein-spectrum");
  const std::vector<XYPoint>& points = (*rebuilt)->dataArray();
  // Searches all rebuilt points, not just those shown; the check below then confirms that the apex
  // lies within the visible range.
  const XYPoint apex = *std::max_element(points.begin(), points.end(), [](const XYPoint& a, const XYPoint& b) { return a.y < b.y; });
  EXPECT_NEAR(apex.x, ProteinEnvelope::mass, 0.5);
  const QPoint top = pixelOf(*proteinPane, apex.x, apex.y);
  // The reference colour comes from near the right edge at half height, well away from the apex in
  // the middle.
  const QColor background = protein.pixelColor(proteinPane->width() - 3, proteinPane->height() / 2);
  bool curveDrawn = false;
  // Looks through the 7 x 7 pixels around the computed apex, because rounding and a thin line can
  // leave the exact pixel unpainted.
  for (int dy = -3; dy <= 3 && !curveDrawn; ++dy)
    for (int dx = -3; dx <= 3 && !curveDrawn; ++dx)
      curveDrawn = colourDistance(protein.pixelColor(top + QPoint(dx, dy)), background) > 120;
  EXPECT_TRUE(curveDrawn) << "the curve reaches its apex";
}

}  // namespace
}  // namespace tessivane::testing
