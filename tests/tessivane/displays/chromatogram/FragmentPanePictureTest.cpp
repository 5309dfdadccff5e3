// Pictures of the fragment spectrum pane: a selected-ion fragment spectrum beside the chromatogram
// of its precursor, the spectrum's time marked there once the trace has come, and a parallel
// fragmentation pane showing fragment spectra of one precursor summed over a time range. Each is
// kept as build/<tree>/screenshots/fragment-*.png; the tests probe the marker and the curve at
// computed points.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "support/gui/GuiTestSupport.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/spectrum/FragSpectrumSums.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/RowsGrid.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySums.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane::testing {
namespace {

// Draws panes offscreen into images and judges them by colour, summing the red, green and blue
// differences of two pixels, from 0 for equal colours to 765 for black against white. The fixture
// builds on a display world and puts a fragment pane into a grid. It also swaps in a chromatogram
// pane maker that hands the display and completion callbacks to the test. The first test plays the
// reconstruction itself: it feeds in a computed trace, then runs the completion and renders both
// panes. The second starts a summation, waits on the main queue until it has ended, and checks
// both the summed data and the drawn pixels.
int pictureColourDistance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The pane pixel of a data point of the curve.
QPoint paneDataPixelOf(Spectrum_Display& pane, QPointF data) {
  // The transformation counts y upwards from the curve's bottom edge, whereas widget rows count
  // downwards, hence the subtraction from the height: in a curve 200 high, a view y of 50 becomes
  // row 150. mapTo then moves the point from the curve's coordinates into the pane's, where the
  // rendered image is probed.
  DrawContainer* curve = pane.layers().viewOfSpectrum();
  const QPointF view = curve->dataToViewTransformation().map(data);
  return curve->mapTo(&pane, QPoint(static_cast<int>(std::lround(view.x())), curve->height() - static_cast<int>(std::lround(view.y()))));
}

// The image takes the pane's current size, so callers resize the pane first. The layout runs
// before rendering so that the picture shows the parts in the places that go with that size.
QImage renderedPane(Spectrum_Display& pane) {
  pane.paneLayout().layoutSpectrumPane();
  QImage image(pane.size(), QImage::Format_ARGB32);
  pane.render(&image);
  return image;
}

class FragmentPanePicture : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    // A folder already set in the environment wins; the compiled-in one fills in only when the
    // variable is unset or empty.
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS"))
      qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
    // Chromatogram panes whose reconstructions wait for the test.
    PaneKindRegistry::shared().registerPaneMaker(
        std::string(Spectrum_DisplayManager::chromSpectrumViewNib),
        [this](DisplayPane_DisplayManager& manager, DelayedTaskScheduler& scheduler) -> DisplayPane* {
          auto* pane = new ChromSpectrum_Display(dynamic_cast<Spectrum_DisplayManager&>(manager), scheduler);
          // Keeps both callbacks and returns an operation that does nothing, so no trace appears
          // until the test calls display_ and queues completion_. The lambdas hold the fixture by
          // pointer and may run only while it lives.
          pane->reconstruction().setReconstructionStarter([this](Chromatogram&, TraceReconstructionRequest, ChromatogramDisplayBlock display,
                                                std::shared_ptr<Operation> completion) -> std::shared_ptr<Operation> {
            display_ = std::move(display);
            completion_ = std::move(completion);
            return std::make_shared<BlockOperation>([] {});
          });
          return pane;
        });
  }
  void TearDown() override {
    // As a member, the grid would outlast the base teardown; emptying it here lets its rows go
    // while the display world still stands.
    grid_.rows.clear();
    SpectrumDisplayWorld::TearDown();
  }

  FragSpectrum_Display& placedFragmentPane(FragmentSpectrum& spectrum) {
    auto manager = makeManager<Spectrum_DisplayManager>(
        paneEnvironment, std::string(Spectrum_DisplayManager::fragSpectrumViewNib), &spectrum);
    manager->setDeviceWidth(600);
    manager->setParentViewController(&grid_);
    grid_.addViewOfViewControllerAsColumnBeforeColumnInRow(manager, 0, 0);
    auto* pane = dynamic_cast<FragSpectrum_Display*>(manager->view());
    EXPECT_NE(pane, nullptr);
    pane->resize(600, 300);
    pane->show();
    return *pane;
  }

  RowsGrid grid_;
  // Empty until a chromatogram pane starts its reconstruction, as is completion_; a later start
  // replaces both.
  ChromatogramDisplayBlock display_;
  std::shared_ptr<Operation> completion_;
};

