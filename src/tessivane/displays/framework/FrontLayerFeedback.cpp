/*
 * Swaps one gesture's drawables inside a shared layer, using own_ to remember which shared
 * pointers to take out next time.
 */
#include "tessivane/displays/framework/FrontLayerFeedback.h"

#include <algorithm>

#include <QtGui/QRegion>

namespace tessivane {

void FrontLayerFeedback::show(DrawContainer::Drawables elements, const Rect& dirty) {
  DrawContainer::Drawables all = layer_.drawElements();
  std::erase_if(all, [this](const std::shared_ptr<Drawable>& element) {
    return std::find(own_.begin(), own_.end(), element) != own_.end();
  });
  // Copied before the move into own_ below, which empties elements.
  all.insert(all.end(), elements.begin(), elements.end());
  own_ = std::move(elements);
  layer_.setDrawElements(std::move(all), dirty);
}

void FrontLayerFeedback::show(DrawContainer::Drawables elements, std::span<const Rect> dirty) {
  QRegion region;
  for (const Rect& area : dirty)
    if (!isEmptyRect(area)) region += layer_.widgetRectFromView(area).toAlignedRect();
  // The empty rectangle leaves repainting to the region update below.
  show(std::move(elements), Rect{});
  if (!region.isEmpty()) layer_.update(region);
}

}  // namespace tessivane
