// Tests of the spectrum pane's zoom steps, its pinch through the platform's gesture events and its
// items on the touch strip: the ranges drawn, the view history, the scaled layers during a pinch
// and the scroll slider's range, moves and release.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <utility>

#include <QtCore/QPointer>
#include <QtGui/QNativeGestureEvent>
#include <QtGui/QTransform>
#include <QtGui/QWheelEvent>
#include <QtGui/QPointingDevice>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSlider>

#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayPinch.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane::testing {
namespace {

namespace ids = TouchBarIdentifiers;

class HeldScheduler final : public DelayedTaskScheduler {
public:
  void scheduleAfter(std::chrono::nanoseconds /*delay*/, Task task) override { tasks.push_back(std::move(task)); }
  std::vector<Task> tasks;
};

class SpectrumZoomStepsTest : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    paneEnvironment.delayedTasks = &scheduler_;  // the panes' delayed work waits for the test
  }
  // A shown pane, in a parent widget, of a spectrum from 300 to 2000 shown from 400 to 500.
  Spectrum_Display& shownPane() {
    SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(300.0, 2000.0, 0.5, {450.0, 800.0}));
    manager_ = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                    std::string(Spectrum_DisplayManager::spectrumViewNib), &spectrum);
    manager_->setDeviceWidth(800);
    auto* pane = dynamic_cast<Spectrum_Display*>(manager_->view());
    EXPECT_NE(pane, nullptr);
    pane->setParent(&parent_);
    parent_.resize(800, 400);
    pane->resize(800, 400);
    parent_.show();
    manager_->drawSpectrumFromXToX(400.0, 500.0);
    return *pane;
  }
  Rect shown() const { return manager_->displayedDataBounds(); }
  void expectShown(double from, double to) const {
    EXPECT_NEAR(shown().x, from, 1e-6);
    EXPECT_NEAR(shown().maxX(), to, 1e-6);
  }
  void pinch(Spectrum_Display& pane, Qt::NativeGestureType type, double value, QPointF at) {
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, pane.mapToGlobal(at), value, QPointF());
    QApplication::sendEvent(&pane, &event);
  }
  // A pane position over the middle of the curve.
  static QPointF curveMiddle(const Spectrum_Display& pane) {
    const QRect curve = pane.layers().viewOfSpectrum()->geometry();
    return QPointF(curve.center());
  }

  HeldScheduler scheduler_;
  QWidget parent_;
  std::shared_ptr<Spectrum_DisplayManager> manager_;
};

TEST_F(SpectrumZoomStepsTest, ZoomStepsDrawNarrowerAndWiderRangesAndLeaveTheHistory) {
  Spectrum_Display& pane = shownPane();
  pane.performAction(DisplayPane::zoomXInSelector, nullptr);
  expectShown(415.0, 485.0);
  EXPECT_EQ(pane.paneMagnification().factor(), 1.0) << "the pane's picture is not magnified";
  pane.performAction(DisplayPane::zoomXOutSelector, nullptr);
  expectShown(399.999, 500.001);
  manager_->drawSpectrumFromXToX(305.0, 405.0);
  pane.performAction(DisplayPane::zoomXOutSelector, nullptr);
  expectShown(300.0, 426.43);
  EXPECT_EQ(manager_->axisIntervalStack(), std::vector<Rect>(3, zeroRect));
}

TEST_F(SpectrumZoomStepsTest, ThePaneGroupEndsWithTheScrollSliderOverTheSpectrum) {
  Spectrum_Display& pane = shownPane();
  const std::optional<TouchBarItem> group = pane.touchBarMakeItemForIdentifier(*pane.touchBar(), ids::displayPaneGroup);
  ASSERT_TRUE(group && group->bar);
  const std::vector<std::string> expected{std::string(ids::hideView), std::string(ids::focusView), std::string(ids::unfocusView),
                                          std::string(ids::zoomIn),   std::string(ids::zoomOut),   std::string(ids::shiftX)};
  EXPECT_EQ(group->bar->defaultItemIdentifiers, expected);
  EXPECT_EQ(group->bar->customizationAllowedItemIdentifiers, expected);

  const std::optional<TouchBarItem> slider = pane.touchBarMakeItemForIdentifier(*group->bar, ids::shiftX);
  ASSERT_TRUE(slider);
  EXPECT_EQ(slider->kind, TouchBarItemKind::slider);
  EXPECT_EQ(slider->customizationLabel, "Scroll Spectrum");
  EXPECT_EQ(slider->action, "shiftX:");
  EXPECT_DOUBLE_EQ(slider->minimumValue, 300.0);
  EXPECT_DOUBLE_EQ(slider->maximumValue, 2000.0);
  EXPECT_DOUBLE_EQ(slider->value, 450.0);
  const std::optional<TouchBarItem> zoomIn = pane.touchBarMakeItemForIdentifier(*group->bar, ids::zoomIn);
  ASSERT_TRUE(zoomIn);
  EXPECT_EQ(zoomIn->title, "Zoom In");
  EXPECT_EQ(zoomIn->action, "zoomXIn:");

  // A move centres the range on the slider's value; the release aims the slider at the grid.
  QSlider sender;
  sender.setProperty(TouchStrip::sliderValueProperty, 1000.0);
  pane.performAction(Spectrum_Display::shiftXSelector, &sender);
  expectShown(950.0, 1050.0);
  EXPECT_FALSE(sender.property(TouchStrip::sliderActionProperty).isValid());
  sender.setProperty(TouchStrip::sliderValueProperty, 1200.0);
  sender.setProperty(TouchStrip::sliderReleasedProperty, true);
  pane.performAction(Spectrum_Display::shiftXSelector, &sender);
  expectShown(1150.0, 1250.0);
  EXPECT_EQ(sender.property(TouchStrip::sliderActionProperty).toByteArray(), QByteArray("setUpSpectrumSlider:"));
  EXPECT_EQ(sender.property(TouchStrip::sliderTargetProperty).value<QPointer<QObject>>().data(), &parent_);
}

