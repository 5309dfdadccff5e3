// Pictures of an 800 x 400 spectrum pane of a synthetic spectrum: axes, the title line, peak labels
// and a magnifier bracket, in the light and the dark appearance, and a pane whose sum is running
// under the tinted front layer, and a pane with two overlays, the top one dragged with its fields. Each is kept as build/<tree>/screenshots/spectrum-pane-*.png
// (the shared chromatogram, spectrum and zoom sheets over a pane as sheets-*.png); the
// tests probe the labels' places and pixels at computed points.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

#include "stored/extraction/ExtractionDisplayBlocks.h"
#include "stored/Spectrum.h"
#include "stored/extraction/SpectrumAdding.h"
#include "support/gui/GuiTestSupport.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/spectrum/Overlay.h"
#include "tessivane/displays/spectrum/SharedSheets.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplayOverlays.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySums.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Draws spectrum panes off screen into images and checks chosen pixels, label places and displayed
// ranges against positions computed from the curve's own transformation. A fixture builds a
// manager and its 800 x 400 pane, puts a hand-driven scheduler in the environment first, and
// renders the pane on request. The tests draw a range, send mouse or wheel events straight to the
// widgets, then probe the picture. Delayed work rests in the scheduler until a test runs it, and
// gesture tests replace the tracker's clock with a local variable, so real time decides neither.
class WaitingScheduler final : public DelayedTaskScheduler {
public:
  void scheduleAfter(std::chrono::nanoseconds, Task task) override { tasks.push_back(std::move(task)); }
  void runAll() {
    // Tasks are run batch by batch because a running task may schedule another, and a push into
    // the vector being walked could invalidate the loop's reference. The outer loop repeats until
    // no task is left, so a task that kept rescheduling itself would hold it here.
    while (!tasks.empty()) {
      std::vector<Task> waiting = std::move(tasks);
      // A moved-from vector has an unspecified content, so it is emptied before tasks add to it
      // again.
      tasks.clear();
      for (Task& task : waiting) task();
    }
  }
  std::vector<Task> tasks;
};

// Whether some pixel within radius of (x, y) differs clearly from background.
bool drawnNear(const QImage& image, QPoint point, QColor background, int radius = 2) {
  // The area is a square: radius 2 looks at 25 pixels, radius 0 at the point alone.
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int x = point.x() + dx;
      const int y = point.y() + dy;
      // Places outside the image are skipped, so a point far off the picture gives false just as
      // blank background does.
      if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) continue;
      const QColor pixel = image.pixelColor(x, y);
      const int difference = std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                             std::abs(pixel.blue() - background.blue());
      // The three channel differences are summed: against white, (215, 215, 215) gives exactly 120
      // and does not count, while (214, 215, 215) gives 121 and does.
      if (difference > 120) return true;
    }
  return false;
}

// Holds the manager for the length of a test, so that the pane reference a test works with stays
// usable. Pictures have the pane's size, so a point mapped to the pane is also the pixel to probe.
class SpectrumPanePicture : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    // Must be set before shownPane, which hands this environment to the manager it makes.
    paneEnvironment.delayedTasks = &scheduler_;  // the panes' delayed work waits for the test
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    // The build's folder is a default: a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  void TearDown() override {
    // The appearance is shared by the whole process, so a test that ended in the dark look must
    // not pass it on to the next one.
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
    SpectrumDisplayWorld::TearDown();
  }

  Spectrum_Display& shownPane(SpectrumSingle& spectrum) {
    // A further call replaces the manager held here, so references from the earlier call should no
    // longer be used.
    manager_ = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                    std::string(Spectrum_DisplayManager::spectrumViewNib), &spectrum);
    manager_->setDeviceWidth(800);
    auto* pane = dynamic_cast<Spectrum_Display*>(manager_->view());
    pane->resize(800, 400);
    pane->show();
    // Runs what loading, sizing and showing have put off, so that a test starts with an empty
    // queue.
    scheduler_.runAll();
    return *pane;
  }

  // layOut false takes the pane as it stands (a layout fits the curve to the range shown again).
  QImage picture(Spectrum_Display& pane, std::string_view name, bool layOut = true) {
    if (layOut) pane.paneLayout().layoutSpectrumPane();
    QImage image(pane.size(), QImage::Format_ARGB32);
    pane.render(&image);
    saveScreenshot(image, name);
    return image;
  }

  // Declared before manager_ and therefore destroyed after it, since the environment given to the
  // manager points here.
  WaitingScheduler scheduler_;
  std::shared_ptr<Spectrum_DisplayManager> manager_;
};

