// HoldToStepGesture - a key held down that steps: begun by the key's press (whose own step is the
// caller's), it asks the hold-to-step rule at each repeat and at the release of that key, and calls
// step with the stride the rule answers. It ends at the release, after the step due then, and calls
// released. Other keys and presses are taken and dropped while the key is held.
#pragma once

#include <functional>
#include <optional>

#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/rules/HoldToStep.h"

namespace tessivane {

class HoldToStepGesture : public Gesture {
public:
  explicit HoldToStepGesture(std::function<void(int stride)> step, std::function<void()> released = {});

  Progress start(const GestureEvent& keyPress) override;
  Progress key(const GestureEvent& event, bool pressed) override;

private:
  std::function<void(int)> step_;
  std::function<void()> released_;
  int key_ = 0;
  std::optional<HoldToStep> hold_;
};

}  // namespace tessivane
