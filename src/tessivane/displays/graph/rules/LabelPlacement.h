// LabelPlacement - where a movable label sits over a plot, and the data point a dragged label
// stands for.
//
// A label annotates a point in data coordinates. Its frame is proposed centred over the point's
// view position, half its text height above it; the frame's size stays what it is. All rectangles
// and points here are in the view coordinates (y up) of the container the label is placed in: the
// info layer of a spectrum or map pane, the graph view of a data graph pane. The three placement
// rules differ only in what happens at the edges:
// - spectrum labels: an axis on which the frame would cover data outside the spectrum's range is
//   corrected to 1 point inside the container's edge on that axis; the other axis is kept;
// - map labels: never corrected, a point outside the map puts its label outside the map view;
// - data graph labels: corrected as spectrum labels against the shown data, and hidden while the
//   frame is still not wholly inside the container.
// labelLocationOfFrame is the exact inverse of the proposal, so a label dropped where it was
// picked up keeps its location.
#pragma once

#include "tessivane/drawing/rules/Rects.h"
#include "tessivane/drawing/rules/ZoomArithmetic.h"

namespace tessivane {

struct LabelExtent {
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const LabelExtent&, const LabelExtent&) = default;
};

// What placement reads of the container and of the label.
struct LabelPlacementGeometry {
  ScaleAndOffset dataToView;  // the container's data-to-view map
  Rect containerBounds;       // the container's bounds in its view coordinates
  LabelExtent textSize;       // the size of the label's text
  LabelExtent frameSize;      // the size of the label's frame now
};

// A location with a coordinate that is not finite is not shown at all.
bool isShowableLabelLocation(Point location);

// The frame origin proposed for a view point: centred in x, half the text height above.
Point proposedLabelOrigin(Point viewPoint, LabelExtent textSize);

// The data point whose proposal is the frame's origin: the inverse of proposedLabelOrigin after
// the data-to-view map. A map that cannot be inverted gives the frame's origin unchanged.
Point labelLocationOfFrame(const Rect& frame, LabelExtent textSize, const ScaleAndOffset& dataToView);

Rect spectrumLabelFrame(Point location, const LabelPlacementGeometry& geometry, const Rect& spectrumDataRange);
Rect mapLabelFrame(Point location, const LabelPlacementGeometry& geometry);

struct DataGraphLabelPlacement {
  Rect frame;
  bool insideContainer = false;  // the label is shown only when its frame lies wholly inside
};
DataGraphLabelPlacement dataGraphLabelFrame(Point location, const LabelPlacementGeometry& geometry,
                                            const Rect& displayedDataBounds);

}  // namespace tessivane
