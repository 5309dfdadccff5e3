// ZoomArithmetic - the data-to-view maps of a draw container's zooms: a scale per axis and an
// offset, (x, y) -> (sx * x + tx, sy * y + ty). A data extent of zero or negative size (or one that
// is not a number) keeps the scale of its axis at 1. Also the determinant limit below which a
// transform counts as singular.
#pragma once

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

struct ScaleAndOffset {
  double sx = 1.0;
  double sy = 1.0;
  double tx = 0.0;
  double ty = 0.0;
  friend bool operator==(const ScaleAndOffset&, const ScaleAndOffset&) = default;
};

// Transforms whose determinant has an absolute value at or below this are not inverted.
inline constexpr double singularDeterminantLimit = 1e-309;

inline bool isInvertibleDeterminant(double determinant) {
  return determinant > singularDeterminantLimit || determinant < -singularDeterminantLimit;
}

// Maps data rectangle onto view: (x, y) -> (view.x + sx (x - data.x), view.y + sy (y - data.y)).
ScaleAndOffset zoomToDataBounds(const Rect& data, const Rect& view);

// The x axis of an axis view lines up with graphFrame: (x, y) -> (frame.x + sx (x - data.x), y + ownHeight).
ScaleAndOffset zoomXAxisToDataBounds(const Rect& data, const Rect& graphFrame, double ownHeight);

// The y axis lines up with graphFrame: (x, y) -> (x + ownWidth, frame.y + sy (y - data.y)).
ScaleAndOffset zoomYAxisToDataBounds(const Rect& data, const Rect& graphFrame, double ownWidth);

}  // namespace tessivane