TEST_F(SpectrumPanePicture, AxesTitleLabelsAndAMagnifierInLightAndDark) {
  std::vector<double> apexes;
  // Gives thirteen apexes: 430, 475, 520 and so on up to 970; the next, 1015, is past the end of
  // the range.
  for (double mz = 430.0; mz < 1000.0; mz += 45.0) apexes.push_back(mz);
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 1000.0, 0.05, apexes, 0.6));
  spectrum.setSpectrumName("Synthetic");
  struct Look {
    bool light;
    const char* name;
  };
  for (const Look look : {Look{true, "spectrum-pane-light"}, Look{false, "spectrum-pane-dark"}}) {
    SCOPED_TRACE(look.name);
    // Applied before the pane is made, so the pane is built and drawn in one and the same look.
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = look.light});
    Spectrum_Display& pane = shownPane(spectrum);
    // The magnified range runs from 700 to 800, inside the 400 to 1000 drawn next, so its bracket
    // has a place in the picture.
    manager_->setMagnifiers({Rect{700.0, 0.0, 100.0, 3.0}});
    manager_->drawSpectrumFromXToX(400.0, 1000.0);
    const QImage image = picture(pane, look.name);
    // The background is sampled near the right edge at half height instead of being a fixed
    // colour, which lets the same probes serve both looks.
    const QColor background = image.pixelColor(pane.width() - 3, pane.height() / 2);
    EXPECT_EQ(background.lightness() > 128, look.light);

    // Every label lies inside the info layer, none overlaps another; the bracket is among them.
    SpectrumInfo_DisplayManager& info = manager_->infoDisplayManager();
    const Rect layer = info.view()->viewBounds();
    std::vector<Rect> placed;
    int brackets = 0;
    int texts = 0;
    for (const auto& drawable : info.drawObjects()) {
      const Rect bounds = drawable->bounds();
      EXPECT_TRUE(rectContainsRect(layer, bounds));
      // Comparing with the rectangles placed so far tests each pair once.
      for (const Rect& other : placed) EXPECT_FALSE(rectsIntersect(other, bounds));
      placed.push_back(bounds);
      const auto* element = dynamic_cast<const DrawElement*>(drawable.get());
      // Stops the test here, as the element is dereferenced just below.
      ASSERT_NE(element, nullptr);
      if (std::holds_alternative<BezierPath>(element->graphic())) ++brackets;
      if (std::holds_alternative<AttributedText>(element->graphic())) ++texts;
    }
    EXPECT_EQ(brackets, 1);
    // A lower bound and not an exact count, so the test does not depend on how many of the
    // thirteen peaks find room for a label.
    EXPECT_GT(texts, 5);

    // Pixels: the title line, a peak label, the apex of the curve, the x axis labels.
    const QRect title = pane.layers().viewOfInfoText()->geometry();
    bool titleDrawn = false;
    // Steps of 2 with a radius of 1 leave no gap: x = 10 covers 9 to 11 and x = 12 covers 11 to
    // 13. A thin letter is not missed between two probes.
    for (int x = title.left() + 2; x < title.right() && !titleDrawn; x += 2)
      titleDrawn = drawnNear(image, QPoint(x, title.center().y()), background, 1);
    EXPECT_TRUE(titleDrawn);
    const Rect label = placed.back();
    // The label's bounds are in the info view's own coordinates; they are turned into widget
    // coordinates first and then into the pane's.
    const QPoint labelCentre = info.view()->mapTo(&pane, info.view()->widgetRectFromView(label).center().toPoint());
    EXPECT_TRUE(drawnNear(image, labelCentre, background, 4));
    DrawContainer* curve = pane.layers().viewOfSpectrum();
    // 475 is the second apex. View coordinates grow upwards and widget coordinates downwards,
    // hence the subtraction from the height in the next line.
    const QPointF apex = curve->dataToViewTransformation().map(QPointF(475.0, 1000.0));
    EXPECT_TRUE(drawnNear(image, curve->mapTo(&pane, QPoint(static_cast<int>(apex.x()), curve->height() - static_cast<int>(apex.y()))), background, 3));
    const QRect xAxis = pane.layers().viewOfXAxis()->geometry();
    bool axisDrawn = false;
    // Keeps clear of the first 100 and last 40 points of the axis, and compares single pixels on a
    // grid of 3 by 2.
    for (int x = xAxis.left() + 100; x < xAxis.right() - 40 && !axisDrawn; x += 3)
      for (int y = xAxis.top() + 2; y < xAxis.bottom() && !axisDrawn; y += 2) axisDrawn = drawnNear(image, QPoint(x, y), background, 0);
    EXPECT_TRUE(axisDrawn);
    // Lets this look's manager go before the next round changes the appearance.
    manager_.reset();
  }
}

