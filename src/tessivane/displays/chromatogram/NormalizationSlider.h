// NormalizationSlider - the vertical slider with which the staining level of a map is set. It holds
// doubles over a million steps; while the knob is pressed or dragged a small label at the knob shows
// the value (below the knob while Option is held), and when the mouse goes up the label hides and an
// optional completion runs, so that an owner can react once per drag while valueChanged is sent
// continuously. Main thread only.
#pragma once

#include <functional>

#include <QtWidgets/QSlider>

#include "platform/text/NumberFormatter.h"

class QLabel;

namespace tessivane {

class NormalizationSlider : public QSlider {
public:
  static constexpr int steps = 1'000'000;

  explicit NormalizationSlider(QWidget* parent = nullptr);

  double doubleMinimum() const { return minimum_; }
  double doubleMaximum() const { return maximum_; }
  void setDoubleRange(double minimum, double maximum);
  double doubleValue() const;
  void setDoubleValue(double value);
  // The step of a value inside the range and back.
  int stepOfValue(double value) const;
  double valueOfStep(int step) const;

  QLabel* valueTextField() const { return valueLabel_; }
  void setCompletionBlock(std::function<void()> block) { completionBlock_ = std::move(block); }
  // Sets the geometry, made taller than wide (a height below the width becomes width + 2).
  void setFrame(const QRect& frame);
  // Whether Option was held at the last press or move of the knob.
  bool optionHeld() const { return optionHeld_; }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void placeValueLabel();

  double minimum_ = 0.0;
  double maximum_ = 1.0;
  bool optionHeld_ = false;
  QLabel* valueLabel_;
  NumberFormatter formatter_;
  std::function<void()> completionBlock_;
};

}  // namespace tessivane