TEST_F(FragmentPanePicture, ASelectedIonPaneBesideItsPrecursorChromatogramWithTheTimeMarked) {
  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(40, 1.0, 0.25);
  spec.fragmentSpectra = true;
  // Apex 6.0 and sigma 0.8 return in the hand-made trace below, and 401.5 is the m/z given to the
  // precursor.
  spec.ions = {SyntheticIon{.mz = 401.5, .apexTime = 6.0, .timeSigma = 0.8, .height = 5000.0, .fragments = {{101.2, 0.8}}}};
  Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  FragmentSpectrum& fragment = *built->fragmentSpectra[24];  // 7.0 min, on the peak's tail
  Expected<PrecursorSelection*> precursor = context().insertNewObject<PrecursorSelection>("PrecursorSelection");
  ASSERT_TRUE(precursor.has_value());
  (*precursor)->setMz(401.5);
  (*precursor)->setChromatogram(built->run);
  // The precursor, with its m/z and run, must be attached before the pane is asked for the
  // precursor's chromatogram.
  ASSERT_TRUE(fragment.mutablePrecursorSelections().insert(*precursor).has_value());
  FragSpectrum_Display& pane = placedFragmentPane(fragment);

  pane.fragmentSums().displayPrecursorChromatogram();
  ASSERT_EQ(grid_.added.size(), 2U);
  auto* chromatogram = dynamic_cast<ChromSpectrum_Display*>(grid_.managerAt(1, 0)->view());
  ASSERT_NE(chromatogram, nullptr);
  // Both are set only by the starter, so this shows that the request got as far as the
  // reconstruction.
  ASSERT_TRUE(display_ && completion_);
  std::vector<double> times;
  std::vector<double> intensities;
  // Gives 40 points, as many as the run has spectra. Steps of 0.25 are exact in binary, so the
  // loop does reach 10.75.
  for (double time = 1.0; time <= 10.75; time += 0.25) {
    times.push_back(time);
    // 0.64 is sigma 0.8 squared. At 7.0 min this gives 5000 × exp(-0.78), about 2289.
    intensities.push_back(5000.0 * std::exp(-0.5 * (time - 6.0) * (time - 6.0) / 0.64));
  }
  display_("massChromatogram-40150", times, intensities, 0.25);
  // Queued after the points are handed over, so that whatever the completion does finds the trace
  // in place.
  mustSucceed(MainQueue::shared().addOperation(completion_));
  ASSERT_TRUE(MainQueue::shared().runUntil([this] { return completion_->isFinished(); }, std::chrono::seconds(10)));
  chromatogram->resize(600, 300);
  chromatogram->show();
  chromatogram->spectrumDisplayManager().drawSpectrum();

  const QImage fragmentImage = renderedPane(pane);
  const QImage chromatogramImage = renderedPane(*chromatogram);
  QImage both(1200, 300, QImage::Format_ARGB32);
  QPainter painter(&both);
  painter.drawImage(0, 0, fragmentImage);
  painter.drawImage(600, 0, chromatogramImage);
  painter.end();
  saveScreenshot(both, "fragment-selected-ion-with-precursor-chromatogram");

  // The marker lies over the whole height at the spectrum's time, and nowhere far from it.
  const double time = fragment.startX2().value_or(0.0);
  const QColor background = chromatogramImage.pixelColor(chromatogram->width() - 3, chromatogram->height() / 2);
  // Intensity 200 keeps both probes off the curve, which stands near 2289 at 7.0 min and near 4 at
  // 9.0 min. A colour found at the first probe therefore comes from the marker.
  const QPoint onMarker = paneDataPixelOf(*chromatogram, QPointF(time, 200.0));
  const QPoint beside = paneDataPixelOf(*chromatogram, QPointF(time + 2.0, 200.0));
  EXPECT_GT(pictureColourDistance(chromatogramImage.pixelColor(onMarker), background), 20) << "the time marker";
  EXPECT_LT(pictureColourDistance(chromatogramImage.pixelColor(beside), background), 20) << "only at the spectrum's time";
}

TEST_F(FragmentPanePicture, AParallelFragmentationPaneShowsAPrecursorsSummedFragmentSpectrum) {
  const ParallelFragmentationRunSpec spec = ParallelFragmentationRunSpec::tiny();
  Expected<ParallelFragmentationRun> built = buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  FragSpectrum_Display& pane = placedFragmentPane(*built->fragmentSpectra[0][24]);  // 0.8 min, the first precursor's apex

  // Around the first precursor's apex, its fragments at 300.15, 512.27 and 641.31 stand out.
  pane.fragmentSums().displaySpectrumFromTimeToTimeForPrecursor(0.75, 0.85, built->windows[0], Interval{290.0, 360.0});
  ASSERT_TRUE(MainQueue::shared().runUntil([&pane] { return !pane.sums().isSumming(); }, std::chrono::seconds(20)));
  // Wider than the 290 to 360 interval passed above, so that all three fragments fall within the
  // picture.
  pane.spectrumDisplayManager().drawSpectrumFromXToX(290.0, 660.0);
  const QImage image = renderedPane(pane);
  saveScreenshot(image, "fragment-parallel-summed");

  const auto* sum = dynamic_cast<const FragmentSpectrum*>(pane.spectrumDisplayManager().spectrum());
  ASSERT_NE(sum, nullptr);
  // Starting from zero, a sum without positive points leaves the position at 0.0 and fails the
  // check below; of equal peaks the first is kept.
  XYPoint highest{0.0, 0.0};
  for (const XYPoint& point : sum->dataArray())
    if (point.y > highest.y) highest = point;
  EXPECT_NEAR(highest.x, 512.27, 0.05) << "the strongest fragment";
  const QColor background = image.pixelColor(pane.width() - 3, pane.height() / 2);
  bool drawn = false;
  // Rounding and line drawing can shift the tip slightly, so one strongly coloured pixel among the
  // 49 around it is enough. The bounds check skips neighbours outside the image, as the highest
  // peak may touch the top.
  const QPoint apex = paneDataPixelOf(pane, QPointF(highest.x, highest.y));
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx)
      if (image.rect().contains(apex + QPoint(dx, dy)) && pictureColourDistance(image.pixelColor(apex + QPoint(dx, dy)), background) > 120)
        drawn = true;
  EXPECT_TRUE(drawn) << "the strongest fragment's peak is drawn";
}

}  // namespace
}  // namespace tessivane::testing