TEST_F(SpectrumPanePicture, ARunningSumTintsThePane) {
  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(6, 1.0, 0.5);
  spec.ions = {SyntheticIon{.mz = 401.0, .apexTime = 2.0, .timeSigma = 0.5}};
  Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  built->spectra[2]->setIsPermanent(true);
  Spectrum_Display& pane = shownPane(*built->spectra[2]);
  const QImage before = picture(pane, "spectrum-pane-before-sum");
  pane.sums().setSpectrumSummer([](Chromatogram&, double, double, SpectrumDisplayBlock, std::shared_ptr<Operation>) {
    return std::shared_ptr<SpectrumAdding>();
  });
  pane.displaySpectrumFromTimeToTime(1.0, 3.0, std::nullopt);
  const QImage tinted = picture(pane, "spectrum-pane-running-sum");
  // A point of the pane off the curve: bluer and darker under the veil.
  const QPoint probe(pane.width() - 20, pane.height() / 2);
  const QColor clear = before.pixelColor(probe);
  const QColor veiled = tinted.pixelColor(probe);
  // Two conditions, because darkening alone is not the tint. From white, a veiled (200, 210, 230)
  // passes both: red is below 225 and blue leads red by 30. A plain grey (200, 200, 200) passes
  // the first but fails the second.
  EXPECT_LT(veiled.red(), clear.red() - 30);
  EXPECT_GT(veiled.blue() - veiled.red(), clear.blue() - clear.red() + 5);
}

// A press and a move with the button held, not released: the drag's feedback stays for the picture.
void pressAndMove(Spectrum_Display& pane, QPointF from, QPointF to, Qt::KeyboardModifiers keys) {
  QMouseEvent press(QEvent::MouseButtonPress, from, pane.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, keys);
  QApplication::sendEvent(&pane, &press);
  // For a move, Qt expects no button as the cause and the held button in the state. sendEvent
  // returns after the handlers have run, so the feedback is in place for the next render.
  QMouseEvent move(QEvent::MouseMove, to, pane.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, keys);
  QApplication::sendEvent(&pane, &move);
}

