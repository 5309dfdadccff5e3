#include "tessivane/displays/framework/FrontLayerFeedback.h"

#include <algorithm>

namespace tessivane {

void FrontLayerFeedback::show(DrawContainer::Drawables elements, const Rect& dirty) {
  DrawContainer::Drawables all = layer_.drawElements();
  std::erase_if(all, [this](const std::shared_ptr<Drawable>& element) {
    return std::find(own_.begin(), own_.end(), element) != own_.end();
  });
  all.insert(all.end(), elements.begin(), elements.end());
  own_ = std::move(elements);
  layer_.setDrawElements(std::move(all), dirty);
}

}  // namespace tessivane
