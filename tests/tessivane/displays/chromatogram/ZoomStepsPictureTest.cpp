// Pictures of the zoom steps on a real X server: a spectrum pane with the touch strip below it,
// narrowed by three clicks on the strip's "Zoom In" and then by a pinch of the platform's gesture
// events, each checked by pixel probes at the axis labels and the peak where the expected ranges
// put them; and a map pane whose strip slider moves the map's own staining slider. Screenshots go
// to the build tree.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QNativeGestureEvent>
#include <QtGui/QPointingDevice>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

#include "platform/settings/UserDefaults.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "support/gui/GuiTestSupport.h"
#include "support/operations/RegisteredRunOperations.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane::testing {
namespace {

namespace ids = TouchBarIdentifiers;

// Sums the three channel differences, so the scale runs from 0 to 765. Against white, a grey of
// 215 gives 3 x 40 = 120 and is not ink yet, while 214 gives 123 and is. Faint antialiased edges
// therefore stay below the limit.
bool isInk(QRgb pixel, QRgb background) {
  return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
             std::abs(qBlue(pixel) - qBlue(background)) > 120;
}

// Whether any pixel of picture within rect is ink against background.
bool inkIn(const QImage& picture, QRect rect, QRgb background) {
  // Clipping keeps pixel() within the image. A rect wholly outside becomes empty, the loops do not
  // run, and the answer is false.
  rect = rect.intersected(picture.rect());
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (isInk(picture.pixel(x, y), background)) return true;
  return false;
}

// Fixture with one window: the strip as bottom tool bar and an empty central row that the test
// fills with panes. The helpers build on each other: focus() points the strip at a pane,
// groupItem() opens its pop-up, and expectDrawnFor() probes the result.
class ZoomStepsPicture : public MapViewWorld {
protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs, with both managers still
    // null.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    MapViewWorld::SetUp();
    strip_ = new TouchStrip(UserDefaults::standard(), &window_);
    window_.addToolBar(Qt::BottomToolBarArea, strip_);
    window_.setCentralWidget(new QWidget);
    new QHBoxLayout(window_.centralWidget());
  }
  // The managers are released while the base fixture's world still stands, so its TearDown comes
  // last.
  void TearDown() override {
    window_.close();
    spectrumManager_.reset();
    mapManager_.reset();
    MapViewWorld::TearDown();
  }

