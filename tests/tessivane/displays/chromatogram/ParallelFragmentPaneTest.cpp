// Tests of the parallel fragment comparison pane over a run with parallel fragmentation: the
// placeholder and the rebuilt spectrum for every kind of count, the one display-only spectrum it
// keeps, its archive, and the press held on a shown peak that overlays the peak's scaled trace in a
// linked chromatogram pane (with the picture of both, kept as screenshots/parallel-fragments-*.png).
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/DataCollection.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumView.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "support/gui/GuiTestSupport.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrumLinkView.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrum_Display.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/ParallelFragmentPaneKinds.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane::testing {
namespace {

// Keeps the tasks; the test runs them when it chooses.
class HeldPressTimers final : public DelayedTaskScheduler {
public:
  // Nothing starts by itself: the delay is noted and the task kept until runWaiting, so the tests
  // need no real waiting time.
  void scheduleAfter(std::chrono::nanoseconds delay, Task task) override {
    delays.push_back(delay);
    tasks.push_back(std::move(task));
  }
  // Takes the tasks out before running them, so a task that schedules another adds to the emptied
  // list and not to the one being walked through. Such a task waits for the next call. The answer
  // is the number run.
  std::size_t runWaiting() {
    std::vector<Task> waiting = std::move(tasks);
    tasks.clear();
    for (Task& task : waiting) task();
    return waiting.size();
  }
  // Not emptied by runWaiting, so the wait of the last press can still be read after its task has
  // run.
  std::vector<std::chrono::nanoseconds> delays;
  std::vector<Task> tasks;
};

// The m/z values of the four ions. They lie at least 5 apart, far more than the 0.5 within which
// the tests match a point to a peak.
constexpr double firstPeak = 450.0;
constexpr double secondPeak = 460.0;
constexpr double thirdPeak = 470.0;
constexpr double fourthPeak = 475.0;

// Builds one small run with four known ions and offers a comparison pane and a chromatogram pane
// over it. The panes' delayed work goes to held timers, so a test decides when a press has lasted
// long enough.
class ParallelFragmentPaneTest : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    paneEnvironment.delayedTasks = &timers_;  // the panes' delayed work waits for the test
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    // Set only if the variable is empty, so a folder chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
    registerChromatogramPaneKinds(PaneKindRegistry::shared());
    registerParallelFragmentPaneKind(PaneKindRegistry::shared());
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    registerParallelFragmentLinkWiring(LinkWiring::shared());

