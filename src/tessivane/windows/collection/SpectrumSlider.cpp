/*
 * Turns mouse gestures on an integer slider into calls with doubles on a spectrum pane. A left
 * press runs the set-up callback, which may engage a pane, or sends to one already engaged; value
 * changes follow while pressed_ holds. The release sends the final value, drops the pane and then
 * calls the released callback.
 */
#include "tessivane/windows/collection/SpectrumSlider.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QMouseEvent>

#include "tessivane/displays/framework/SpectrumPaneAccess.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {

SpectrumSlider::SpectrumSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(0, steps);
  setValue(exactStep_);
  connect(this, &QSlider::valueChanged, this, [this](int) {
    if (pressed_) moved();
  });
}

SpectrumSliderSetting::Setting SpectrumSlider::setting() const { return {minimum_, maximum_, doubleValue()}; }

void SpectrumSlider::setSetting(const SpectrumSliderSetting::Setting& setting) {
  // setValue emits valueChanged before it returns, so the flag is down for the call and restored
  // after it; a set-up that sets the range mid-press keeps its gesture.
  const bool wasPressed = pressed_;
  pressed_ = false;  // a set value is no move of the user
  minimum_ = setting.minimum;
  maximum_ = setting.maximum;
  exactValue_ = setting.value;
  exactStep_ = stepOfValue(setting.value);
  setValue(exactStep_);
  pressed_ = wasPressed;
}

// In a range of 0 to 1, 0.3333333 stands at step 333333 and reads back exactly until the knob
// leaves that step.
double SpectrumSlider::doubleValue() const { return value() == exactStep_ ? exactValue_ : valueOfStep(value()); }

int SpectrumSlider::stepOfValue(double value) const {
  const double span = maximum_ - minimum_;
  if (!(span > 0.0) || !std::isfinite(span) || !std::isfinite(value)) return 0;
  return static_cast<int>(std::lround(std::clamp((value - minimum_) / span, 0.0, 1.0) * steps));
}

double SpectrumSlider::valueOfStep(int step) const {
  return minimum_ + (maximum_ - minimum_) * static_cast<double>(step) / steps;
}

void SpectrumSlider::engage(QWidget* paneWidget, SpectrumPaneAccess& pane, Action action) {
  paneWidget_ = paneWidget;
  pane_ = &pane;
  action_ = action;
}

void SpectrumSlider::returnToIdle() {
  action_ = Action::setUp;
  paneWidget_ = nullptr;
  pane_ = nullptr;
}

void SpectrumSlider::pressed(bool optionHeld) {
  pressed_ = true;
  if (isIdle()) {
    if (setUp_) setUp_(optionHeld);
    return;
  }
  sendEngagedAction(false);
}

void SpectrumSlider::moved() {
  // An idle slider sets up on the press only.
  if (!isIdle()) sendEngagedAction(false);
}

void SpectrumSlider::releasedAfterPress() {
  pressed_ = false;
  if (isIdle()) return;
  const Action was = action_;
  sendEngagedAction(true);
  returnToIdle();
  if (released_) released_(was);
}

void SpectrumSlider::sendEngagedAction(bool released) {
  // paneWidget_ turns null when the widget is destroyed but the bare pane_ does not, so the widget
  // guards the calls below.
  if (paneWidget_ == nullptr || pane_ == nullptr) {
    returnToIdle();
    return;
  }
  if (action_ == Action::shiftX) pane_->shiftX(doubleValue(), released);
  // The value is mirrored within the range: from 1 to 5, a knob at 2 sends 4.
  if (action_ == Action::scaleX) pane_->scaleX(minimum_ + maximum_ - doubleValue(), released);
}

void SpectrumSlider::mousePressEvent(QMouseEvent* event) {
  // Runs before QSlider handles the press, so a value change made by that press already reaches a
  // pane the set-up engaged.
  if (event->button() == Qt::LeftButton) pressed(ModifierMap::fromQt(event->modifiers()).option);
  QSlider::mousePressEvent(event);
}

void SpectrumSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && pressed_) releasedAfterPress();
}

}  // namespace tessivane
