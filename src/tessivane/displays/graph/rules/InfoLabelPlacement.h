// InfoLabelPlacement - places the labels of a graph's info layer without overlap. Candidates come
// in order of precedence (magnifiers, then fragment ions, then marker lines, then peaks); a label
// that leaves the layer or overlaps one placed before it is left out.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// The indexes of the candidates placed, in ascending order of their bottom edge (equal ones in the
// order placed). Only placed labels within the tallest placed height below a candidate, up to its
// top, are tested against it: one pass costs about n log n for labels spread along the axis.
// Rectangles that merely touch do not overlap.
std::vector<std::size_t> placeLabelsWithoutOverlap(const Rect& layerBounds, std::span<const Rect> candidates);

}  // namespace tessivane
