/*
 * Turns the press and pointer positions of a drag into rectangles, label origins and repaint
 * areas, using free functions that keep no state between calls. rectSpannedBy is the base for the
 * measuring labels and for the areas of the L line. The repaint list of a moved rectangle is put
 * together from bands along the sides of both positions and the two one-sided differences, so its
 * entries may overlap.
 */
#include "tessivane/displays/chromatogram/rules/MapGestureGeometry.h"

#include <algorithm>
#include <cmath>

namespace tessivane {

Rect rectSpannedBy(Point first, Point second) {
  return Rect{std::min(first.x, second.x), std::min(first.y, second.y), std::abs(second.x - first.x),
              std::abs(second.y - first.y)};
}

Rect proportionalRectSpannedBy(Point press, Point pointer, double widthToHeight) {
  if (!std::isfinite(widthToHeight) || widthToHeight <= 0.0) return Rect{press.x, press.y, 0.0, 0.0};
  const double dx = std::abs(pointer.x - press.x);
  const double dy = std::abs(pointer.y - press.y);
  // With a ratio of 2, a drag of 100 by 30 is limited by its height and gives 60 by 30, while one
  // of 40 by 30 is limited by its width and gives 40 by 20.
  const bool heightLimits = dx > dy * widthToHeight;
  const double width = heightLimits ? dy * widthToHeight : dx;
  const double height = heightLimits ? dy : dx / widthToHeight;
  // The corner at the press stays fixed, so a drag left or down steps back by the fitted size and
  // not to the pointer, which may lie farther out.
  const double x = press.x < pointer.x ? press.x : press.x - width;
  const double y = press.y < pointer.y ? press.y : press.y - height;
  return Rect{x, y, width, height};
}

MeasuringLabelOrigins measuringLabelOrigins(Point press, Point pointer, Size deltaXText, Size deltaYText, Size sumText) {
  const Rect spanned = rectSpannedBy(press, pointer);
  // The leg to the pointer runs level at pointer.y, so both the m/z label and the sum are placed
  // from there. At pointer.y 100 with texts 12 high they stand at 103 and 117.4.
  return MeasuringLabelOrigins{
      .deltaX = Point{spanned.x + spanned.width / 2.0 - deltaXText.width / 2.0, pointer.y + deltaXText.height / 4.0},
      .deltaY = Point{press.x - deltaYText.width / 2.0, spanned.y + spanned.height / 2.0 - deltaYText.height / 2.0},
      .sum = Point{pointer.x - sumText.width / 2.0, pointer.y + deltaXText.height / 4.0 + 1.2 * sumText.height},
  };
}

Rect labelBackgroundRect(Point textOrigin, Size text) {
  return Rect{textOrigin.x - 2.0, textOrigin.y - 2.0, text.width + 4.0, text.height + 4.0};
}

Point recentredTextOrigin(Point oldOrigin, double oldWidth, double newWidth) {
  return Point{oldOrigin.x + oldWidth / 2.0 - newWidth / 2.0, oldOrigin.y};
}

namespace {

void addIfNotEmpty(std::vector<Rect>& areas, const Rect& rect) {
  if (rect.width > 0.0 && rect.height > 0.0) areas.push_back(rect);
}

// The four strips of width 2 * edge centred on the sides of rect.
void addSides(std::vector<Rect>& areas, const Rect& rect, double edge) {
  const double across = 2.0 * edge;
  // In so small a rectangle the bands of opposite sides would meet and the upright strips would
  // have no height left, so one grown rectangle covers everything.
  if (rect.width <= across || rect.height <= across) {
    areas.push_back(insetRect(rect, -edge, -edge));
    return;
  }
  areas.push_back(Rect{rect.x - edge, rect.y - edge, rect.width + across, across});
  areas.push_back(Rect{rect.x - edge, rect.y + rect.height - edge, rect.width + across, across});
  // The upright strips only fill the gap between the level ones. For a height of 100 and an edge
  // of 2 they run from 2 to 98, so corners are not listed twice.
  areas.push_back(Rect{rect.x - edge, rect.y + edge, across, rect.height - across});
  areas.push_back(Rect{rect.x + rect.width - edge, rect.y + edge, across, rect.height - across});
}

// The parts of from outside of cut, as up to four rectangles.
void addDifference(std::vector<Rect>& areas, const Rect& from, const Rect& cut) {
  const double left = std::max(from.x, cut.x);
  const double right = std::min(from.x + from.width, cut.x + cut.width);
  const double bottom = std::max(from.y, cut.y);
  const double top = std::min(from.y + from.height, cut.y + cut.height);
  // Rectangles that merely touch share no area, so from is kept whole.
  if (!(left < right && bottom < top)) {
    addIfNotEmpty(areas, from);
    return;
  }
  // The strips below and above take the full width and the side strips only the height of the
  // overlap, which keeps the pieces disjoint. A 10 by 10 square cut by its copy moved by 3 and 2
  // leaves 10 by 2 and 3 by 8.
  addIfNotEmpty(areas, Rect{from.x, from.y, from.width, bottom - from.y});
  addIfNotEmpty(areas, Rect{from.x, top, from.width, from.y + from.height - top});
  addIfNotEmpty(areas, Rect{from.x, bottom, left - from.x, top - bottom});
  addIfNotEmpty(areas, Rect{right, bottom, from.x + from.width - right, top - bottom});
}

}  // namespace

std::vector<Rect> changedAreasOfMovedRect(const std::optional<Rect>& before, const std::optional<Rect>& after,
                                          double edge) {
  std::vector<Rect> areas;
  if (before) addSides(areas, *before, edge);
  if (after) addSides(areas, *after, edge);
  if (before && after) {
    // Both directions are needed: the first covers fill that has to disappear, the second fill
    // that has to appear.
    addDifference(areas, *before, *after);
    addDifference(areas, *after, *before);
  } else if (before) {
    addIfNotEmpty(areas, *before);
  } else if (after) {
    addIfNotEmpty(areas, *after);
  }
  return areas;
}

std::vector<Rect> measuringLineAreas(Point press, Point pointer, double edge) {
  const Point corner{press.x, pointer.y};
  return {insetRect(rectSpannedBy(press, corner), -edge, -edge), insetRect(rectSpannedBy(corner, pointer), -edge, -edge)};
}

}  // namespace tessivane
