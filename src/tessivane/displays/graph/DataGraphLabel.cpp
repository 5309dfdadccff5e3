// DataGraphLabel - a label on a data graph pane.
#include "tessivane/displays/graph/DataGraphLabel.h"

#include "tessivane/displays/graph/LabelHost.h"

namespace tessivane {

void DataGraphLabel::moveToLocation() {
  const std::optional<LabelPlacementGeometry> geometry = placementGeometry();
  // Without geometry the label keeps its frame and visibility.
  if (!geometry) return;
  if (!isShowableLabelLocation(location())) {
    hide();
    return;
  }
  // Read before applyViewFrame replaces it: the comparison below shows the label only when its
  // origin has changed, not for a new size alone.
  const Rect old = viewFrame();
  const DataGraphLabelPlacement placement = dataGraphLabelFrame(location(), *geometry, host()->labelDataRange());
  applyViewFrame(placement.frame);
  if (!placement.insideContainer) {
    hide();
  } else if (placement.frame.x != old.x || placement.frame.y != old.y) {
    show();
  }
}

}  // namespace tessivane