void release(Spectrum_Display& pane, QPointF at) {
  // The release carries no modifier keys, so the kind of drag has to be known from the press or
  // the move.
  QMouseEvent event(QEvent::MouseButtonRelease, at, pane.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(&pane, &event);
}

TEST_F(SpectrumPanePicture, TwoBandsAMeasurementAndARubberBand) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.05, {450.0, 520.0, 560.0}, 0.8));
  Spectrum_Display& pane = shownPane(spectrum);
  double now = 50.0;
  // The tracker reads the local variable by reference; time passes for it when the test adds to
  // now.
  pane.gestureTracker().setClock([&now] { return now; });
  manager_->drawSpectrumFromXToX(400.0, 600.0);
  pane.selections().addSelectionFromXToX(430.0, 460.0);
  pane.selections().addSelectionFromXToX(540.0, 550.0);
  DrawContainer* curve = pane.layers().viewOfSpectrum();
  // Turns a data point into a pane point, flipping the upward y. The transformation is read at
  // each call, so points computed before a zoom or scroll do not hold after it.
  const auto widgetAt = [&pane, curve](double mz, double intensity) {
    const QPointF view = curve->dataToViewTransformation().map(QPointF(mz, intensity));
    return QPointF(curve->mapTo(&pane, QPointF(view.x(), curve->height() - view.y())));
  };
  const QImage empty = picture(pane, "spectrum-pane-bands");
  const QColor background = empty.pixelColor(pane.width() - 3, pane.height() / 2);
  // A band off the curve shows its colour; between the bands the background stays.
  const QColor band = empty.pixelColor(widgetAt(445.0, 900.0).toPoint());
  const QColor between = empty.pixelColor(widgetAt(500.0, 900.0).toPoint());
  EXPECT_NE(band.rgb(), between.rgb());
  EXPECT_EQ(between.rgb(), background.rgb());

  // Measuring from 500 to 530 while the button is held: the labels stand above the pointer.
  const QPointF from = widgetAt(500.0, 200.0), to = widgetAt(530.0, 700.0);
  pressAndMove(pane, from, to, Qt::ControlModifier);
  const QImage measuring = picture(pane, "spectrum-pane-measuring");
  bool labelDrawn = false;
  // Looks along a strip 60 points wide, 25 above the pointer, since a single probe could fall into
  // a gap between letters.
  for (int dx = -30; dx <= 30 && !labelDrawn; dx += 2) labelDrawn = drawnNear(measuring, (to + QPointF(dx, -25.0)).toPoint(), background, 2);
  EXPECT_TRUE(labelDrawn);
  now += 1.0;
  release(pane, to);

  // An Option drag's rubber band over the second peak, before the release.
  now += 10.0;
  pressAndMove(pane, widgetAt(510.0, 100.0), widgetAt(570.0, 800.0), Qt::AltModifier);
  const QImage rubber = picture(pane, "spectrum-pane-rubber-band");
  // The point lies inside the dragged rectangle of 510 to 570 by 100 to 800, and well beside the
  // peak at 520, so the veil is seen without the curve.
  const QColor inside = rubber.pixelColor(widgetAt(515.0, 750.0).toPoint());
  EXPECT_NE(inside.rgb(), background.rgb());
  // Nearly equal red and blue mean a neutral colour, in contrast to a tinted one.
  EXPECT_NEAR(inside.red(), inside.blue(), 12) << "a grey veil";
  now += 1.0;
  release(pane, widgetAt(570.0, 800.0));
  // The release zooms to the dragged range. On a curve 800 points wide, 200 units make 0.25 per
  // point, so the tolerance of 0.5 would allow for two points of rounding.
  EXPECT_NEAR(manager_->displayedDataBounds().x, 510.0, 0.5);
}

