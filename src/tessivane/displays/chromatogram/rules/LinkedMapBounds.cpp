/*
 * Keeps two linked maps on matching ranges when their coordinates differ by a fixed shift. The
 * target's coordinates are the source's minus the shift, and both bounds functions follow that
 * rule from either end. A shared comparison with a tolerance decides whether a redraw or a new
 * extraction is needed.
 */
#include "tessivane/displays/chromatogram/rules/LinkedMapBounds.h"

#include <cmath>

namespace tessivane {

namespace {

constexpr double showsSameRangeTolerance = 0.01;
constexpr double extractionTolerance = 0.1;

Rect movedBy(const Rect& rect, double dx, double dy) {
  return Rect{rect.x + dx, rect.y + dy, rect.width, rect.height};
}

// Each rectangle, drawn in by t, must lie inside the other. Testing both ways keeps a large
// rectangle from agreeing with a small one it merely contains.
bool agreeWithin(const Rect& first, const Rect& second, double t) {
  return rectContainsRect(second, insetRect(first, t, t)) && rectContainsRect(first, insetRect(second, t, t));
}

bool showsSameRange(const Rect& shown, const Rect& wanted) {
  return agreeWithin(shown, wanted, showsSameRangeTolerance);
}

}  // namespace

bool isUsableCoordinateShift(Point shift) {
  return std::isfinite(shift.x) && std::isfinite(shift.y);
}

Point usableCoordinateShift(std::optional<Point> stored) {
  if (!stored || !isUsableCoordinateShift(*stored)) return Point{};
  return *stored;
}

std::optional<Rect> linkedMapRedrawBounds(const Rect& newBounds, const LinkedMapEnd& other) {
  // With a shift of 5 in x, a source moved to 100 wants the target at 95, and a target moved to 95
  // wants the source at 100.
  const double sign = other.changedMapIsTarget ? -1.0 : 1.0;
  const Rect wanted = movedBy(newBounds, -sign * other.shift.x, -sign * other.shift.y);
  if (showsSameRange(other.otherBounds, wanted)) return std::nullopt;
  return wanted;
}

Rect desiredBoundsFollowingLinkedMap(const Rect& dataRange, const Rect& linkedBounds, Point shift,
                                     bool thisMapIsTarget) {
  // A zero rectangle stands for no data range of its own, so the linked map's bounds are shifted
  // instead.
  const Rect base = isZeroRect(dataRange) ? linkedBounds : dataRange;
  const double sign = thisMapIsTarget ? 1.0 : -1.0;
  return movedBy(base, -sign * shift.x, -sign * shift.y);
}

bool runningExtractionServes(const Rect& running, const Rect& wanted) {
  return agreeWithin(running, wanted, extractionTolerance);
}

}  // namespace tessivane
