// FollowedBounds - how a curve follows the displayed range of another pane (an overlay the pane
// beneath it, linked panes each other). Changes within a tolerance are ignored, which is what stops
// two linked panes from redrawing each other endlessly: in x the larger of 1.8 times the x
// uncertainty at the new range's end and one view point in data units, in y one view point.
#pragma once

#include <optional>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// How the follower redraws: over the new x range with the y range of its own curve, or over the
// new rectangle exactly.
enum class FollowRedraw { xRange, wholeRectangle };

struct FollowTolerances {
  double x = 0.0;
  double y = 0.0;
};

// viewWidth and viewHeight: the follower's view size in points; uncertainty: the follower's x
// uncertainty at the new range's end.
FollowTolerances followTolerances(const Rect& newBounds, double viewWidth, double viewHeight, double uncertainty);

// Linked by "XAxis" (followY false): a redraw of the x range when x or width moved by more than
// the x tolerance. Linked by "XYAxis" (followY true): a redraw of the whole rectangle when also y
// or height moved by more than the y tolerance. None inside the tolerances, or for a new rectangle
// that is not finite.
std::optional<FollowRedraw> followedRedraw(const Rect& current, const Rect& newBounds, const FollowTolerances& tolerances,
                                           bool followY);

}  // namespace tessivane
