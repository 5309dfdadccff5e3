// HairlineSurface - the image under a raster painter, where code of our own may lay an
// antialiased line one device pixel wide exactly as the engine would blend it: a premultiplied
// ARGB or RGB image without clipping of its own or beyond one rectangle of the system's,
// antialiased, opaque, composing source over; an opaque solid pen one device pixel wide with flat
// ends; a transform that only moves and mirrors.
#pragma once

#include <optional>

#include <QtCore/QRect>
#include <QtGui/QRgba64>
#include <QtGui/QTransform>

class QImage;
class QPainter;
class QPen;

namespace tessivane {

struct HairlineSurface {
  QImage* image = nullptr;
  // The device pixels that may be drawn: the image, within the system clip if there is one.
  QRect clip;
  QTransform toDevice;
  QRgba64 colour;
};

// The surface of painter for lines stroked with pen, or none where the painter's state or the pen
// asks for more than such a line.
std::optional<HairlineSurface> hairlineSurfaceOf(QPainter& painter, const QPen& pen);

}  // namespace tessivane