  void showWindow() {
    window_.setGeometry(60, 60, 1100, 520);
    window_.show();
    window_.activateWindow();
    // Keyboard focus only takes effect in an active window, so focus() depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  // The first settle lets the focus change be processed before the strip is rebuilt, the second
  // lets the rebuilt strip take effect before its items are looked up.
  void focus(QWidget& pane) {
    pane.setFocus(Qt::OtherFocusReason);
    settle();
    strip_->rebuild();
    settle();
  }
  // Handles what is already queued, then keeps the event loop running for 50 ms for timers and
  // replies from the X server.
  static void settle() {
    QApplication::processEvents();
    QTest::qWait(50);
  }
  // Opens the pane group's pop-up strip and answers the widget of identifier in it.
  QWidget* groupItem(std::string_view identifier) {
    auto* popover = qobject_cast<QToolButton*>(strip_->itemWidget(ids::displayPanePopover));
    QWidget* popup = strip_->popupStrip(ids::displayPanePopover);
    if (popover == nullptr || popup == nullptr) return nullptr;
    QTest::mousePress(popover, Qt::LeftButton);
    // Null means that the button or pop-up is missing, or that the pop-up did not show in time, so
    // callers assert on the result.
    if (!QTest::qWaitFor([popup] { return popup->isVisible(); }, guiWaitLimitMs)) return nullptr;
    return strip_->itemWidget(identifier);
  }

  // The tick labels of the x axis lie where the range from..to puts their values, and the peak at
  // peakMz reaches the top quarter of the curve in its column.
  void expectDrawnFor(Spectrum_Display& pane, double from, double to, double peakMz, std::string_view screenshot) {
    // The data range is compared first because every column below is computed from the expected
    // from and to, not from the range actually shown.
    const Rect shown = spectrumManager_->displayedDataBounds();
    EXPECT_NEAR(shown.x, from, 1e-3);
    EXPECT_NEAR(shown.maxX(), to, 1e-3);
    settle();
    const QImage picture = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(picture, screenshot);
    const QRgb background = pane.backgroundColor().rgb();
    const QRect curve = pane.layers().viewOfSpectrum()->geometry();
    const QRect axis = pane.layers().viewOfXAxis()->geometry();
    // Linear map from data to picture column. For 403.285 to 406.715, the value 405.0 gives 1.715
    // / 3.43 = 0.5, the middle of the curve.
    const auto columnOf = [&](double x) { return curve.left() + static_cast<int>(std::lround((x - from) / (to - from) * curve.width())); };

    int labels = 0;
    for (const std::shared_ptr<Drawable>& drawing : spectrumManager_->xAxisDisplayManager().drawObjects()) {
      const auto* element = dynamic_cast<const DrawElement*>(drawing.get());
      // Path graphics are passed over; the remaining draw elements count as labels, placed by
      // their dataX().
      if (element == nullptr || std::holds_alternative<BezierPath>(element->graphic())) continue;
      const double tick = element->dataX();
      // Ticks on or beyond either end are left out, since their probe would reach past the range.
      if (!(tick > from && tick < to)) continue;
      ++labels;
      EXPECT_TRUE(inkIn(picture, QRect(columnOf(tick) - 4, axis.top(), 9, axis.height()), background))
          << "no label ink at " << tick;
    }
    // Without this count, an axis with no labels would pass the loop above unchecked.
    EXPECT_GE(labels, 2) << "the axis labels the range";
    const QRect peakTop(columnOf(peakMz) - 2, curve.top(), 5, curve.height() / 4);
    EXPECT_TRUE(inkIn(picture, peakTop, background)) << "the peak stands where the range puts it";
    // Probes a tenth of the way into the range, at 403.628 for the first picture. Blank pixels
    // here show that the ink at the peak is not just a filled pane.
    const QRect sideTop(columnOf(from + 0.1 * (to - from)) - 2, curve.top(), 5, curve.height() / 4);
    EXPECT_FALSE(inkIn(picture, sideTop, background)) << "nothing tall away from the peak";
  }

  QMainWindow window_;
  // Owned by window_ as its child, so it is never deleted here.
  TouchStrip* strip_ = nullptr;
  std::shared_ptr<Spectrum_DisplayManager> spectrumManager_;
  std::shared_ptr<ChromatogramMap_DisplayManager> mapManager_;
};

TEST_F(ZoomStepsPicture, ThreeZoomInClicksAPinchAndTheMapsStainingSliderOnTheStrip) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  RegisteredRunOperations operations(delegate_.services());
  Spectrum* atTenMinutes = spectrumAtTimePoint(*run, 10.0);
  ASSERT_NE(atTenMinutes, nullptr);
  spectrumManager_ = makeManager<Spectrum_DisplayManager>(
      paneEnvironment, std::string(Spectrum_DisplayManager::spectrumViewNib), atTenMinutes);
  auto* pane = dynamic_cast<Spectrum_Display*>(spectrumManager_->view());
  ASSERT_NE(pane, nullptr);
  mapManager_ = makeManager<ChromatogramMap_DisplayManager>(
      paneEnvironment, std::string(ChromatogramMap_DisplayManager::chromatogramMapNib), run);
  mapManager_->setScreenPixelsSource([] { return screen; });
  auto* map = dynamic_cast<Map_Display*>(mapManager_->view());
  ASSERT_NE(map, nullptr);
  window_.centralWidget()->layout()->addWidget(pane);
  window_.centralWidget()->layout()->addWidget(map);
  showWindow();
  // The map data arrives while the event loop runs, so the test waits for it before going on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return mapManager_->mapData().mapData != nullptr; }, guiWaitLimitMs));
  ASSERT_TRUE(extractionsDone(*mapManager_));
  // Centres the 10-wide range on the peak at 405, so symmetrical zooms keep the peak in the middle
  // column.
  spectrumManager_->drawSpectrumFromXToX(400.0, 410.0);

