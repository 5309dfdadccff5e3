// DensePathStroking - stroking a polyline far denser than the pixels it covers. A trace of 100,000
// points across 1,920 columns overdraws each column dozens of times; what the pixels show of a
// hairline is, per column, only where the line enters, its lowest and highest points and where it
// leaves. Those four points per column are stroked instead of the whole path.
//
// A steep segment (a stick, the flank of a peak narrower than a column) costs an antialiased
// hairline two spans a row, and a stick or spike goes up and back down the same pixels; such
// segments are filled as one device pixel column instead, the way up and down as one run.
#pragma once

#include <optional>
#include <vector>

#include <QtCore/QRect>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include "tessivane/drawing/LineStencilStroking.h"

class QPainter;
class QPen;

namespace tessivane {

// The path reduced to, per device pixel column of each run of lines, the first, lowest, highest and
// last point in their original order. None when the path holds curves, toDevice rotates or shears,
// a point is not finite, its runs average fewer than five points (many small symbols), or nothing
// would be saved.
std::optional<QPainterPath> columnEnvelopeOfPolyline(const QPainterPath& path, const QTransform& toDevice);

// A segment is steep when it rises or falls at least this many device pixels within one pixel of
// x.
constexpr double smallestSteepRun = 3.0;

// A polyline split for drawing: its steep segments as device pixel columns (one segment's, or a
// way up and back down the same column's, from the lowest to the highest row) and the rest, in
// the path's coordinates, with gaps where the steep segments were.
struct SteepSplit {
  std::vector<QRect> steepRuns;
  QPainterPath rest;
};

// The split of path; none when it holds curves, toDevice rotates, shears or cannot be inverted, a
// point is not finite or no segment is steep.
std::optional<SteepSplit> steepRunsOfPolyline(const QPainterPath& path, const QTransform& toDevice);

// Strokes path with pen as QPainter::strokePath does. A hairline on a raster device is first
// reduced to its column envelope when dense; antialiased in a solid colour, its steep segments are
// then filled as pixel columns.
void strokeDensePath(QPainter& painter, const QPainterPath& path, const QPen& pen);

// Strokes the path of the repeated lines (as RepeatedLines describes it) as strokeDensePath would,
// without the path being made, and returns true; returns false, having drawn nothing, where that
// would take other ways than learnt stencils (a steep line, too few lines, a wide pen).
bool strokeRepeatedSymbolLines(QPainter& painter, const RepeatedLines& repeated, const QPen& pen);

}  // namespace tessivane