TEST_F(SpectrumZoomStepsTest, APinchScalesTheCurveWhileItLastsAndDrawsOnceAtItsEnd) {
  Spectrum_Display& pane = shownPane();
  DrawContainer& curve = *pane.layers().viewOfSpectrum();
  const QTransform before = curve.dataToViewTransformation();
  const QPointF middle = curveMiddle(pane);
  pinch(pane, Qt::BeginNativeGesture, 0.0, middle);
  pinch(pane, Qt::ZoomNativeGesture, 0.5, middle);
  pinch(pane, Qt::ZoomNativeGesture, 0.5, middle);
  expectShown(400.0, 500.0);  // nothing drawn from data yet
  const QPointF xAtMiddle = curve.viewPointFromWidget(curve.mapFrom(&pane, middle));
  const QPointF data = before.inverted().map(xAtMiddle);
  EXPECT_NEAR(curve.dataToViewTransformation().map(data).x(), xAtMiddle.x(), 1e-6) << "the point under the fingers stays";
  EXPECT_NEAR(curve.dataToViewTransformation().m11(), 2.0 * before.m11(), 1e-9) << "x scaled by 1 + 0.5 + 0.5";
  ASSERT_TRUE(pane.pinching().pinchBounds().has_value());
  EXPECT_NEAR(pane.pinching().pinchBounds()->width, curve.width() / 2.0, 1e-9);

  pinch(pane, Qt::EndNativeGesture, 0.0, middle);
  EXPECT_FALSE(pane.pinching().pinchBounds().has_value());
  EXPECT_NEAR(shown().width, 50.0, 1e-6);
  EXPECT_NEAR(shown().x + shown().width / 2.0, data.x(), 0.05) << "about the fingers";
  EXPECT_NEAR(manager_->axisIntervalStack()[0].x, 400.0, 1e-6) << "one entry: the range before";
  EXPECT_EQ(manager_->axisIntervalStack()[1], zeroRect);
}

// Without a touchpad: the wheel turned with Ctrl pinches, a notch a step of 0.1, and the pinch
// ends once the wheel rests.
TEST_F(SpectrumZoomStepsTest, TheWheelWithCommandPinchesAndEndsOnceItRests) {
  Spectrum_Display& pane = shownPane();
  const QPointF middle = curveMiddle(pane);
  for (int notch = 0; notch < 5; ++notch) {
    QWheelEvent wheel(middle, pane.mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pane, &wheel);
  }
  expectShown(400.0, 500.0);  // nothing drawn while the wheel turns
  ASSERT_TRUE(pane.pinching().pinchBounds().has_value());
  for (const auto& task : std::exchange(scheduler_.tasks, {})) task();  // only the last turn's rest check ends it
  EXPECT_FALSE(pane.pinching().pinchBounds().has_value());
  EXPECT_NEAR(shown().width, 100.0 / 1.5, 1e-6);
  EXPECT_NEAR(manager_->axisIntervalStack()[0].x, 400.0, 1e-6) << "the range before is the history's";
}

TEST_F(SpectrumZoomStepsTest, PinchesOutOfRangeOrWithoutBeginOrEndStayWithinTheSpectrum) {
  Spectrum_Display& pane = shownPane();
  const QPointF middle = curveMiddle(pane);
  // No begin: the first step begins it. Far below -1 the scale stops at 0.05: the whole spectrum.
  pinch(pane, Qt::ZoomNativeGesture, -3.0, middle);
  ASSERT_TRUE(pane.pinching().pinchBounds().has_value());
  EXPECT_TRUE(std::isfinite(pane.pinching().pinchBounds()->x));
  EXPECT_GT(pane.pinching().pinchBounds()->width, 0.0);
  pinch(pane, Qt::EndNativeGesture, 0.0, middle);
  expectShown(300.0, 2000.0);
  // An end without a begin, and a pinch that ends where it began, change nothing.
  pinch(pane, Qt::EndNativeGesture, 0.0, middle);
  pinch(pane, Qt::BeginNativeGesture, 0.0, middle);
  pinch(pane, Qt::ZoomNativeGesture, 0.4, middle);
  pinch(pane, Qt::ZoomNativeGesture, -0.4, middle);
  pinch(pane, Qt::EndNativeGesture, 0.0, middle);
  expectShown(300.0, 2000.0);
  EXPECT_EQ(manager_->axisIntervalStack()[1], zeroRect) << "one entry, from the first pinch";
}

}  // namespace
}  // namespace tessivane::testing
