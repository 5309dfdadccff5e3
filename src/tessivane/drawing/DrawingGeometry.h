// DrawingGeometry - the bridge between the drawing rules and Qt: rectangles both ways, transforms
// in the drawing layer's order (QTransform's a * b applies a, then b), the inverse that treats only
// determinants of 1e-309 or less as singular (QTransform::inverted already gives up at 1e-12, which
// large intensity scales reach), and sizes mapped through the linear part alone.
#pragma once

#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtGui/QTransform>

#include "tessivane/drawing/rules/Rects.h"
#include "tessivane/drawing/rules/ZoomArithmetic.h"

namespace tessivane {

inline QRectF toQRectF(const Rect& rect) { return QRectF(rect.x, rect.y, rect.width, rect.height); }
inline Rect toRect(const QRectF& rect) { return Rect{rect.x(), rect.y(), rect.width(), rect.height()}; }
inline QPointF toQPointF(Point point) { return QPointF(point.x, point.y); }
inline Point toPoint(QPointF point) { return Point{point.x(), point.y()}; }

// The inverse of transform, or the identity when |m11 m22 - m12 m21| <= 1e-309 or when the
// transform is not finite.
QTransform invertedOrIdentity(const QTransform& transform);

// The size mapped by the linear part only (components may come out negative).
QSizeF transformSize(const QTransform& transform, QSizeF size);
// rect with its origin mapped by transform and its size by the linear part only (a view rectangle in
// data units: the width and height may come out negative).
Rect transformOriginAndSize(const QTransform& transform, const Rect& rect);

QTransform transformFromScaleAndOffset(const ScaleAndOffset& map);

// True when all six coefficients are finite.
bool isFiniteTransform(const QTransform& transform);

}  // namespace tessivane
