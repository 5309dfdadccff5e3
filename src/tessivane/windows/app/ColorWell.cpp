// ColorWell - a colour swatch button.
#include "tessivane/windows/app/ColorWell.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QColorDialog>

namespace tessivane {
namespace {

constexpr QSize swatchSize(36, 14);

}  // namespace

// The swatch is black until setColor() is called. The chooser may be empty; a click then does
// nothing.
ColorWell::ColorWell(Chooser chooser, QWidget* parent) : QPushButton(parent), chooser_(std::move(chooser)) {
  setIconSize(swatchSize);
  setColor(Qt::black);
  connect(this, &QPushButton::clicked, this, [this] { choose(); });
}

void ColorWell::setColor(const QColor& color) {
  color_ = color;
  QPixmap swatch(swatchSize);
  // A new pixmap has undefined content, and a translucent colour is blended over what is there, so
  // it is cleared first.
  swatch.fill(Qt::transparent);
  QPainter painter(&swatch);
  painter.fillRect(swatch.rect(), color);
  painter.setPen(palette().color(QPalette::Mid));
  // A one-pixel outline reaches one pixel past the rectangle's width and height; 36 x 14 becomes
  // 35 x 13 to keep the right and bottom edges inside.
  painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  painter.end();
  setIcon(QIcon(swatch));
}

// The handler is called last, when color() already answers the new colour. A cancelled or invalid
// choice changes and reports nothing.
void ColorWell::choose() {
  if (!chooser_) return;
  std::optional<QColor> picked = chooser_(color_, window());
  if (!picked || !picked->isValid()) return;
  setColor(*picked);
  if (picked_) picked_(*picked);
}

std::optional<QColor> ColorWell::chooseWithDialog(const QColor& current, QWidget* parent) {
  // A nested loop on purpose: the swatch shows the colour picked as soon as the dialog ends.
  QColor picked = QColorDialog::getColor(current, parent, QString(), QColorDialog::ShowAlphaChannel);
  if (!picked.isValid()) return std::nullopt;
  return picked;
}

}  // namespace tessivane
