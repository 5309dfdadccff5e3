// MapExtractionPlan - when a map's present data serves new bounds, when only the strips that enter
// the view are extracted, and when a whole new map is; the grid a new map gets from the screen; and
// the test by which a linked map takes back data from its history.
//
// Rectangles are data rectangles: m/z along x, time along y.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundations/MapGeometry.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// Present data over present serves bounds when at least 80 % of its own area lies inside them and
// its width and height are each within 0.8 to 1.2 times theirs (both ends included).
bool presentMapDataServes(const Rect& present, const Rect& bounds);

// Present data that serve bounds may still miss a strip of them (a pan moved the view): whether a
// strip of bounds at least one cell of the present grid wide or high lies outside present, so
// that the strips are extracted (the uncovered part is only coloured from the run's coarse first
// map meanwhile).
bool presentMapDataLeavesStrips(const Rect& present, MapSize presentGrid, const Rect& bounds);

// A shift of nearly the same size: the present width and height each strictly within 0.95 to 1.05
// times the wanted ones, so that only the missing strips are extracted.
bool presentMapDataTakesStrips(const Rect& present, const Rect& wanted);

// The part of wanted outside present, cut off in this order: the left strip over the full height,
// the bottom strip over the remaining width, the right strip over the remaining height, the top
// strip over the remaining width; only strips of non-zero width and height. None when the two do
// not overlap (a whole new map is needed).
std::optional<std::vector<Rect>> missingMapStrips(const Rect& present, const Rect& wanted);

// The grid of a strip at the bins of a map of presentGrid over wanted: each count rounded up.
MapSize mapStripGrid(const Rect& strip, const Rect& wanted, MapSize presentGrid);

// The grid of a new map for a screen of pixelWidth x pixelHeight device pixels: its width by half
// its height, at least one cell each way.
MapSize mapGridForScreen(double pixelWidth, double pixelHeight);

// The grid an extraction keeps: the present one, unless it exceeds four times the screen's pixels
// in either direction (a damaged or foreign record), in which case the screen's.
MapSize extractionMapGrid(MapSize present, double pixelWidth, double pixelHeight);

// On a move to a screen of a higher device pixel ratio, the finer grid for that screen when it is
// finer than the present one in either direction; none otherwise (a move to a lower one keeps it).
std::optional<MapSize> finerMapGridAfterMove(MapSize present, double oldRatio, double newRatio, double pixelWidth,
                                             double pixelHeight);

// The newest history entry over stacked serves wanted when each contains the other inset by 0.01
// on every side.
bool stackedMapDataMatches(const Rect& stacked, const Rect& wanted);

}  // namespace tessivane
