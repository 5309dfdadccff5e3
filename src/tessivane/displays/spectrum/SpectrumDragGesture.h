// SpectrumDragGesture - a drag of a spectrum pane, from the press to the release of its button:
//
//   tracking --move--> moved(event), tracking
//   tracking --release--> released(event), finished
//   tracking --a modifier key pressed or released--> modifiersChanged(), finished (only when the
//                                                    drag is given modifiersChanged; else ignored)
//
// The pane keeps moves outside the drag's area from it. Main thread only.
#pragma once

#include <functional>

#include "tessivane/displays/framework/Gesture.h"

namespace tessivane {

class SpectrumDragGesture : public Gesture {
public:
  struct Handlers {
    std::function<void(const GestureEvent&)> moved;
    std::function<void(const GestureEvent&)> released;
    std::function<void()> modifiersChanged;
  };

  explicit SpectrumDragGesture(Handlers handlers) : handlers_(std::move(handlers)) {}

  Progress move(const GestureEvent& event) override;
  Progress release(const GestureEvent& event) override;
  Progress key(const GestureEvent& event, bool pressed) override;

private:
  Handlers handlers_;
};

}  // namespace tessivane
