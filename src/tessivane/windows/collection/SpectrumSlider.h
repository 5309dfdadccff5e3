// SpectrumSlider - the slider in the band below a collection window's panes that slides or zooms
// the active spectrum pane. It holds doubles over a million steps and sends its action on the left
// press, on every move while pressed and on the release.
//
// Idle, its action is the grid view's set-up: a left press calls it with the Option state, and it
// may engage the slider with a spectrum pane, which then receives every move (shiftX or scaleX)
// until the release; after the release the slider is idle again. Moves of an idle slider send
// nothing. Main thread only.
#pragma once

#include <functional>

#include <QtCore/QPointer>
#include <QtWidgets/QSlider>

#include "tessivane/windows/collection/rules/SpectrumSliderSetting.h"

namespace tessivane {

class SpectrumPaneAccess;

class SpectrumSlider : public QSlider {
public:
  static constexpr int steps = 1'000'000;
  enum class Action { setUp, shiftX, scaleX };
  // The idle action: the press held Option.
  using SetUp = std::function<void(bool optionHeld)>;
  // After the release of an engaged slider, with the action it had.
  using Released = std::function<void(Action action)>;

  explicit SpectrumSlider(QWidget* parent = nullptr);

  // ---- Range and value in doubles
  SpectrumSliderSetting::Setting setting() const;
  void setSetting(const SpectrumSliderSetting::Setting& setting);
  double doubleValue() const;
  int stepOfValue(double value) const;
  double valueOfStep(int step) const;

  // ---- Targets
  void setSetUpAction(SetUp setUp) { setUp_ = std::move(setUp); }
  void setReleasedAction(Released released) { released_ = std::move(released); }
  Action action() const { return action_; }
  bool isIdle() const { return action_ == Action::setUp; }
  // pane receives shiftX or scaleX until the release; pane must be a widget.
  void engage(QWidget* paneWidget, SpectrumPaneAccess& pane, Action action);
  void returnToIdle();

  // The press, moves and release of a gesture, as the mouse sends them (also for tests).
  void pressed(bool optionHeld);
  void moved();
  void releasedAfterPress();

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void sendEngagedAction(bool released);

  double minimum_ = 0.0;
  double maximum_ = 1.0;
  // The value last set, kept exactly while the knob stands at its step.
  double exactValue_ = 0.5;
  int exactStep_ = steps / 2;
  Action action_ = Action::setUp;
  QPointer<QWidget> paneWidget_;
  SpectrumPaneAccess* pane_ = nullptr;
  SetUp setUp_;
  Released released_;
  bool pressed_ = false;
};

}  // namespace tessivane