TEST_F(SpectrumPanePicture, AnOptionZoomADoubleClickBackAndAWheelScroll) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.05, {450.0, 520.0, 560.0}, 0.8));
  Spectrum_Display& pane = shownPane(spectrum);
  double now = 50.0;
  pane.gestureTracker().setClock([&now] { return now; });
  manager_->drawSpectrumFromXToX(400.0, 600.0);
  // Kept for exact comparison: the double click must bring back these very bounds, and the wheel
  // must leave them alone until it rests.
  const Rect full = manager_->displayedDataBounds();
  DrawContainer* curve = pane.layers().viewOfSpectrum();
  const auto widgetAt = [&pane, curve](double mz, double intensity) {
    const QPointF view = curve->dataToViewTransformation().map(QPointF(mz, intensity));
    return QPointF(curve->mapTo(&pane, QPointF(view.x(), curve->height() - view.y())));
  };

  // The drag ends at 1100, above the apex height of 1000, so the top of the peak stays within the
  // zoomed range.
  pressAndMove(pane, widgetAt(500.0, 50.0), widgetAt(540.0, 1100.0), Qt::AltModifier);
  now += 0.4;
  release(pane, widgetAt(540.0, 1100.0));
  const QImage zoomed = picture(pane, "spectrum-pane-option-zoom");
  EXPECT_NEAR(manager_->displayedDataBounds().x, 500.0, 0.5);
  EXPECT_NEAR(manager_->displayedDataBounds().maxX(), 540.0, 0.5);
  const QColor background = zoomed.pixelColor(pane.width() - 3, pane.height() / 2);
  // The point is computed after the zoom and so uses the new transformation, in which 520 is the
  // middle of 500 to 540.
  EXPECT_TRUE(drawnNear(zoomed, widgetAt(520.0, 990.0).toPoint(), background, 3)) << "the apex at 520 fills the view";

  now += 10.0;
  const QPointF middle = widgetAt(520.0, 500.0);
  // Two ordinary press and release pairs at one point, 0.05 apart on the test's clock. No
  // double-click event of Qt is sent, so the pane has to recognise the pair itself.
  for (int click = 0; click < 2; ++click) {
    QMouseEvent press(QEvent::MouseButtonPress, middle, pane.mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&pane, &press);
    release(pane, middle);
    now += 0.05;
  }
  picture(pane, "spectrum-pane-double-click-back");
  EXPECT_EQ(manager_->displayedDataBounds(), full);

  // Data units per point for the full range. With a width of 800 points it would be 200 / 800 =
  // 0.25, and a slide of 60 points would move the range by 15.
  const double mzPerPoint = full.width / curve->width();
  const QPointF at = widgetAt(500.0, 500.0);
  // Has to be taken before the wheel event, as the place the apex is expected to leave.
  const QPointF apexBefore = widgetAt(520.0, 990.0);
  // The movement is given as a pixel delta of 60 points to the left, with an empty angle delta.
  QWheelEvent wheel(at, pane.mapToGlobal(at), QPoint(-60, 0), QPoint(), Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&pane, &wheel);
  // Taken without a layout, which would fit the curve to the range still recorded and undo the
  // slide before it could be seen.
  const QImage sliding = picture(pane, "spectrum-pane-wheel-sliding", false);
  EXPECT_EQ(manager_->displayedDataBounds(), full) << "nothing is drawn while the wheel turns";
  EXPECT_TRUE(drawnNear(sliding, (apexBefore - QPointF(60.0, 0.0)).toPoint(), background, 3)) << "the curve slid left";
  // Together with the line above, this shows that the curve has moved and is not drawn in both
  // places.
  EXPECT_FALSE(drawnNear(sliding, apexBefore.toPoint(), background, 3));
  scheduler_.runAll();  // the wheel rests: drawn once for the range slid to
  picture(pane, "spectrum-pane-wheel-rested");
  // Content sliding left brings higher values into view, so the start of the range grows.
  EXPECT_NEAR(manager_->displayedDataBounds().x, full.x + 60.0 * mzPerPoint, 1e-6);
}


// How much darker than the background the darkest pixel within 1 of point is (summed over the channels).
int darkening(const QImage& image, QPoint point, QColor background) {
  // Starting at 0 makes a brighter surrounding count as no darkening. Against white, (245, 240,
  // 250) gives 10 + 15 + 5 = 30. There is no bounds check here, so the point must lie at least one
  // pixel inside the image.
  int darkest = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const QColor pixel = image.pixelColor(point + QPoint(dx, dy));
      darkest = std::max(darkest, (background.red() - pixel.red()) + (background.green() - pixel.green()) +
                                      (background.blue() - pixel.blue()));
    }
  return darkest;
}

