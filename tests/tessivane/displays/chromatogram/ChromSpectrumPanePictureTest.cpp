// Pictures of a 700 x 350 chromatogram pane of a synthetic run: its total ion trace, the tinted pane
// while an extracted ion trace is reconstructed, the trace when its points have come, and the band
// of a linked spectrum. Each is kept as build/<tree>/screenshots/chromatogram-pane-*.png; the
// tests probe the curve and the band at computed points.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "support/gui/GuiTestSupport.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramLinkWiring.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/MutableDrawElementSet.h"

namespace tessivane::testing {
namespace {

// The test renders a chromatogram pane off screen in four states and compares pixels at places
// computed from the data. Data points are mapped to pane pixels through the curve's own
// transformation, and a place counts as drawn when a pixel near it differs clearly from a
// background colour sampled from the first picture. The reconstruction is replaced by a stub that
// keeps its callbacks, so the test itself decides when the points arrive and when the work ends.
// Colour differences are sums over red, green and blue, from 0 to 765, without alpha.
int colourDistance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Whether some pixel within radius of point differs clearly from background.
bool drawnAround(const QImage& image, QPoint point, QColor background, int radius) {
  // Searches a square of side 2 * radius + 1, so radius 3 looks at 49 pixels and absorbs rounding
  // and line width. Probes outside the image are skipped before their colour is read.
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const QPoint probe(point.x() + dx, point.y() + dy);
      if (image.rect().contains(probe) && colourDistance(image.pixelColor(probe), background) > 120) return true;
    }
  return false;
}

// Adds the chromatogram panes and their link wiring to the spectrum display world, and holds the
// managers so that they can be released in a fixed order.
class ChromSpectrumPanePicture : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    // A folder already set in the environment is kept; the built-in one is only a fallback.
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS"))
      qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
    // Registered before the test makes its first manager or link, so that both find the
    // chromatogram kinds.
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    registerChromatogramLinkWiring(LinkWiring::shared());
  }
  void TearDown() override {
    // The managers go before the base class takes down the world they were made in, the linked
    // spectrum pane first.
    spectrumPane_.reset();
    manager_.reset();
    SpectrumDisplayWorld::TearDown();
  }

  QImage picture(ChromSpectrum_Display& pane, std::string_view name) {
    // Layout is done explicitly, so the picture shows the current state without waiting for the
    // event loop.
    pane.paneLayout().layoutSpectrumPane();
    QImage image(pane.size(), QImage::Format_ARGB32);
    pane.render(&image);
    saveScreenshot(image, name);
    return image;
  }

  // The pane pixel of a data point of the curve.
  static QPoint pixelOf(ChromSpectrum_Display& pane, QPointF data) {
    // Uses the transformation as it stands now, so call it after picture() has laid out the state
    // that is being probed.
    DrawContainer* curve = pane.layers().viewOfSpectrum();
    const QPointF view = curve->dataToViewTransformation().map(data);
    // The transformed y grows upwards and widget rows grow downwards, hence the subtraction: in a
    // curve 300 pixels high, y = 50 lies in row 250. mapTo then adds the curve's offset within the
    // pane.
    return curve->mapTo(&pane, QPoint(static_cast<int>(std::lround(view.x())),
                                      curve->height() - static_cast<int>(std::lround(view.y()))));
  }

  std::shared_ptr<Spectrum_DisplayManager> manager_;
  std::shared_ptr<Spectrum_DisplayManager> spectrumPane_;
};

