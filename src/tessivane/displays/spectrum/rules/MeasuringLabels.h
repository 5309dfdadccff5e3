// MeasuringLabels - where the four labels of a measuring drag stand, in view points with y up: the
// m/z difference centred over the measured range just above the horizontal leg of the L-shaped
// line, the intensity difference centred on its vertical leg, and the integral and the sum stacked
// above the pointer, left-aligned with each other. Each label has a background 2 points larger than
// its text on every side; the sum's background starts at the integral's and is 4 points wider than
// its own text.
#pragma once

#include <array>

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

}  // namespace tessivane::MeasuringLabels