TEST_F(SpectrumPanePicture, TwoOverlaysAndADraggedMovableOverlayWithItsFields) {
  Spectrum_Display& pane = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.05, {430.0}, 0.6)));
  // A fixed height of 1200, with labels left out of account, puts the apexes at 1000 at a
  // predictable place below the upper edge.
  manager_->drawSpectrumFromXToXFromYToYConsideringLabels(400.0, 600.0, 0.0, 1200.0, false);
  manager_->overlayCurves().addOverlayWithSpectrum(&storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.05, {470.0}, 0.6)), std::nullopt);
  manager_->overlayCurves().addOverlayWithSpectrum(&storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.02, {520.0}, 0.05)), std::nullopt);
  // Overlays are listed in the order they were added: the peak at 470 is in front of the list, the
  // one at 520 at its back.
  const std::shared_ptr<SpectrumGraph_DisplayManager> plain = manager_->overlays().front();
  const std::shared_ptr<SpectrumGraph_DisplayManager> top = manager_->overlays().back();
  manager_->overlayCurves().setMovableOverlay(top);
  auto* view = dynamic_cast<Overlay*>(top->curveViewIfLoaded());
  ASSERT_NE(view, nullptr);

  // Drag the top overlay's peak 60 points to the right.
  const auto widgetOf = [&](double x, double y) {
    const QPointF inView = view->dataToViewTransformation().map(QPointF(x, y));
    return QPointF(inView.x(), view->height() - inView.y());
  };
  const QPointF start = widgetOf(520.0, 200.0);
  for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, start}, std::pair{QEvent::MouseMove, start + QPointF(60.0, 0.0)},
                                 std::pair{QEvent::MouseButtonRelease, start + QPointF(60.0, 0.0)}}) {
    QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QApplication::sendEvent(view, &event);
  }
  const double shiftedApex = 520.0 + top->xShift();
  // m11 is the horizontal scale from points to data units. At 0.25 per point, for example, a drag
  // of 60 points gives a shift of 15 and moves the apex from 520 to 535.
  EXPECT_NEAR(top->xShift(), 60.0 * view->viewToDataTransformation().m11(), 1e-9);
  // Stands in for the pointer resting over the controls, whose visibility is checked at the end.
  pane.overlays().setPointerOverOverlayControls(true);
  const QImage image = picture(pane, "spectrum-overlays-dragged", false);
  const QColor background = image.pixelColor(pane.width() - 3, pane.height() / 2);

  // The plain overlay's apex in its stack colour.
  const auto inPane = [&](const DrawContainer& layer, double x, double y) {
    const QPointF inView = layer.dataToViewTransformation().map(QPointF(x, y));
    return layer.mapTo(&pane, QPoint(static_cast<int>(std::lround(inView.x())), layer.height() - static_cast<int>(std::lround(inView.y()))));
  };
  const QColor plainColour = NamedColors::resolve(plain->lineColor());
  bool colourFound = false;
  const QPoint plainApex = inPane(*plain->curveViewIfLoaded(), 470.0, 1000.0);
  for (int dy = -2; dy <= 3 && !colourFound; ++dy)
    for (int dx = -2; dx <= 2 && !colourFound; ++dx) {
      const QColor pixel = image.pixelColor(plainApex + QPoint(dx, dy));
      // Hue is compared rather than the exact colour, since smoothing at the line's edge mixes in
      // background. The saturation limit rules out greyish pixels, whose hue says little.
      colourFound = std::abs(pixel.hslHue() - plainColour.hslHue()) < 20 && pixel.hslSaturation() > 60;
    }
  EXPECT_TRUE(colourFound) << "the plain overlay is drawn in its colour of the stack";

  // The dragged peak is drawn at its shifted place and no longer where it was.
  EXPECT_TRUE(drawnNear(image, inPane(*view, shiftedApex, 1000.0), background, 3));
  // Probes 10 points below the old apex, where the peak's line would still run if it had stayed.
  EXPECT_FALSE(drawnNear(image, inPane(*view, 520.0, 1000.0) + QPoint(0, 10), background, 2));
  // Its shadow falls 4 points right and 4 down: darker there than at the mirrored place.
  const QPoint apex = inPane(*view, shiftedApex, 700.0);
  // The two probes are equally far from the peak's centre, so the peak itself darkens both alike
  // and the surplus on the right comes from the shadow.
  EXPECT_GT(darkening(image, apex + QPoint(4, 4), background), darkening(image, apex + QPoint(-4, 4), background) + 8);
  // The fields at the overlay's top left, the controls at the pane's top right.
  EXPECT_TRUE(view->xShiftField()->isVisible());
  // The drag must also have written the new shift into the field.
  EXPECT_NE(view->xShiftField()->text(), QStringLiteral("0.0"));
  EXPECT_TRUE(pane.overlays().overlayPopUpButton()->isVisible());
  EXPECT_TRUE(pane.overlays().overlayTransparencySlider()->isVisible());
}
// The pane with a sheet hung from its top edge, centred, as a sheet shows over its window.
QImage paneWithSheet(Spectrum_Display& pane, QDialog& sheet) {
  // Must come first, as the sizes below are read from the sheet.
  sheet.adjustSize();
  // Grows beyond the pane if the sheet needs it, with 20 points to spare below the sheet.
  QImage image(pane.size().expandedTo(QSize(sheet.width(), sheet.height() + 20)), QImage::Format_ARGB32);
  // The pane does not paint the part of the image outside it, which would otherwise hold undefined
  // pixels.
  image.fill(Qt::white);
  pane.render(&image);
  // The sheet gets an image of its own so that its window opacity can be applied when it is
  // painted over the pane; rendering a widget does not include that opacity.
  QImage sheetImage(sheet.size(), QImage::Format_ARGB32);
  sheetImage.fill(Qt::transparent);
  sheet.render(&sheetImage);
  QPainter painter(&image);
  painter.setOpacity(sheet.windowOpacity());
  painter.drawImage((image.width() - sheet.width()) / 2, 0, sheetImage);
  return image;
}

