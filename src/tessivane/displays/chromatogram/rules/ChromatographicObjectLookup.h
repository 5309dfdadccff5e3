// ChromatographicObjectLookup - which of a kind of objects (fragment spectra, ions, peptides,
// molecular markers) lies under a small rectangle of a map, found among their map points (x m/z,
// y time) sorted by time.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// The index of the first point, in time order, inside `rect` (both m/z edges and both time edges
// included): bisection finds the first point at or above the bottom edge, then the walk goes up in
// time until a point lies inside or its time passes the top edge. None for no points.
std::optional<std::size_t> firstPointWithinDataRect(std::span<const Point> pointsByTime, const Rect& rect);

}  // namespace tessivane
