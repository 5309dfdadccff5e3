// DensePathStroking - stroking a polyline far denser than the pixels it covers. A trace of 100,000
// points across 1,920 columns overdraws each column dozens of times; what the pixels show of a
// hairline is, per column, only where the line enters, its lowest and highest points and where it
// leaves. Those four points per column are stroked instead of the whole path.
#pragma once

#include <optional>

#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

class QPainter;
class QPen;

namespace tessivane {

// The path reduced to, per device pixel column of each run of lines, the first, lowest, highest and
// last point in their original order. None when the path holds curves, toDevice rotates or shears,
// a point is not finite, or nothing would be saved.
std::optional<QPainterPath> columnEnvelopeOfPolyline(const QPainterPath& path, const QTransform& toDevice);

// Strokes path with pen as QPainter::strokePath does; a dense polyline drawn with a hairline pen on
// a raster device is stroked through its column envelope.
void strokeDensePath(QPainter& painter, const QPainterPath& path, const QPen& pen);

}  // namespace tessivane
