// FrontLayerFeedback - the elements one gesture shows in a layer that other gestures and displays
// share: each change takes out exactly the elements this one put in before (by identity) and adds
// the new ones after the others, which stay as they were. Main thread only.
#pragma once

#include <span>

#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

class FrontLayerFeedback {
public:
  explicit FrontLayerFeedback(DrawContainer& layer) : layer_(layer) {}

  // Shows `elements` in place of those shown before; repaints dirty (the layer's view coordinates).
  void show(DrawContainer::Drawables elements, const Rect& dirty);
  // The same, repainting only the union of the areas: for feedback whose changes, though spread
  // over a large box, cover little of it.
  void show(DrawContainer::Drawables elements, std::span<const Rect> dirty);
  void clear(const Rect& dirty) { show({}, dirty); }
  void clear(std::span<const Rect> dirty) { show({}, dirty); }

private:
  DrawContainer& layer_;
  DrawContainer::Drawables own_;
};

}  // namespace tessivane
