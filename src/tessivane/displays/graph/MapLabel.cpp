// MapLabel - a label on a map pane.
#include "tessivane/displays/graph/MapLabel.h"

#include "tessivane/ui/NamedColors.h"

namespace tessivane {

MapLabel::MapLabel(QWidget* parent) : SpectrumLabel(parent) {
  setBackgroundColor(NamedColors::color(NamedColor::textBackgroundColor));
}

void MapLabel::setOpacityOfLabel(double opacity) {
  opacity_ = opacity;
  update();
}

void MapLabel::moveToLocation() {
  const std::optional<LabelPlacementGeometry> geometry = placementGeometry();
  if (!geometry) return;
  // A hidden label comes back on a later call, once its location can be shown.
  if (!isShowableLabelLocation(location())) {
    hide();
    return;
  }
  // No data range is passed, unlike for a spectrum label, so the frame follows from the location
  // alone.
  applyViewFrame(mapLabelFrame(location(), *geometry));
  show();
}

// Read from the text alone, so it works without a host.
LabelDataPoint MapLabel::dataPoint() const { return mapLabelDataPoint(text().string()); }

}  // namespace tessivane
