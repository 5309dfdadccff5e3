// DataGraphGestureRules - the arithmetic of the data graph's own gestures: the selection bands (in
// data coordinates, reaching twice the data's top above and below), the rule that turns a small zoom
// rectangle into a click, stepping back through the zoom history, the arrow keys' moves of the x
// range held to the data, and where the three labels of a measurement stand without covering each
// other. Points and rectangles are view points with y up unless a function says otherwise.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::DataGraphGestureRules {

// A zoom rectangle narrower or lower than this is a click that selects the series under it.
inline constexpr double smallestZoomSide = 10.0;
// Drag feedback marks the area drawn grown by this on every side.
inline constexpr double feedbackMargin = 2.0;
// A Shift drag that added a band and lasted longer than this saves the window state once more.
inline constexpr double longShiftDragSeconds = 0.3;
// The arrow keys move the x range by these parts of its width: with Option a little, with Control
// nearly a page.
inline constexpr double optionArrowFraction = 0.03;
inline constexpr double controlArrowFraction = 0.9;

// ---- Selection bands
// The view rectangle a drag from anchorX to currentX covers: x between the two, y and height of
// the selection layer's bounds.
Rect selectionDragRect(double anchorX, double currentX, const Rect& layerBounds);
// The band's data rectangle: the dragged x range, y from -2 M to +2 M with M the top of the total
// data bounds (origin y plus height), so that the band spans the height at every later zoom.
Rect selectionBand(double dataX, double dataWidth, const Rect& totalDataBounds);
// Whether a Shift drag saves the state again at its end.
bool shiftDragSavesAgain(bool shiftHeld, bool hadEarlierBands, bool drewBand, double seconds);

// ---- Zoom rectangle
// The rectangle between two points, in either order.
Rect rectBetween(Point first, Point second);
bool zoomRectangleIsClick(const Rect& dragged);

// ---- Zoom history (newest first; the zero rectangle is an empty slot)
struct StepBack {
  // The range to show; none: the full range.
  std::optional<Rect> range;
  std::vector<Rect> history;
};
StepBack stepBackInZoomHistory(std::span<const Rect> history);

// ---- Arrow keys: the x range moved by fraction of its width, its width kept, held to the data.
struct XRange {
  double from = 0.0;
  double to = 0.0;
  friend bool operator==(const XRange&, const XRange&) = default;
};
XRange rangeMovedLeft(const Rect& shown, const Rect& total, double fraction);
XRange rangeMovedRight(const Rect& shown, const Rect& total, double fraction);

// ---- Measuring labels
struct PlacedLabel {
  Point text;  // the text's origin
  Rect box;    // the box drawn behind it
};
struct MeasuringLabels {
  PlacedLabel deltaX;
  PlacedLabel deltaY;
  PlacedLabel start;
};
// start: where the drag began; pointer: where it is; the sizes of the three texts. The ∆x label is
// centred over the horizontal leg just above it, the ∆y label centred on the vertical leg, moved
// off the ∆x box when they meet; the start label right of the start point, moved right past the
// boxes it meets.
MeasuringLabels placeMeasuringLabels(Point start, Point pointer, Size deltaXText, Size deltaYText, Size startText);

}  // namespace tessivane::DataGraphGestureRules
