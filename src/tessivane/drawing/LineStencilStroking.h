// LineStencilStroking - stroking a path of many short lines (the symbols of a dense data series)
// with an antialiased hairline, pixel for pixel as QPainter::strokePath does it, at a fraction of
// its cost.
//
// The raster engine draws each line of such a path on its own: what it adds to the pixels depends
// only on the line's ends in 1/64 device pixels, and moving both ends by whole pixels moves the
// coverage with them. The coverage of a line is therefore learnt once, from the engine itself, for
// its start within its pixel and its extent, and then laid onto the image with the same
// premultiplied source-over the engine uses for each of its pixels.
#pragma once

#include <span>
#include <vector>

#include <QtCore/QLineF>
#include <QtCore/QPointF>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

class QPainter;
class QPen;

namespace tessivane {

// Strokes path with pen onto the painter's image and returns true where the outcome is the same as
// painter.strokePath(path, pen): a raster painter on a premultiplied ARGB or RGB image, without
// clipping of its own or beyond one rectangle of the system's, antialiased, opaque, composing
// source over; an opaque solid pen one device pixel wide with flat ends; a transform that only
// moves and mirrors; a path of lines alone, each a few pixels long. Returns false, having drawn
// nothing, otherwise.
bool strokeShortLinesByStencil(QPainter& painter, const QPainterPath& path, const QPen& pen);
// The same for a path given by its elements (as readPathElements reads them).
bool strokeShortLinesByStencil(QPainter& painter, std::span<const QPainterPath::Element> elements, const QPen& pen);

// Replaces elements by the path's elements in their order; for paths walked more than once, where
// reading each element out of the path again costs a call.
void readPathElements(const QPainterPath& path, std::vector<QPainterPath::Element>& elements);

// A symbol of lines at many points: the path of, for each point in turn, each line moved by the
// point (a move to its start, a line to its end), mapped by placement.
struct RepeatedLines {
  std::span<const QLineF> lines;
  std::span<const QPointF> at;
  QTransform placement;
};

// Strokes the repeated lines as strokeShortLinesByStencil strokes their path, without the path
// being made: each end is worked out with the sums that moving the symbol and QTransform::map
// make. Returns false, having drawn nothing, where strokeShortLinesByStencil would, or where
// placement rotates, shears or is not finite.
bool strokeRepeatedLinesByStencil(QPainter& painter, const RepeatedLines& repeated, const QPen& pen);

}  // namespace tessivane
