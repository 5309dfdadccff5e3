// MeasuringLabels - where the four labels of a measuring drag stand, in view points with y up: the
// m/z difference centred over the measured range just above the horizontal leg of the L-shaped
// line, the intensity difference centred on its vertical leg, and the integral and the sum stacked
// above the pointer, left-aligned with each other. Each label has a background 2 points larger than
// its text on every side; the sum's background starts at the integral's and is 4 points wider than
// its own text.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::MeasuringLabels {

enum Label { deltaX, deltaY, integral, sum };

struct Placed {
  Point origin;     // of the text
  Rect background;  // behind it
};

// anchor: where the mouse went down; pointer: where it is; textSizes in the order of Label.
std::array<Placed, 4> placeLabels(Point anchor, Point pointer, const std::array<Size, 4>& textSizes);

// Where a measurement's drawing lies, in view points: its marks (the line's two legs, the labels
// and their backgrounds) and its band, which spans the measured x range over the curve's height.
struct Drawn {
  std::vector<Rect> marks;
  Rect band;
};

// The marks of the line from anchor to pointer: its vertical leg at the anchor's x and its
// horizontal leg at the pointer's y, each as thin as the line.
std::array<Rect, 2> lineLegs(Point anchor, Point pointer);

// What must be drawn again when previous gives way to current: the marks of both and, where the
// bands have the same height, only the strips in which they differ (a band keeps the anchor's edge
// as the pointer moves); each rectangle grown by margin for the line width and the smoothing.
std::vector<Rect> changedRects(const std::optional<Drawn>& previous, const Drawn& current, double margin);

}  // namespace tessivane::MeasuringLabels
