/*
 * Paints the small round marker of a detection: the detection picks a colour, and the colour fills
 * an antialiased disc on a transparent square.
 */
#include "tessivane/displays/markers/DetectionDisc.h"

#include <QtGui/QPainter>

#include "tessivane/ui/NamedColors.h"

namespace tessivane {

QColor DetectionDisc::colourOf(FragmentOverlayRules::Detection detection) {
  if (detection == FragmentOverlayRules::Detection::correlated) return NamedColors::color(NamedColor::systemGreen);
  return QColor::fromRgbF(0.8F, 0.08F, 0.0F, 1.0F);
}

QImage DetectionDisc::image(FragmentOverlayRules::Detection detection) {
  // Without this return colourOf would give red for none; callers get a null image instead.
  if (detection == FragmentOverlayRules::Detection::none) return {};
  return imageWithColor(colourOf(detection));
}

QImage DetectionDisc::imageWithColor(const QColor& colour) {
  QImage disc(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it must be cleared before painting.
  disc.fill(Qt::transparent);
  QPainter painter(&disc);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
  return disc;
}

}  // namespace tessivane
