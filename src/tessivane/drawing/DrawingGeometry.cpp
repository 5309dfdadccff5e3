// DrawingGeometry - rectangles and transforms between the drawing rules and Qt.
#include "tessivane/drawing/DrawingGeometry.h"

#include <cmath>

namespace tessivane {

// The fallback looks the same as the inverse of an identity, so a caller that must tell them apart
// has to test the transform itself.
QTransform invertedOrIdentity(const QTransform& transform) {
  const double a = transform.m11();
  const double b = transform.m12();
  const double c = transform.m21();
  const double d = transform.m22();
  // Finite coefficients can still overflow here: 1e200 times 1e200 is infinite, and dividing by
  // that would turn the linear part into zeros, so the determinant is tested for finiteness as
  // well.
  const double determinant = a * d - b * c;
  // A transform that is not finite has no usable inverse either.
  if (!isInvertibleDeterminant(determinant) || !isFiniteTransform(transform) || !std::isfinite(determinant))
    return QTransform();
  // The affine inverse written out, so that tiny determinants are inverted too.
  const double tx = transform.dx();
  const double ty = transform.dy();
  const double inverseA = d / determinant;
  const double inverseB = -b / determinant;
  const double inverseC = -c / determinant;
  const double inverseD = a / determinant;
  // The offset is carried back through the inverse linear part: with scale 2 and tx 10, inverseA
  // is 0.5 and the new dx is -5, so 10 returns to 0.
  return QTransform(inverseA, inverseB, inverseC, inverseD, -(tx * inverseA + ty * inverseC),
                    -(tx * inverseB + ty * inverseD));
}

QSizeF transformSize(const QTransform& transform, QSizeF size) {
  return QSizeF(transform.m11() * size.width() + transform.m21() * size.height(),
                transform.m12() * size.width() + transform.m22() * size.height());
}

// The result is not normalised: under y' = 100 - y, a rect at y 0 with height 10 becomes y 100
// with height -10.
Rect transformOriginAndSize(const QTransform& transform, const Rect& rect) {
  const QPointF origin = transform.map(QPointF(rect.x, rect.y));
  const QSizeF size = transformSize(transform, QSizeF(rect.width, rect.height));
  return Rect{origin.x(), origin.y(), size.width(), size.height()};
}

QTransform transformFromScaleAndOffset(const ScaleAndOffset& map) {
  return QTransform(map.sx, 0.0, 0.0, map.sy, map.tx, map.ty);
}

bool isFiniteTransform(const QTransform& transform) {
  for (double value : {transform.m11(), transform.m12(), transform.m21(), transform.m22(), transform.dx(), transform.dy()})
    if (!std::isfinite(value)) return false;
  return true;
}

}  // namespace tessivane
