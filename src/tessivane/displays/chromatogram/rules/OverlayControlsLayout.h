// OverlayControlsLayout - where the controls of a map's overlays sit in the map view (points, y up):
// the staining slider of the topmost overlay 6 points from the right edge and 14 from the top and
// bottom, its upper and lower intensity fields directly above and below it, the transparency slider
// at the bottom 30 points from the right edge and the overlay menu at the top 40 points from it.
// The controls show only in a map view wider than 230 points, while the pointer is over the strip
// along its right edge.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

struct OverlayControlFrames {
  Rect stainingSlider;
  Rect upperField;
  Rect lowerField;
  Rect transparencySlider;
  Rect menuButton;
};

OverlayControlFrames overlayControlFrames(double viewWidth, double viewHeight);

// Whether a map view of that width has room for the controls.
bool overlayControlsFit(double viewWidth);

// The strip along the right edge over which the pointer reveals the controls: five times the width
// of the map's own staining slider, rounded up, over the full height.
Rect overlayControlStrip(double viewWidth, double viewHeight, double stainingSliderWidth);

// Takes the next colour for a new overlay: the last of the stack, which moves to its front, so the
// colours cycle from the end of the stack towards its start. Nothing for an empty stack.
template <typename Colour>
const Colour* takeColourFromStack(std::vector<Colour>& stack) {
  if (stack.empty()) return nullptr;
  Colour taken = std::move(stack.back());
  stack.pop_back();
  stack.insert(stack.begin(), std::move(taken));
  return &stack.front();
}

}  // namespace tessivane
