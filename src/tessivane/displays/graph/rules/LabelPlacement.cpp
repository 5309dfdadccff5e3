// LabelPlacement - where a movable label sits over a plot.
#include "tessivane/displays/graph/rules/LabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tessivane {
namespace {

Point mapPoint(const ScaleAndOffset& map, Point point) {
  return {map.sx * point.x + map.tx, map.sy * point.y + map.ty};
}

// The map scales and shifts each axis separately, so its determinant is the product of the two
// scales, and a zero scale on either axis rules out the inverse.
bool isInvertible(const ScaleAndOffset& map) { return isInvertibleDeterminant(map.sx * map.sy); }

// Divides by both scales, so callers check isInvertible first.
Point unmapPoint(const ScaleAndOffset& map, Point point) {
  return {(point.x - map.tx) / map.sx, (point.y - map.ty) / map.sy};
}

// The bounds of a view rectangle mapped into data coordinates; none when the map cannot be inverted.
std::optional<Rect> dataRectOfViewRect(const ScaleAndOffset& dataToView, const Rect& view) {
  if (!isInvertible(dataToView)) return std::nullopt;
  const Point a = unmapPoint(dataToView, {view.x, view.y});
  const Point b = unmapPoint(dataToView, {view.maxX(), view.maxY()});
  // A negative scale swaps the mapped corners, so the minimum and the absolute difference rebuild
  // a rectangle with non-negative size. With sx = -2 and tx = 100, view x from 20 to 40 maps to 40
  // and 30, giving x = 30 and width 10.
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// Each axis on which data leaves range is put 1 point inside the container's edge on that side.
Point correctedOrigin(Point origin, const Rect& data, const Rect& range, const Rect& container, LabelExtent frame) {
  if (rectContainsRect(range, data)) return origin;
  // The test is made in data coordinates, but the new origin is in view coordinates. Where the
  // data sticks out on both sides, the lower side wins, because the upper one is tested only in
  // the else branch.
  if (range.x > data.x) {
    origin.x = container.x + 1.0;
  } else if (data.maxX() > range.maxX()) {
    // The origin is the frame's lower corner, so its width is taken off as well: a container
    // ending at 500 and a frame 80 wide give 419, with the frame ending at 499.
    origin.x = container.maxX() - 1.0 - frame.width;
  }
  if (range.y > data.y) {
    origin.y = container.y + 1.0;
  } else if (data.maxY() > range.maxY()) {
    origin.y = container.maxY() - 1.0 - frame.height;
  }
  return origin;
}

Rect frameAt(Point origin, LabelExtent size) { return {origin.x, origin.y, size.width, size.height}; }

// Maps the location to the view, proposes an origin from the text size, then maps the resulting
// frame back to data to compare it with range. The frame size, not the text size, decides what the
// label covers.
Rect correctedFrame(Point location, const LabelPlacementGeometry& geometry, const Rect& range) {
  const Point origin = proposedLabelOrigin(mapPoint(geometry.dataToView, location), geometry.textSize);
  const std::optional<Rect> data = dataRectOfViewRect(geometry.dataToView, frameAt(origin, geometry.frameSize));
  // Without an inverse there is nothing to compare with range, so the proposal is returned
  // uncorrected.
  if (!data) return frameAt(origin, geometry.frameSize);
  return frameAt(correctedOrigin(origin, *data, range, geometry.containerBounds, geometry.frameSize),
                 geometry.frameSize);
}

}  // namespace

bool isShowableLabelLocation(Point location) { return std::isfinite(location.x) && std::isfinite(location.y); }

// With y pointing up, adding half the height raises the label: view point (100, 50) and text 40 by
// 12 give the origin (80, 56).
Point proposedLabelOrigin(Point viewPoint, LabelExtent textSize) {
  return {viewPoint.x - 0.5 * textSize.width, viewPoint.y + 0.5 * textSize.height};
}

// Takes the text size, not the frame's own size, because the proposal was built from it; the frame
// origin (80, 56) with text 40 by 12 leads back to the view point (100, 50).
Point labelLocationOfFrame(const Rect& frame, LabelExtent textSize, const ScaleAndOffset& dataToView) {
  const Point anchor{frame.x + 0.5 * textSize.width, frame.y - 0.5 * textSize.height};
  if (!isInvertible(dataToView)) return {frame.x, frame.y};
  return unmapPoint(dataToView, anchor);
}

Rect spectrumLabelFrame(Point location, const LabelPlacementGeometry& geometry, const Rect& spectrumDataRange) {
  return correctedFrame(location, geometry, spectrumDataRange);
}

Rect mapLabelFrame(Point location, const LabelPlacementGeometry& geometry) {
  // Needs only the forward map, so it works the same when the map has no inverse.
  return frameAt(proposedLabelOrigin(mapPoint(geometry.dataToView, location), geometry.textSize), geometry.frameSize);
}

DataGraphLabelPlacement dataGraphLabelFrame(Point location, const LabelPlacementGeometry& geometry,
                                            const Rect& displayedDataBounds) {
  const Rect frame = correctedFrame(location, geometry, displayedDataBounds);
  // Containment is tested after the correction, so a label pushed back from the edge can still be
  // shown, while one larger than the container stays hidden.
  return {frame, rectContainsRect(geometry.containerBounds, frame)};
}

}  // namespace tessivane
