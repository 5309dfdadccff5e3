// MapDisplayLabels - the movable labels of a map pane: fixed labels of the selected peaks and
// movable text labels, kept as MapLabel children of the pane and placed over the info layer by the
// map's coordinates (PaneLabels). It answers what else the labels ask of their pane. Owned by its pane;
// main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QtGui/QTransform>

#include "tessivane/displays/common/PaneLabels.h"
#include "tessivane/displays/graph/MapLabel.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"

namespace tessivane {

class Map_Display;
class Map_DisplayManager;

class MapDisplayLabels final : public PaneLabels<MapLabel> {
public:
  MapDisplayLabels(Map_Display& pane, Map_DisplayManager& manager);

  // A fixed label at the most intense point of each selection area that has one, "(m/z; time)" (with
  // "ManualYLabeling" "(m/z; intensity; time)"); the areas go.
  void labelSelectedPeaks();
  // A movable label of text at mz, three quarters up the displayed times; nothing for an empty text.
  void addTextLabel(const std::string& text, double mz);
  void insertLabels(const LabelRecords& records);

  // ---- LabelHost
  const void* labelCoordinateMaster() const override;
  QTransform labelDataToViewTransformation() const override;
  DrawContainer* labelPlacementLayer() const override;
  Rect labelDataRange() const override;
  LabelDataPoint labelDataPointOfText(std::string_view text) const override;

private:
  Map_Display& pane_;
  Map_DisplayManager& manager_;
};

}  // namespace tessivane
