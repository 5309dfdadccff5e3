// LabelHost - what a pane offers the movable labels laid over it (SpectrumLabel and its kin).
//
// The coordinate master is the view whose data-to-view transform the labels use and whose
// "MasterCoordinateSystemChanged" they follow (the curve of a spectrum pane, the map view, the graph
// view). The placement layer is the container laid over the plot that labels are placed by: its
// bounds are where a label may be dragged and the edges spectrum labels are kept inside. Both have
// equal transforms, since the layer follows the master; using the master's transform keeps the
// labels right even when they hear of a change before the layer does. Main thread.
#pragma once

#include <string_view>

#include <QtGui/QTransform>

#include "tessivane/displays/graph/rules/LabelDataScan.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class DrawContainer;

class LabelHost {
public:
  virtual ~LabelHost() = default;

  // The sender of "MasterCoordinateSystemChanged" and its transform.
  virtual const void* labelCoordinateMaster() const = 0;
  virtual QTransform labelDataToViewTransformation() const = 0;
  virtual DrawContainer* labelPlacementLayer() const = 0;
  // The data range that spectrum labels and data graph labels keep within: the spectrum's range,
  // or the displayed data bounds of a graph.
  virtual Rect labelDataRange() const = 0;
  // The chromatographic point a spectrum label's text stands for, offered by an Option drag.
  virtual LabelDataPoint labelDataPointOfText(std::string_view text) const = 0;
  // A label was added, moved, edited or removed: the pane's stored state is written again.
  virtual void labelsChanged() = 0;
};

}  // namespace tessivane
