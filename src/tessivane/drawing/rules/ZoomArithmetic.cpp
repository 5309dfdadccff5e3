// ZoomArithmetic - the zoom maps of draw containers.
#include "tessivane/drawing/rules/ZoomArithmetic.h"

namespace tessivane {
namespace {

// Each zoom takes its scale from the ratio of extents given here, then picks the offset that puts
// the data origin on the origin of the view or frame.
double zoomScale(double viewExtent, double dataExtent) { return dataExtent > 0.0 ? viewExtent / dataExtent : 1.0; }

}  // namespace

ScaleAndOffset zoomToDataBounds(const Rect& data, const Rect& view) {
  const double sx = zoomScale(view.width, data.width);
  const double sy = zoomScale(view.height, data.height);
  // Data from x 10 with width 20 onto a view from 0 with width 100 gives sx 5 and tx -50, so 10
  // maps to 0 and 30 to 100.
  return ScaleAndOffset{sx, sy, view.x - sx * data.x, view.y - sy * data.y};
}

ScaleAndOffset zoomXAxisToDataBounds(const Rect& data, const Rect& graphFrame, double ownHeight) {
  const double sx = zoomScale(graphFrame.width, data.width);
  return ScaleAndOffset{sx, 1.0, graphFrame.x - sx * data.x, ownHeight};
}

ScaleAndOffset zoomYAxisToDataBounds(const Rect& data, const Rect& graphFrame, double ownWidth) {
  const double sy = zoomScale(graphFrame.height, data.height);
  return ScaleAndOffset{1.0, sy, ownWidth, graphFrame.y - sy * data.y};
}

}  // namespace tessivane
