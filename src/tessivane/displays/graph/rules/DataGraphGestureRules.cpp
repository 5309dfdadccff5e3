/*
 * Pure arithmetic on the values passed in, with no state kept between calls. Drags become
 * rectangles, either a selection that is later widened into a data band or a zoom rectangle that
 * may count as a click. History and range moves return new values for the caller to store. Label
 * placement is sequential: the ∆x label is fixed first, the ∆y label gives way to it, and the
 * start label gives way to both.
 */
#include "tessivane/displays/graph/rules/DataGraphGestureRules.h"

#include <algorithm>
#include <cmath>

namespace tessivane::DataGraphGestureRules {

namespace {

// The box behind a text: 2 points beyond it on every side.
Rect boxAround(Point text, Size size) { return Rect{text.x - 2.0, text.y - 2.0, size.width + 4.0, size.height + 4.0}; }

bool intersects(const Rect& first, const Rect& second) { return !isZeroRect(intersectionRect(first, second)); }

}  // namespace

Rect selectionDragRect(double anchorX, double currentX, const Rect& layerBounds) {
  const double left = std::min(anchorX, currentX);
  return Rect{left, layerBounds.y, std::max(anchorX, currentX) - left, layerBounds.height};
}

// Bounds with y = 10 and height 90 have their top at 100, so the band starts at -200 and is 400
// high, ending at 200.
Rect selectionBand(double dataX, double dataWidth, const Rect& totalDataBounds) {
  const double top = totalDataBounds.y + totalDataBounds.height;
  return Rect{dataX, -2.0 * top, dataWidth, 4.0 * top};
}

bool shiftDragSavesAgain(bool shiftHeld, bool hadEarlierBands, bool drewBand, double seconds) {
  return shiftHeld && hadEarlierBands && drewBand && seconds > longShiftDragSeconds;
}

Rect rectBetween(Point first, Point second) {
  const double x = std::min(first.x, second.x);
  const double y = std::min(first.y, second.y);
  return Rect{x, y, std::max(first.x, second.x) - x, std::max(first.y, second.y) - y};
}

// One short side is enough: 200 x 6 is a click, while exactly 10 x 10 still zooms.
bool zoomRectangleIsClick(const Rect& dragged) { return dragged.width < smallestZoomSide || dragged.height < smallestZoomSide; }

// The history keeps its length: {A, B, zero} gives range A and leaves {B, zero, zero}. With an
// empty slot in front the history comes back unchanged and there is no range.
StepBack stepBackInZoomHistory(std::span<const Rect> history) {
  StepBack step{.range = std::nullopt, .history = std::vector<Rect>(history.begin(), history.end())};
  if (history.empty() || isZeroRect(history.front())) return step;
  step.range = history.front();
  step.history.erase(step.history.begin());
  step.history.push_back(zeroRect);
  return step;
}

XRange rangeMovedLeft(const Rect& shown, const Rect& total, double fraction) {
  const double from = std::max(total.x, shown.x - fraction * shown.width);
  return XRange{from, from + shown.width};
}

// With data from 0 to 100, a range 85 to 95 moved by 0.9 would be 94 to 104; it is set to 90 to
// 100 instead, so the width survives.
XRange rangeMovedRight(const Rect& shown, const Rect& total, double fraction) {
  const double from = shown.x + fraction * shown.width;
  const double end = total.x + total.width;
  if (end < from + shown.width) return XRange{end - shown.width, end};
  return XRange{from, from + shown.width};
}

MeasuringLabels placeMeasuringLabels(Point start, Point pointer, Size deltaXText, Size deltaYText, Size startText) {
  const double minX = std::min(start.x, pointer.x);
  const double maxX = std::max(start.x, pointer.x);
  const double minY = std::min(start.y, pointer.y);
  const double maxY = std::max(start.y, pointer.y);
  MeasuringLabels labels;

  const double centreX = minX + (maxX - minX) / 2.0;
  // The horizontal leg runs at the pointer's y and the vertical leg at the start's x, hence
  // pointer.y here and start.x for the ∆y label.
  labels.deltaX.text = Point{centreX - deltaXText.width / 2.0, pointer.y + deltaXText.height / 4.0};
  labels.deltaX.box = boxAround(labels.deltaX.text, deltaXText);
  const Rect& xBox = labels.deltaX.box;

  const double centreY = minY + (maxY - minY) / 2.0;
  labels.deltaY.text = Point{start.x - deltaYText.width / 2.0, centreY - deltaYText.height / 2.0};
  labels.deltaY.box = boxAround(labels.deltaY.text, deltaYText);
  if (intersects(labels.deltaY.box, xBox)) {
    Rect& box = labels.deltaY.box;
    // The box goes to the side it already leans to, 2 points clear. With the ∆x box at y = 100 and
    // this one at 95, 18 high, it moves down to 80 and its text to 82.
    box.y = xBox.y > box.y ? xBox.y - box.height - 2.0 : xBox.y + xBox.height + 2.0;
    labels.deltaY.text.y = box.y + 2.0;
  }

  Rect startBox{start.x + 3.0, start.y - 2.0, startText.width + 4.0, startText.height + 4.0};
  if (intersects(startBox, xBox)) startBox.x = xBox.x + xBox.width + 3.0;
  // Tests the box as the line before left it, so a shift past the ∆x box is taken into account
  // here.
  if (intersects(startBox, labels.deltaY.box)) startBox.x = labels.deltaY.box.x + labels.deltaY.box.width + 3.0;
  labels.start.box = startBox;
  labels.start.text = Point{startBox.x + 2.0, start.y};
  return labels;
}

}  // namespace tessivane::DataGraphGestureRules
