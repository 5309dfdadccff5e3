// NonOverlappingLabelPlacement - where the label of a graph series goes so that it stays inside the
// graph view and clear of the labels placed before it. All rectangles are in the graph view's
// coordinates (y up). A candidate is grown by the margin before every test and shrunk by it at the
// end, so labels keep the margin from the edges and from each other. The label is moved into the
// bounds, then along y past the labels in its way (up or down), and when neither works half its
// width and then its whole width sideways, towards the side with more room.
#pragma once

#include <span>
#include <vector>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::NonOverlappingLabelPlacement {

inline constexpr double margin = 4.0;

// The place for label (made integral), or the zero rectangle when none is found: a label wider or
// taller than bounds never has one. occupied holds the labels already placed, in ascending order of
// origin x.
Rect findNonOverlappingRect(const Rect& label, const Rect& bounds, std::span<const Rect> occupied);

// Adds placed to occupied, keeping the ascending order of origin x.
void insertOccupied(std::vector<Rect>& occupied, const Rect& placed);

}  // namespace tessivane::NonOverlappingLabelPlacement
