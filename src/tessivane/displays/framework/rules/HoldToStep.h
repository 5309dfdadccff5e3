// HoldToStep - how a held arrow key steps. For the first 0.66 s after the press no key event steps;
// the first event after that enters stepping without a step of its own. From then on each key event
// (repeat or release) makes at most one step, and only when more than 0.025 s have passed since the
// last one; the stride starts at 1 and doubles after every further second of holding, up to 8.
#pragma once

namespace tessivane {

class HoldToStep {
public:
  explicit HoldToStep(double pressTime);

  // A key repeat or the release at `time`: the stride of the step it makes, 0 for none.
  int keyEvent(double time);
  bool isStepping() const { return stepping_; }

private:
  double pressTime_;
  bool stepping_ = false;
  int stride_ = 1;
  double accelerationMark_ = 0.0;
  double lastStep_ = 0.0;
};

}  // namespace tessivane