TEST_F(SpectrumPanePicture, TheChromatogramSpectrumAndZoomSheetsOverTheirPane) {
  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(6, 1.0, 0.5);
  spec.ions = {SyntheticIon{.mz = 401.0, .apexTime = 2.0, .timeSigma = 0.5}};
  Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  Spectrum_Display& pane = shownPane(*built->spectra[2]);
  // Done by hand here because these pictures are not made through picture(), which would otherwise
  // lay the pane out.
  pane.paneLayout().layoutSpectrumPane();
  struct Case {
    const char* selector;
    const char* picture;
    int firstFieldTag;
    const char* typed;
  };
  const Case cases[] = {{"displayChromatogramPanel:", "sheets-chromatogram", SharedSheets::lowerMzTag, "400.5"},
                        {"displaySpectrumPanel:", "sheets-spectrum", SharedSheets::startTimeTag, "1.5"},
                        {"zoomPanel:", "sheets-zoom", SharedSheets::fromXTag, "400.2"}};
  for (const Case& c : cases) {
    pane.performAction(c.selector, nullptr);
    QDialog* sheet = SheetQueue::forWindow(&pane).currentSheet();
    // Names the selector on failure, since the loop runs the same checks for three sheets.
    ASSERT_NE(sheet, nullptr) << c.selector;
    auto* field = qobject_cast<QLineEdit*>(findByTag(sheet, c.firstFieldTag));
    ASSERT_NE(field, nullptr);
    // Filled in before rendering so that the typed value appears in the picture.
    field->setText(c.typed);
    const QImage image = paneWithSheet(pane, *sheet);
    saveScreenshot(image, c.picture);
    // The sheet hangs over the middle of the pane's top: its background covers the curve there.
    EXPECT_EQ(image.width(), std::max(pane.width(), sheet->width()));
    // Leaves neither a typed value nor an open sheet behind, so that the next round finds its own
    // sheet as the current one.
    field->clear();
    sheet->reject();
  }
}

}  // namespace
}  // namespace tessivane::testing