TEST_F(ChromSpectrumPanePicture, ATotalIonTraceAnArrivingExtractedTraceAndALinkedSpectrumsBand) {
  SyntheticRunSpec spec;
  // Sixty spectra from 1.0 in steps of 0.5 end at 30.5. Index 22 falls exactly on the ion's apex
  // at 12.0, and index 38 is the one at 20.0 used for the link below.
  spec.startTimes = evenStartTimes(60, 1.0, 0.5);
  spec.ions = {SyntheticIon{.mz = 401.0, .apexTime = 12.0, .timeSigma = 1.2, .height = 5000.0}};
  Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  ChromatogramSpectrum* tic = totalIonChromatogram(*built->run);
  manager_ = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                  std::string(Spectrum_DisplayManager::chromSpectrumViewNib), tic);
  manager_->setDeviceWidth(700);
  auto* pane = dynamic_cast<ChromSpectrum_Display*>(manager_->view());
  ASSERT_NE(pane, nullptr);
  pane->resize(700, 350);
  pane->show();
  manager_->drawSpectrum();

  // The total ion trace: its highest point is drawn.
  const QImage ticImage = picture(*pane, "chromatogram-pane-tic");
  // Sampled near the right edge at half height, far from the peak at 12 and above the flat end of
  // the trace.
  const QColor background = ticImage.pixelColor(pane->width() - 3, pane->height() / 2);
  XYPoint apex{0.0, 0.0};
  for (const XYPoint& point : tic->dataArray())
    if (point.y > apex.y) apex = point;
  EXPECT_NEAR(apex.x, 12.0, 0.5);
  EXPECT_TRUE(drawnAround(ticImage, pixelOf(*pane, QPointF(apex.x, apex.y)), background, 3));

  // An extracted trace is asked for: an empty trace under the tint until its points come.
  TraceReconstructionRequest asked;
  ChromatogramDisplayBlock display;
  std::shared_ptr<Operation> completion;
  // The stub only stores what it is given and returns an operation that does nothing, so the pane
  // stays in its waiting state until the test calls the stored block and queues the completion.
  pane->reconstruction().setReconstructionStarter([&](Chromatogram&, TraceReconstructionRequest request, ChromatogramDisplayBlock block,
                                     std::shared_ptr<Operation> end) -> std::shared_ptr<Operation> {
    asked = std::move(request);
    display = std::move(block);
    completion = std::move(end);
    return std::make_shared<BlockOperation>([] {});
  });
  // The range encloses the synthetic ion at 401.0.
  pane->displayChromatogramFromXToX(400.9, 401.1, std::nullopt);
  const QImage waiting = picture(*pane, "chromatogram-pane-waiting");
  const QPoint free(pane->width() - 20, pane->height() / 2);
  // Compared at a place without a curve, so the drop in red comes from the tint and not from the
  // trace.
  EXPECT_LT(waiting.pixelColor(free).red(), ticImage.pixelColor(free).red() - 30) << "the pane is veiled";

  std::vector<double> times;
  std::vector<double> intensities;
  // The same sixty times as the run. Steps of 0.5 are exact in binary, so the sum reaches 30.5
  // without drift and the last point is included.
  for (double time = 1.0; time <= 30.5; time += 0.5) {
    times.push_back(time);
    // A bell curve of height 4000 around 12.0 with width 1.2. At 25.0 the exponent is about -59,
    // so the value is practically zero, which the probe of the foot relies on.
    intensities.push_back(4000.0 * std::exp(-0.5 * (time - 12.0) * (time - 12.0) / (1.2 * 1.2)));
  }
  // The points are handed over before the completion is queued, following the order of a real run:
  // data first, then the end that lifts the waiting state.
  display("massChromatogram-40100", times, intensities, 0.5);
  mustSucceed(MainQueue::shared().addOperation(completion));
  // Runs the main queue until the completion has finished, and gives up after ten seconds instead
  // of hanging.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return completion->isFinished(); }, std::chrono::seconds(10)));
  ASSERT_FALSE(pane->isReconstructing());
  const QImage xic = picture(*pane, "chromatogram-pane-xic");
  EXPECT_LT(colourDistance(xic.pixelColor(free), ticImage.pixelColor(free)), 20) << "the veil is gone";
  EXPECT_TRUE(drawnAround(xic, pixelOf(*pane, QPointF(12.0, 4000.0)), background, 3));
  EXPECT_TRUE(drawnAround(xic, pixelOf(*pane, QPointF(25.0, 0.0)), background, 3)) << "the flat foot of the trace";

  // A spectrum pane linked to it: the spectrum's time shows as a band over the whole height.
  Spectrum* linked = built->spectra[38];  // 20.0 min, away from the peak
  spectrumPane_ = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                       std::string(Spectrum_DisplayManager::spectrumViewNib), linked);
  ASSERT_TRUE(
      Link::make(spectrumPane_.get(), manager_.get())->registerForLink(LinkKinds::value(LinkKind::ChromSpec), true));
  const QImage band = picture(*pane, "chromatogram-pane-band");
  // Half the peak's height at 20.0, where the trace itself is almost zero, so a change of colour
  // here can only come from the band. The same pixel is read from the picture before the link,
  // which requires that linking leaves the curve's scale alone.
  const QPoint onBand = pixelOf(*pane, QPointF(*linked->startX2(), 2000.0));
  // A point 1.5 later at the same height, where the two pictures must still agree; it bounds the
  // band's width on that side.
  const QPoint besideBand = pixelOf(*pane, QPointF(*linked->startX2() + 1.5, 2000.0));
  EXPECT_GT(colourDistance(band.pixelColor(onBand), xic.pixelColor(onBand)), 20) << "the band tints the curve region";
  EXPECT_LT(colourDistance(band.pixelColor(besideBand), xic.pixelColor(besideBand)), 10)
      << "only at the spectrum's time";
  EXPECT_TRUE(drawnAround(band, pixelOf(*pane, QPointF(12.0, 4000.0)), background, 3)) << "the curve stays";
}

}  // namespace
}  // namespace tessivane::testing
