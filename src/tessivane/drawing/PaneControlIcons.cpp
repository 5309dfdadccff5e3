/*
 * Draws the pane-control pictures with QPainter on request instead of loading them. A name is
 * reduced to a kind, the kind gives a size in points, and one paint routine draws that kind in
 * point coordinates under a scaled painter. The suffix of the name alone decides between the flat
 * and the shaded look, so the lookup, imageName and image have to agree on it. No picture is kept:
 * image renders anew on every call.
 */
#include "tessivane/drawing/PaneControlIcons.h"

#include <string>

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace tessivane {

namespace {

// Pixels per point. The painters are scaled by it, so the drawing code stays in points: the 16 by
// 11 mover becomes a 32 by 22 image.
constexpr double paneIconScale = 2.0;

enum class PaneIconKind { mover, linker, linked, unlinker, linking, unknown };

// Strips one flat suffix from its own copy of the view, so both variants of a name give the same
// kind; what is left must match exactly.
PaneIconKind paneIconKindOf(std::string_view name) {
  if (name.ends_with(PaneControlIcons::flatSuffix)) name.remove_suffix(PaneControlIcons::flatSuffix.size());
  if (name == PaneControlIcons::moverImage) return PaneIconKind::mover;
  if (name == PaneControlIcons::linkerImage) return PaneIconKind::linker;
  if (name == PaneControlIcons::linkedImage) return PaneIconKind::linked;
  if (name == PaneControlIcons::unlinkerImage) return PaneIconKind::unlinker;
  if (name == PaneControlIcons::linkingImage) return PaneIconKind::linking;
  return PaneIconKind::unknown;
}

QSizeF paneIconSize(PaneIconKind kind) {
  switch (kind) {
    case PaneIconKind::mover: return {16, 11};
    case PaneIconKind::linker:
    case PaneIconKind::linked:
    case PaneIconKind::unlinker: return {17, 14};
    case PaneIconKind::linking: return {24, 20};
    case PaneIconKind::unknown: break;
  }
  // A default QSizeF is -1 by -1, not 0 by 0, so callers should test it with isEmpty().
  return {};
}

// Two chain links side by side; broken apart for the unlinker.
QPainterPath paneIconChain(const QSizeF& size, bool broken) {
  QPainterPath path;
  const double h = size.height() * 0.5;
  const double w = size.width() * 0.5;
  // Each link is half the width: at 17 points they span 1.5 to 10 and 7 to 15.5 and overlap by 3.
  // The gap of 2.04 moves each one outwards, which leaves 1.08 between them.
  const double gap = broken ? size.width() * 0.12 : 0.0;
  path.addRoundedRect(QRectF(1.5 - gap, size.height() * 0.25, w, h), h * 0.5, h * 0.5);
  path.addRoundedRect(QRectF(size.width() - w - 1.5 + gap, size.height() * 0.25, w, h), h * 0.5, h * 0.5);
  return path;
}

void paintPaneIcon(QPainter& painter, PaneIconKind kind, const QSizeF& size, bool threeD) {
  const QColor ink(70, 90, 120);
  const QColor linkedInk(30, 120, 200);
  const QColor unlinkInk(200, 60, 40);
  QPen pen(ink, 1.6);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  // The gradient lies in the painter's coordinates, so rect has to be where the shape is drawn;
  // the colour deepens from top to bottom.
  auto fill = [&](const QRectF& rect, const QColor& colour) -> QBrush {
    if (!threeD) return QBrush(colour.lighter(170));
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0.0, colour.lighter(190));
    gradient.setColorAt(1.0, colour.lighter(120));
    return QBrush(gradient);
  };
  switch (kind) {
    case PaneIconKind::mover: {
      // A frame with a title bar: the pane to be moved.
      const QRectF frame(1, 1, size.width() - 2, size.height() - 2);
      painter.setPen(pen);
      painter.setBrush(fill(frame, ink));
      painter.drawRoundedRect(frame, 1.5, 1.5);
      painter.drawLine(QPointF(frame.left(), frame.top() + 3), QPointF(frame.right(), frame.top() + 3));
      return;
    }
    case PaneIconKind::linker:
    case PaneIconKind::linked:
    case PaneIconKind::linking: {
      const QColor colour = kind == PaneIconKind::linker ? ink : linkedInk;
      pen.setColor(colour);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(paneIconChain(size, false));
      if (kind != PaneIconKind::linker) {
        // The dot takes the gradient of the whole icon, so its 3.6 points show only the middle of
        // the shading.
        painter.setBrush(fill(QRectF(QPointF(), size), colour));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(size.width() * 0.5, size.height() * 0.5), 1.8, 1.8);
      }
      return;
    }
    case PaneIconKind::unlinker: {
      pen.setColor(unlinkInk);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(paneIconChain(size, true));
      painter.drawLine(QPointF(size.width() * 0.5, 1), QPointF(size.width() * 0.5, size.height() - 1));
      return;
    }
    case PaneIconKind::unknown: return;
  }
}

}  // namespace

QSizeF PaneControlIcons::sizeInPoints(std::string_view name) { return paneIconSize(paneIconKindOf(name)); }

// Expects a name without the suffix: a second one would be appended to a flat name, and since the
// lookup strips just one, the result would be unknown.
std::string PaneControlIcons::imageName(std::string_view name, bool threeD) {
  std::string result(name);
  if (!threeD) result += flatSuffix;
  return result;
}

QImage PaneControlIcons::image(std::string_view name) {
  const PaneIconKind kind = paneIconKindOf(name);
  if (kind == PaneIconKind::unknown) return {};
  const QSizeF size = paneIconSize(kind);
  QImage image((size * paneIconScale).toSize(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels until it is filled.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(paneIconScale, paneIconScale);
  const bool threeD = !name.ends_with(flatSuffix);
  if (threeD) {
    // The shaded set stands out from the pane by a soft shadow below and right of each line.
    QImage shadow(image.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    QPainter shadowPainter(&shadow);
    shadowPainter.setRenderHint(QPainter::Antialiasing);
    shadowPainter.scale(paneIconScale, paneIconScale);
    paintPaneIcon(shadowPainter, kind, size, threeD);
    // SourceIn keeps the alpha already painted and replaces the colour, turning the icon into its
    // own silhouette: an opaque pixel ends as black with alpha 90, a half-covered one with about
    // 45.
    shadowPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    shadowPainter.fillRect(QRectF(QPointF(), size), QColor(0, 0, 0, 90));
    shadowPainter.end();
    painter.save();
    // The shadow is already in image pixels, so the scale is lifted to avoid enlarging it twice.
    // The offset of 1.5 is therefore pixels, or 0.75 points.
    painter.resetTransform();
    painter.drawImage(QPointF(1.5, 1.5), shadow);
    painter.restore();
  }
  paintPaneIcon(painter, kind, size, threeD);
  // Locals are destroyed only after the return value is made, so the painter has to let go of the
  // image here.
  painter.end();
  return image;
}

}  // namespace tessivane