  // Three clicks on "Zoom In": 400-410, 401.5-408.5, 402.55-407.45, 403.285-406.715.
  focus(*pane);
  // Each click takes 15% of the current width off both sides: 1.5 of 10, then 1.05 of 7, then
  // 0.735 of 4.9, leaving 3.43. The pop-up is opened and the button looked up afresh every time.
  for (int click = 0; click < 3; ++click) {
    auto* zoomIn = qobject_cast<QToolButton*>(groupItem(ids::zoomIn));
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_EQ(zoomIn->text(), QStringLiteral("Zoom In"));
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    settle();
  }
  expectDrawnFor(*pane, 403.285, 406.715, 405.0, "zoom-steps-spectrum-three-zoom-ins");
  // Each click adds one entry to the history, and that entry is zeroRect rather than the range it
  // left.
  EXPECT_EQ(spectrumManager_->axisIntervalStack(), std::vector<Rect>(3, zeroRect));

  // A pinch to twice the size about the peak: half the width about it, one entry in the history.
  const Rect before = spectrumManager_->displayedDataBounds();
  DrawContainer& curve = *pane->layers().viewOfSpectrum();
  const double peakInCurve = (405.0 - before.x) / before.width * curve.width();
  // The event is sent to the pane, so the point over the peak is converted from the curve's
  // coordinates to the pane's.
  const QPointF fingers = curve.mapTo(pane, QPointF(peakInCurve, curve.height() / 2.0));
  // The zoom values add up: 1 + 0.6 + 0.4 = 2. Multiplying the steps would give 1.6 x 1.4 = 2.24
  // and miss the range expected below.
  for (const auto& [type, value] : std::vector<std::pair<Qt::NativeGestureType, double>>{
           {Qt::BeginNativeGesture, 0.0}, {Qt::ZoomNativeGesture, 0.6}, {Qt::ZoomNativeGesture, 0.4}, {Qt::EndNativeGesture, 0.0}}) {
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, fingers, fingers, pane->mapToGlobal(fingers),
                              value, QPointF());
    QApplication::sendEvent(pane, &event);
    if (type == Qt::ZoomNativeGesture) settle();
  }
  // The peak keeps its relative place while the width halves: 403.285 + 0.8575 = 404.1425, and
  // 1.715 further on is 405.8575.
  const double from = before.x + (405.0 - before.x) / 2.0;
  expectDrawnFor(*pane, from, from + before.width / 2.0, 405.0, "zoom-steps-spectrum-pinched");
  // The newest entry is at the front. Had each zoom event added its own, the front would hold the
  // range between the two steps instead of the one before the pinch.
  EXPECT_EQ(spectrumManager_->axisIntervalStack()[0], before);

  // The map's strip slider moves the map's own staining slider.
  focus(*map);
  NormalizationSlider& own = *map->viewOfMap()->normalizationSlider();
  auto* staining = qobject_cast<QSlider*>(groupItem(ids::stainingLevel));
  ASSERT_NE(staining, nullptr);
  const double ownBefore = own.doubleValue();
  // Setting the value in code still emits the slider's change signal, which stands in for a drag
  // to a tenth of its travel.
  staining->setValue(TouchStrip::sliderSteps / 10);
  const double expected = own.doubleMinimum() + (own.doubleMaximum() - own.doubleMinimum()) / 10.0;
  // The tolerance, a thousandth of the slider's range, absorbs the rounding to whole strip steps.
  EXPECT_NEAR(own.doubleValue(), expected, 1e-3 * (own.doubleMaximum() - own.doubleMinimum()));
  // Guards against a slider that already stood at a tenth, where the check above would pass
  // without any movement.
  EXPECT_NE(own.doubleValue(), ownBefore);
  settle();
  // Grabs the whole screen rather than the pane, so the strip and its pop-up are in the picture
  // too. It is saved only, not probed.
  saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "zoom-steps-map-staining-from-the-strip");
}

}  // namespace
}  // namespace tessivane::testing