    SyntheticRunSpec spec;
    // 30 scans, 0.5 min apart from 1.0 min on, so scan 14 starts at 1.0 + 14 * 0.5 = 8.0 min.
    spec.startTimes = evenStartTimes(30, 1.0, 0.5);
    spec.grid = MzGrid{440.0, 0.02, 2000};
    spec.mzSigma = 0.03;
    // The first two ions peak at 8.0 min. The third and fourth come 1.0 and 0.5 min later, within
    // one timeSigma, so the spectrum at 8.0 min holds all four.
    spec.ions = {SyntheticIon{.mz = firstPeak, .apexTime = 8.0, .timeSigma = 1.0, .height = 4000.0},
                 SyntheticIon{.mz = secondPeak, .apexTime = 8.0, .timeSigma = 1.0, .height = 2000.0},
                 SyntheticIon{.mz = thirdPeak, .apexTime = 9.0, .timeSigma = 1.0, .height = 3000.0},
                 SyntheticIon{.mz = fourthPeak, .apexTime = 8.5, .timeSigma = 1.0, .height = 2500.0}};
    spec.parallelFragmentation = true;
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use the run
    // and the evaluated spectrum without checking them.
    ASSERT_TRUE(built.has_value()) << built.error().description();
    run_ = *built;
    evaluated_ = run_.spectra[14];  // 8.0 min, the apex of the first two
  }

  void TearDown() override {
    // The link wiring is shared by the process, so the kind registered in SetUp is taken out
    // before another fixture runs.
    LinkWiring::shared().remove(LinkKinds::value(LinkKind::ParallelFragSpecChromatogram));
    SpectrumDisplayWorld::TearDown();
  }

  std::shared_ptr<ParallelFragSpectrum_DisplayManager> comparison(SpectrumSingle* spectrum) {
    auto manager = makeManager<ParallelFragSpectrum_DisplayManager>(
        paneEnvironment, std::string(ParallelFragSpectrum_DisplayManager::spectrumViewNib), spectrum);
    // The two lists go together by index and are ordered by distance, closest first: 460 at 0.0,
    // 450 at 0.4, 470 at 1.0. This is not the order of the m/z values, so choosing peaks by m/z
    // would give other results.
    manager->setEvaluatedSpectrumPeaks(ChromatographicPeakMatch{.curveDistances = {0.0, 0.4, 1.0}, .xValues = {secondPeak, firstPeak, thirdPeak}});
    // Start and length, so the selected time runs from 6.0 to 10.0 min.
    manager->setChromatographicTimeInterval(Interval{6.0, 4.0});
    manager->setInfoText("TIC of the run");
    return manager;
  }

  // Loads the view from the manager's present state, so peaks set on the manager beforehand
  // already show in its fields and stepper limits.
  ParallelFragSpectrum_Display& shownPane(ParallelFragSpectrum_DisplayManager& manager) {
    auto* pane = dynamic_cast<ParallelFragSpectrum_Display*>(manager.view());
    EXPECT_NE(pane, nullptr);
    manager.spectrumViewDisplayManager()->setDeviceWidth(600);
    pane->resize(600, 300);
    pane->show();
    // Lays the pane out at once without waiting for events, because innerPixelOf needs the final
    // place and scale of the curve.
    pane->spectrumView()->paneLayout().layoutSpectrumPane();
    return *pane;
  }

  // The widget position in the embedded pane of an m/z of its curve, half-way up the curve.
  static QPoint innerPixelOf(ParallelFragSpectrum_Display& pane, double mz) {
    // The transformation gives a position inside the curve, while the mouse events go to the
    // spectrum view around it, hence the mapTo. The result holds only until the next layout or
    // change of range, so it is worked out again for each press.
    DrawContainer* curve = pane.spectrumView()->layers().viewOfSpectrum();
    const QPointF view = curve->dataToViewTransformation().map(QPointF(mz, 0.0));
    return curve->mapTo(pane.spectrumView(), QPoint(static_cast<int>(std::lround(view.x())), curve->height() / 2));
  }

  // The target of the held press: the run's total ion trace, laid out and drawn so that an overlay
  // has a finished pane to go into.
  std::shared_ptr<Spectrum_DisplayManager> chromatogramPane() {
    auto manager = paneFor(*totalIonChromatogram(*run_.run), std::string(Spectrum_DisplayManager::chromSpectrumViewNib), 600);
    auto* pane = dynamic_cast<ChromSpectrum_Display*>(manager->view());
    EXPECT_NE(pane, nullptr);
    pane->resize(600, 300);
    pane->show();
    pane->paneLayout().layoutSpectrumPane();
    manager->drawSpectrum();
    return manager;
  }

  SyntheticRun run_;
  // Belongs to the run's store and is not owned here.
  Spectrum* evaluated_ = nullptr;
  HeldPressTimers timers_;
};

