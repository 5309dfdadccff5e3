/*
 * Lets a vertical slider with whole steps stand for a range of real numbers, and shows the value
 * beside the knob while the mouse drags it. The slider's integer position is the only record of
 * the value, which is worked out from minimum_ and maximum_ on each request, so a value set is
 * rounded to the nearest step. The completion callback runs on mouse release, not during the drag.
 */
#include "tessivane/displays/chromatogram/NormalizationSlider.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>

#include "tessivane/displays/chromatogram/rules/StainingControls.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {
namespace {

constexpr int labelWidth = 30;
constexpr int labelHeight = 12;

NumberFormatter stainingValueFormatter() {
  NumberFormatter formatter;
  formatter.setStyle(NumberFormatter::Style::scientific);
  formatter.setExponentSymbol("e");
  formatter.setGroupingSeparator(" ");
  formatter.setUsesGroupingSeparator(true);
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(1);
  return formatter;
}

}  // namespace

NormalizationSlider::NormalizationSlider(QWidget* parent)
    : QSlider(Qt::Vertical, parent), valueLabel_(new QLabel(this)), formatter_(stainingValueFormatter()) {
  setRange(0, steps);
  setTickPosition(QSlider::TicksBelow);
  // An interval as long as the whole range leaves tick marks at the two ends only.
  setTickInterval(steps);
  valueLabel_->setGeometry(0, 0, labelWidth, labelHeight);
  valueLabel_->setAutoFillBackground(true);
  valueLabel_->setStyleSheet("background-color: #0a64d8; color: white; font-size: 9px;");
  valueLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  valueLabel_->hide();
}

void NormalizationSlider::setDoubleRange(double minimum, double maximum) {
  if (!std::isfinite(minimum) || !std::isfinite(maximum)) return;
  // Read before the bounds change, because the same step stands for another number afterwards. A
  // value of 5 sits halfway in 0 to 10 but must move to a quarter of the way in 0 to 20. A value
  // outside the new range ends at its nearer bound.
  const double value = doubleValue();
  minimum_ = minimum;
  maximum_ = maximum;
  setDoubleValue(value);
}

double NormalizationSlider::doubleValue() const { return valueOfStep(value()); }

void NormalizationSlider::setDoubleValue(double value) { setValue(stepOfValue(value)); }

int NormalizationSlider::stepOfValue(double value) const {
  const double span = maximum_ - minimum_;
  // Written as a negated comparison so that a span that is not a number is caught along with an
  // empty or reversed range.
  if (!(span > 0.0) || !std::isfinite(value)) return 0;
  return static_cast<int>(std::lround(std::clamp((value - minimum_) / span, 0.0, 1.0) * steps));
}

double NormalizationSlider::valueOfStep(int step) const {
  return minimum_ + (maximum_ - minimum_) * static_cast<double>(step) / steps;
}

// Position and width are taken as given, but the height is corrected for the width and may differ
// from the frame's.
void NormalizationSlider::setFrame(const QRect& frame) {
  setGeometry(frame.x(), frame.y(), frame.width(),
              static_cast<int>(correctedSliderHeight(frame.width(), frame.height())));
}

// With a slider 200 high, a label whose upper edge is at 150 from the bottom is placed 50 from the
// top. When no frame results, the label is hidden.
void NormalizationSlider::placeValueLabel() {
  valueLabel_->setText(QString::fromStdString(formatter_.stringFromNumber(doubleValue())));
  const std::optional<Rect> frame = sliderValueLabelFrame(SliderLabelPlacement{
      .sliderBounds = Rect{0, 0, static_cast<double>(width()), static_cast<double>(height())},
      .labelWidth = labelWidth,
      .labelHeight = labelHeight,
      .knobThickness = static_cast<double>(style()->pixelMetric(QStyle::PM_SliderLength, nullptr, this)),
      .value = doubleValue(),
      .minimum = minimum_,
      .maximum = maximum_,
      .option = optionHeld_});
  if (!frame) {
    valueLabel_->hide();
    return;
  }
  // The frame is in y-up coordinates; the widget's y runs down.
  valueLabel_->setGeometry(static_cast<int>(frame->x), height() - static_cast<int>(frame->maxY()), labelWidth,
                           labelHeight);
  valueLabel_->show();
}

void NormalizationSlider::mousePressEvent(QMouseEvent* event) {
  optionHeld_ = ModifierMap::fromQt(event->modifiers()).option;
  QSlider::mousePressEvent(event);
  // Follows the base class handler, which may move the knob, so that the label shows the new
  // value.
  placeValueLabel();
}

void NormalizationSlider::mouseMoveEvent(QMouseEvent* event) {
  optionHeld_ = ModifierMap::fromQt(event->modifiers()).option;
  QSlider::mouseMoveEvent(event);
  if (event->buttons() & Qt::LeftButton) placeValueLabel();
}

void NormalizationSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  valueLabel_->hide();
  // Called after the base class has handled the release, so the callback reads the final value.
  if (completionBlock_) completionBlock_();
}

}  // namespace tessivane