TEST_F(ParallelFragmentPaneTest, ANewPaneShowsThePlaceholderAndRebuildsTheMostSimilarPeaks) {
  auto manager = comparison(evaluated_);
  ParallelFragSpectrum_Display& pane = shownPane(*manager);
  Spectrum_DisplayManager& inner = *manager->spectrumViewDisplayManager();
  // The pane draws a spectrum of its own and not the evaluated one, so rebuilding with fewer peaks
  // leaves the stored spectrum as it was.
  SpectrumSingle* temporary = inner.spectrum();
  ASSERT_NE(temporary, nullptr);
  EXPECT_FALSE(temporary->isPermanent());
  EXPECT_NE(temporary, evaluated_);
  EXPECT_NE(temporary->dataFileRelativePath().value_or("").find("nullSpectrum-"), std::string::npos) << "a name of its own";
  // The placeholder spans the evaluated spectrum's m/z range with its first and last points at
  // 1.0. The check without a spectrum at the end of this test shows the two points between them at
  // 0.
  const std::vector<XYPoint> placeholder = temporary->dataArray();
  ASSERT_EQ(placeholder.size(), 4U);
  EXPECT_EQ(placeholder.front(), (XYPoint{*evaluated_->startX(), 1.0}));
  EXPECT_EQ(placeholder.back(), (XYPoint{*evaluated_->endX(), 1.0}));
  EXPECT_EQ(pane.totalPeakNumberField()->text(), "of 3 peaks");
  EXPECT_EQ(pane.peakStepper()->maximum(), 3);
  EXPECT_EQ(pane.infoField()->text(), "Info");
  EXPECT_EQ(pane.infoField()->toolTip(), "Chrom. Comparison: \r\tTIC of the run");

  struct Case {
    const char* what;
    std::int64_t count;
    std::vector<double> peaksShown;  // none: the placeholder
  };
  // The cases run in order on one manager, so zero after one peak also shows that rebuilt points
  // make way for the placeholder. A negative count acts like zero, and a million is cut to the
  // three peaks there are.
  const Case cases[] = {
      {"a negative count", -4, {}},
      {"the most similar", 1, {secondPeak}},
      {"zero", 0, {}},
      {"two", 2, {firstPeak, secondPeak}},
      {"more than there are", 1'000'000, {firstPeak, secondPeak, thirdPeak}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager->displaySpectrumPeaks(c.count);
    EXPECT_EQ(inner.spectrum(), temporary) << "one display-only spectrum, reused";
    const std::vector<XYPoint> points = temporary->dataArray();
    ASSERT_FALSE(points.empty());
    if (c.peaksShown.empty()) {
      EXPECT_EQ(points.front().y, 1.0);
      EXPECT_EQ(points.back().y, 1.0);
      EXPECT_LE(points.size(), 4U);
      continue;
    }
    // Every point must lie near a shown peak, so the rebuilt spectrum may hold neither the peaks
    // left out nor points between the peaks.
    for (const XYPoint& point : points) {
      const bool nearShown = std::ranges::any_of(c.peaksShown, [&](double peak) { return std::abs(point.x - peak) < 0.5; });
      EXPECT_TRUE(nearShown) << point.x << " lies at no shown peak";
    }
    // The reverse check: each chosen peak has to be there with real intensity, since a spectrum
    // with too few peaks would pass the loop above.
    for (double peak : c.peaksShown)
      EXPECT_TRUE(std::ranges::any_of(points, [&](const XYPoint& point) { return std::abs(point.x - peak) < 0.05 && point.y > 100.0; }))
          << "the peak at " << peak << " is shown";
  }
  EXPECT_TRUE(manager->hasChanges());

  // The slider shows as many peaks as the index of the last distance not above its value (0.4 of
  // 0.0, 0.4, 1.0 at 0.5); the stepper follows.
  pane.similaritySlider()->setValue(ParallelFragSpectrum_Display::sliderSteps / 2);
  EXPECT_EQ(manager->numberOfDisplayedPeaks(), 1);
  EXPECT_EQ(pane.peakStepper()->value(), 1);
  // The slider's whole steps stand for 0 to 1, so half of them is a threshold of 0.5.
  EXPECT_DOUBLE_EQ(manager->similarityThreshold(), 0.5);
  // The stepper sets the count directly and is not bound by the distances, so it reaches 3 while
  // the slider at half gives 1.
  pane.peakStepper()->setValue(3);
  EXPECT_EQ(manager->numberOfDisplayedPeaks(), 3);

  // The display-only spectrum goes with the pane.
  manager->deleteWithUndo(nullptr);
  EXPECT_TRUE(temporary->isDeleted());

  // Without an evaluated spectrum the placeholder falls back to a range of 0 to 100.
  auto none = makeManager<ParallelFragSpectrum_DisplayManager>(paneEnvironment);
  EXPECT_EQ(none->emptyDisplayedSpectrumData(), (std::vector<XYPoint>{{0.0, 1.0}, {1.0, 0.0}, {99.9, 0.0}, {100.0, 1.0}}));
  none->displaySpectrumPeaks(5);  // nothing to rebuild from: nothing happens
}

TEST_F(ParallelFragmentPaneTest, TheArchiveRestoresPeaksCountsThresholdInfoAndTimeInterval) {
  auto manager = comparison(evaluated_);
  shownPane(*manager);
  // Threshold and count are made to disagree: by the distances 0.45 would give one peak, not two.
  // The archive must therefore keep both values, as neither can be worked out from the other.
  manager->setSimilarityThreshold(0.45);
  manager->setNumberOfDisplayedPeaks(2);
  manager->displaySpectrumPeaks(2);
  SpectrumView* shownView = manager->displayedSpectrumView();
  ASSERT_NE(shownView, nullptr);

  auto restored = std::dynamic_pointer_cast<ParallelFragSpectrum_DisplayManager>(
      paneEnvironment.decodePane(PaneKindRegistry::shared().encode(*manager)));
  ASSERT_NE(restored, nullptr);
  EXPECT_FALSE(restored->couldNotBeRestored());
  // The same pointer, not an equal copy: the archive refers to the stored spectrum and finds it
  // again in the same context.
  EXPECT_EQ(restored->evaluatedSpectrum(), evaluated_);
  EXPECT_EQ(restored->evaluatedSpectrumPeaks().xValues, manager->evaluatedSpectrumPeaks().xValues);
  EXPECT_EQ(restored->evaluatedSpectrumPeaks().curveDistances, manager->evaluatedSpectrumPeaks().curveDistances);
  EXPECT_EQ(restored->numberOfDisplayedPeaks(), 2);
  EXPECT_DOUBLE_EQ(restored->similarityThreshold(), 0.45);
  EXPECT_EQ(restored->infoText(), "TIC of the run");
  EXPECT_EQ(restored->chromatographicTimeInterval(), (Interval{6.0, 4.0}));
  EXPECT_EQ(restored->displayedSpectrumView(), shownView);
  ASSERT_NE(restored->spectrumViewDisplayManager(), nullptr);
  // The embedded pane has to report to the restored manager; a delegate still set to the first one
  // would send changes to the wrong pane.
  EXPECT_EQ(restored->spectrumViewDisplayManager()->delegate(), restored.get());
  // Loading the view here checks that the controls take their values from the restored state and
  // not from their defaults.
  auto* restoredPane = dynamic_cast<ParallelFragSpectrum_Display*>(restored->view());
  ASSERT_NE(restoredPane, nullptr);
  EXPECT_DOUBLE_EQ(restoredPane->similarityValue(), 0.45);
  EXPECT_EQ(restoredPane->peakStepper()->value(), 2);

  // The drag carries the URIs only.
  Expected<KeyedUnarchiver> dragged = KeyedUnarchiver::create(manager->pasteboardData());
  ASSERT_TRUE(dragged.has_value());
  EXPECT_TRUE(dragged->containsValueForKey(ParallelFragSpectrum_DisplayManager::representedObjectURIKey));
  EXPECT_FALSE(dragged->containsValueForKey(ParallelFragSpectrum_DisplayManager::evaluatedSpectrumPeaksKey));
  EXPECT_EQ(manager->linkageType(), "ChromatographicMatchSpectrum");

  // Another version, or peaks of unequal lengths, restore nothing.
  KeyedArchiver otherVersion;
  otherVersion.encodeString(PaneKindRegistry::classKey, ParallelFragSpectrum_DisplayManager::className);
  // The class is a known one, so the version is the only reason for the refusal. decodePane still
  // answers with a pane, which is marked as not restored.
  otherVersion.encodeInteger(PaneKindRegistry::versionKey, 7);
  EXPECT_TRUE(paneEnvironment.decodePane(otherVersion.encodedData())->couldNotBeRestored());
  KeyedArchiver unequal;
  unequal.encodeString(PaneKindRegistry::classKey, ParallelFragSpectrum_DisplayManager::className);
  unequal.encodeInteger(PaneKindRegistry::versionKey, 1);
  // One x value and no curve distances, so the lengths are 1 and 0. The version is 1 this time,
  // which leaves the peaks as the reason for the refusal.
  unequal.encodeValue(ParallelFragSpectrum_DisplayManager::evaluatedSpectrumPeaksKey,
                      ArchiveValue(ArchiveValue::Dictionary{{"xValues", ArchiveValue(ArchiveValue::Array{ArchiveValue(1.0)})}}));
  EXPECT_TRUE(paneEnvironment.decodePane(unequal.encodedData())->couldNotBeRestored());
}

TEST_F(ParallelFragmentPaneTest, AHeldPressOverlaysTheNearestShownPeaksScaledTraceInTheLinkedChromatogram) {
  auto manager = comparison(evaluated_);
  ParallelFragSpectrum_Display& pane = shownPane(*manager);
  std::shared_ptr<Spectrum_DisplayManager> chromatogram = chromatogramPane();
  auto link = Link::make(manager.get(), chromatogram.get());
  ASSERT_TRUE(link->registerForLink(LinkKinds::value(LinkKind::ParallelFragSpecChromatogram), true));
  ASSERT_NE(pane.chromSpecLinkView(), nullptr);
  // The link view lies exactly over the curve, and the presses below are made at positions within
  // it.
  EXPECT_EQ(pane.chromSpecLinkView()->geometry(), pane.spectrumView()->layers().viewOfSpectrum()->geometry());

  // No peak shown: a held press lays nothing over.
  Spectrum_Display* inner = pane.spectrumView();
  // The linked pane is there and the press is held, so the only thing lacking for an overlay is a
  // shown peak.
  QTest::mousePress(inner, Qt::LeftButton, Qt::NoModifier, innerPixelOf(pane, firstPeak));
  timers_.runWaiting();
  QTest::mouseRelease(inner, Qt::LeftButton, Qt::NoModifier, innerPixelOf(pane, firstPeak));
  EXPECT_TRUE(chromatogram->overlays().empty());

  manager->setNumberOfDisplayedPeaks(2);
  manager->displaySpectrumPeaks(2);
  // The rebuilt spectrum may change the curve's scale, and the pixels of the presses are worked
  // out from it.
  inner->paneLayout().layoutSpectrumPane();

  struct Case {
    const char* what;
    Qt::KeyboardModifiers modifiers;
    bool releasedInTime;
  };
  const Case quick[] = {{"released within the wait", Qt::NoModifier, true}, {"with a modifier key", Qt::ShiftModifier, false}};
  for (const Case& c : quick) {
    SCOPED_TRACE(c.what);
    const QPoint at = innerPixelOf(pane, firstPeak);
    QTest::mousePress(inner, Qt::LeftButton, c.modifiers, at);
    if (c.releasedInTime) QTest::mouseRelease(inner, Qt::LeftButton, c.modifiers, at);
    // Whatever the press scheduled is run in both cases. In the first the button is already up by
    // then, in the second it is still down and only the modifier key prevents the overlay.
    timers_.runWaiting();
    if (!c.releasedInTime) QTest::mouseRelease(inner, Qt::LeftButton, c.modifiers, at);
    EXPECT_TRUE(chromatogram->overlays().empty());
  }

  // Held: the trace of the shown peak nearest the press.
  std::vector<std::string> names;
  std::vector<ChromatogramSpectrum*> traces;
  // The nearest peak is taken without a limit on the distance: 450.3 is 0.3 from 450, and 458 is 2
  // from 460 but 8 from 450.
  for (double at : {firstPeak + 0.3, secondPeak - 2.0}) {
    const QPoint pixel = innerPixelOf(pane, at);
    QTest::mousePress(inner, Qt::LeftButton, Qt::NoModifier, pixel);
    ASSERT_FALSE(timers_.delays.empty());
    // The press has to last 200 ms; the held timers report the wait without spending it.
    EXPECT_EQ(timers_.delays.back(), std::chrono::milliseconds(200));
    timers_.runWaiting();
    QTest::mouseRelease(inner, Qt::LeftButton, Qt::NoModifier, pixel);
    ASSERT_EQ(chromatogram->overlays().size(), 1U) << "each press replaces the overlay";
    EXPECT_EQ(chromatogram->movableOverlay(), chromatogram->overlays().front());
    auto* trace = dynamic_cast<ChromatogramSpectrum*>(chromatogram->overlays().front()->spectrum());
    ASSERT_NE(trace, nullptr);
    names.push_back(trace->spectrumName().value_or(""));
    traces.push_back(trace);
  }
  ASSERT_EQ(names.size(), 2U);
  // Named by the peak's centre times 100.
  const auto centreOf = [](const std::string& name) {
    const std::string prefix = "massChromatogram-";
    return name.starts_with(prefix) ? std::stod(name.substr(prefix.size())) / 100.0 : 0.0;
  };
  EXPECT_NEAR(centreOf(names[0]), firstPeak, 0.05) << names[0];
  EXPECT_NEAR(centreOf(names[1]), secondPeak, 0.05) << names[1];
  EXPECT_TRUE(traces[0]->isDeleted()) << "the replaced trace goes";
  // A flag that was not set counts as true and fails here, so the trace has to say that it is no
  // fragment chromatogram.
  EXPECT_FALSE(traces[1]->isFragmentChromatogram().value_or(true));

  // Scaled: the overlay holds the chromatogram's intensity over the selected time range.
  const auto sumBetween = [](const std::vector<XYPoint>& points, double from, double to) {
    double sum = 0.0;
    for (const XYPoint& point : points)
      if (point.x >= from && point.x <= to) sum += point.y;
    return sum;
  };
  // The bounds are the interval set in comparison: start 6.0, length 4.0. Outside it the two
  // curves need not have the same sum.
  const double linked = sumBetween(chromatogram->spectrum()->dataArray(), 6.0, 10.0);
  // Uses the second trace, because the first was deleted when it was replaced. The sums may differ
  // by 2 percent.
  EXPECT_NEAR(sumBetween(traces[1]->dataArray(), 6.0, 10.0), linked, linked * 0.02);

  link->unregister();
  // Lets the work left to the event loop by the unlinking finish before the link view and the
  // overlay are looked for.
  QApplication::processEvents();
  EXPECT_EQ(pane.chromSpecLinkView(), nullptr);
  EXPECT_TRUE(chromatogram->overlays().empty());
  EXPECT_TRUE(traces[1]->isDeleted());
}

TEST_F(ParallelFragmentPaneTest, APictureOfTheSliderAtHalfAndAHeldPressOverlayInTheLinkedChromatogram) {
  auto manager = comparison(evaluated_);
  ParallelFragSpectrum_Display& pane = shownPane(*manager);
  std::shared_ptr<Spectrum_DisplayManager> chromatogram = chromatogramPane();
  // The link is not held by the test; the overlay found after the press shows that it lives on
  // once registered.
  ASSERT_TRUE(Link::make(manager.get(), chromatogram.get())->registerForLink(LinkKinds::value(LinkKind::ParallelFragSpecChromatogram), true));
  pane.similaritySlider()->setValue(ParallelFragSpectrum_Display::sliderSteps / 2);
  // The slider at half shows only 460. The peak at 450 is second in similarity, so the count has
  // to go to 2 before a press on it can find it.
  pane.peakStepper()->setValue(2);
  Spectrum_Display* inner = pane.spectrumView();
  inner->paneLayout().layoutSpectrumPane();
  auto* chromatogramView = dynamic_cast<Spectrum_Display*>(chromatogram->view());
  // Taken before the press, so that the ink of the linked chromatogram itself can be subtracted
  // later.
  const QImage before = chromatogramView->grab().toImage();

  const QPoint pixel = innerPixelOf(pane, firstPeak);
  QTest::mousePress(inner, Qt::LeftButton, Qt::NoModifier, pixel);
  timers_.runWaiting();
  QTest::mouseRelease(inner, Qt::LeftButton, Qt::NoModifier, pixel);
  ASSERT_EQ(chromatogram->overlays().size(), 1U);
  chromatogramView->paneLayout().layoutSpectrumPane();

  const QImage comparisonImage = pane.grab().toImage();
  const QImage after = chromatogramView->grab().toImage();
  QImage both(comparisonImage.width() + after.width(), std::max(comparisonImage.height(), after.height()), QImage::Format_ARGB32);
  // QImage leaves its pixels uninitialised, and the lower of the two pictures does not fill its
  // half.
  both.fill(Qt::white);
  QPainter painter(&both);
  painter.drawImage(0, 0, comparisonImage);
  painter.drawImage(comparisonImage.width(), 0, after);
  painter.end();
  saveScreenshot(both, "parallel-fragments-slider-half-and-held-press-overlay");

  // The rebuilt spectrum is drawn at the shown peaks and not between them; the overlay adds a curve
  // to the chromatogram at the peak's apex time.
  const auto inkInColumn = [](const QImage& image, int x, int top, int bottom) {
    const QColor background = image.pixelColor(x, top);
    int ink = 0;
    for (int y = top; y < bottom; ++y)
      if (image.pixelColor(x, y) != background) ++ink;
    return ink;
  };
  // innerPixelOf answers in the embedded view's coordinates; adding the view's position gives
  // those of the whole pane, which is what was grabbed.
  const QPoint shownPeak = innerPixelOf(pane, firstPeak) + inner->pos();
  const QPoint between = innerPixelOf(pane, (firstPeak + secondPeak) / 2) + inner->pos();
  const int curveTop = inner->pos().y() + inner->layers().viewOfSpectrum()->geometry().top();
  const int curveBottom = inner->pos().y() + inner->layers().viewOfSpectrum()->geometry().bottom();
  int shownInk = 0;
  // Five columns are added up, since rounding can put the stick a pixel or two beside the computed
  // place.
  for (int dx = -2; dx <= 2; ++dx) shownInk += inkInColumn(comparisonImage, shownPeak.x() + dx, curveTop + 2, curveBottom - 3);
  EXPECT_GT(shownInk, 10);
  // Halfway between the peaks, at 455, there must be no ink at all. Ten rows at the bottom are
  // left out here, against three above.
  EXPECT_EQ(inkInColumn(comparisonImage, between.x(), curveTop + 2, curveBottom - 10), 0);
  DrawContainer* curve = chromatogramView->layers().viewOfSpectrum();
  const int apexX = curve->mapTo(chromatogramView, QPoint(static_cast<int>(std::lround(curve->dataToViewTransformation().map(QPointF(8.0, 0.0)).x())), 0)).x();
  const int top = curve->geometry().top() + 2;
  const int bottom = curve->geometry().bottom() - 2;
  int added = 0;
  // Counting both pictures over the same columns cancels what was there before the press, such as
  // the total ion trace, so a positive rest comes from the overlay.
  for (int dx = -3; dx <= 3; ++dx) added += inkInColumn(after, apexX + dx, top, bottom) - inkInColumn(before, apexX + dx, top, bottom);
  EXPECT_GT(added, 0) << "the overlay's curve crosses the apex time";
}

TEST_F(ParallelFragmentPaneTest, APictureOfFourEvaluatedPeaksWithTheSliderAtHalfDrawsTheMostSimilar) {
  auto manager = comparison(evaluated_);
  // Replaces the three peaks before the view is loaded. The closest distance is 0.1 and not 0, so
  // the slider's lower end can lie below all of them.
  manager->setEvaluatedSpectrumPeaks(ChromatographicPeakMatch{.curveDistances = {0.1, 0.4, 0.7, 1.0},
                                                              .xValues = {secondPeak, firstPeak, thirdPeak, fourthPeak}});
  ParallelFragSpectrum_Display& pane = shownPane(*manager);
  EXPECT_EQ(pane.totalPeakNumberField()->text(), "of 4 peaks");
  EXPECT_EQ(pane.peakStepper()->maximum(), 4);
  pane.similaritySlider()->setValue(ParallelFragSpectrum_Display::sliderSteps / 2);
  // At 0.5 the last distance not above the slider is 0.4, at index 1, hence one peak although two
  // distances lie below the threshold.
  EXPECT_EQ(manager->numberOfDisplayedPeaks(), 1);
  Spectrum_Display* inner = pane.spectrumView();
  // All four m/z values in view, so that the three left out are seen missing.
  manager->spectrumViewDisplayManager()->drawSpectrumFromXToX(445.0, 480.0);
  inner->paneLayout().layoutSpectrumPane();
  const QImage image = pane.grab().toImage();
  saveScreenshot(image, "parallel-fragments-four-peaks-slider-half");

  // A stick is ink in the columns of a peak's m/z within the curve area.
  const int curveTop = inner->pos().y() + inner->layers().viewOfSpectrum()->geometry().top() + 2;
  const int curveBottom = inner->pos().y() + inner->layers().viewOfSpectrum()->geometry().bottom() - 3;
  // Also checks that the m/z lies in view, because a peak outside the picture would otherwise pass
  // for one that was left out.
  const auto hasStick = [&](double mz) {
    const QPoint at = innerPixelOf(pane, mz) + inner->pos();
    EXPECT_TRUE(inner->geometry().contains(at)) << mz << " lies in view";
    const QColor background = image.pixelColor(at.x(), curveTop);
    int ink = 0;
    for (int dx = -2; dx <= 2; ++dx)
      for (int y = curveTop; y < curveBottom; ++y)
        if (image.pixelColor(at.x() + dx, y) != background) ++ink;
    return ink > 10;
  };
  // Counts the sticks first, so a second one at any of the four places fails the test; the line
  // after the count says which one it must be.
  int sticks = 0;
  for (double mz : {firstPeak, secondPeak, thirdPeak, fourthPeak}) sticks += hasStick(mz) ? 1 : 0;
  EXPECT_EQ(sticks, 1);
  EXPECT_TRUE(hasStick(secondPeak)) << "the first evaluated peak";

  // The slider's ends: nothing below the closest distance, three of the four at 1.
  pane.similaritySlider()->setValue(0);
  EXPECT_EQ(manager->numberOfDisplayedPeaks(), 0);
  pane.similaritySlider()->setValue(ParallelFragSpectrum_Display::sliderSteps);
  // The count is the index of the last distance, 3 for 1.0 in a list of four. The slider alone
  // therefore does not reach the fourth peak, while the stepper's maximum is 4.
  EXPECT_EQ(manager->numberOfDisplayedPeaks(), 3);
  EXPECT_EQ(pane.peakStepper()->value(), 3);
}

TEST_F(ParallelFragmentPaneTest, HelpToolTipsBackgroundDataCollectionAndCutReachTheEmbeddedSpectrum) {
  auto manager = comparison(evaluated_);
  ParallelFragSpectrum_Display& pane = shownPane(*manager);
  std::vector<std::string> regions;
  for (const AssistantEntry& entry : pane.assistantInfo()) regions.push_back(entry.region);
  // Gives the place of a region in the list, or the size of the list if it is absent. That is why
  // the first check asserts that the place is below the size before other places are compared with
  // it.
  const auto at = [&](const std::string& region) { return std::ranges::find(regions, region) - regions.begin(); };
  ASSERT_LT(at("Slider"), static_cast<std::ptrdiff_t>(regions.size()));
  EXPECT_EQ(at("Stepper"), at("Slider") + 1);
  EXPECT_EQ(at("Link Icon"), at("Slider") + 2);
  EXPECT_EQ(at("Unlink Icon"), at("Slider") + 3);
  EXPECT_LT(at("Spectrum"), static_cast<std::ptrdiff_t>(regions.size())) << "the embedded pane's help follows";
  EXPECT_GT(at("Spectrum"), at("Unlink Icon"));
  // Without a drawing source the embedded pane draws no control icons, so only those of the outer
  // pane are seen.
  EXPECT_EQ(pane.spectrumView()->paneControls().drawingSource(), nullptr) << "one set of control icons";

  for (bool messages : {false, true}) {
    ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(messages)).has_value());
    // The tool tips follow the setting only when they are reset, so this call has to come after
    // each change of the default.
    pane.resetToolTipRects();
    const QString expected = messages ? QString::fromUtf8(ParallelFragSpectrum_Display::peaksToolTip) : QString();
    EXPECT_EQ(pane.similaritySlider()->toolTip(), expected);
    EXPECT_EQ(pane.peakStepper()->toolTip(), expected);
  }
  // The defaults are shared by the process, so the value set in the loop must not stay behind for
  // other tests.
  ignoreResult(UserDefaults::standard().removeObjectForKey("displayInfoMessages"), "the registered value returns");

  pane.setBackgroundColor(QColor(Qt::yellow));
  EXPECT_EQ(pane.spectrumView()->backgroundColor(), QColor(Qt::yellow));
  // Gives the inner view a colour the outer pane does not know of. The repeated yellow is then
  // compared with the outer pane's own colour, found equal and not passed on, so cyan stays.
  pane.spectrumView()->setBackgroundColor(QColor(Qt::cyan));
  pane.setBackgroundColor(QColor(Qt::yellow));  // the same colour again changes nothing
  EXPECT_EQ(pane.spectrumView()->backgroundColor(), QColor(Qt::cyan));

  // Once in a window, the embedded spectrum view joins the pane's data collection.
  Expected<DataCollection*> collection = context().insertNewObject<DataCollection>("DataCollection");
  ASSERT_TRUE(collection.has_value());
  manager->setDataCollection(*collection);
  SpectrumView* innerView = manager->spectrumViewDisplayManager()->spectrumView();
  ASSERT_NE(innerView, nullptr);
  // Setting the collection on the manager is not enough while the pane has no window around it;
  // the embedded view joins only after it gets one.
  EXPECT_EQ(innerView->dataCollection(), nullptr);
  QWidget holder;
  pane.setParent(&holder);
  // The joining happens some time after the change of parent, so it is polled for, with five
  // seconds as the limit.
  EXPECT_TRUE(QTest::qWaitFor([&] { return innerView->dataCollection() == *collection; }, 5000));
  // Taken out again before the holder goes out of scope, because a QWidget deletes its children
  // and the pane belongs to its manager.
  pane.setParent(nullptr);

  // cut: while an overlay is movable takes the embedded pane's overlays away first.
  Spectrum_DisplayManager& inner = *manager->spectrumViewDisplayManager();
  std::shared_ptr<SpectrumGraph_DisplayManager> overlay = inner.overlayCurves().addOverlayWithSpectrum(run_.spectra[10], std::nullopt);
  ASSERT_NE(overlay, nullptr);
  // Cut takes the overlays away only while one of them is movable, so adding the overlay is not
  // enough for this check.
  inner.overlayCurves().setMovableOverlay(overlay);
  ASSERT_EQ(inner.overlays().size(), 1U);
  pane.performAction(DisplayPane::cutSelector, nullptr);
  EXPECT_TRUE(inner.overlays().empty());
}

}  // namespace
}  // namespace tessivane::testing
