/*
 * One window is kept and reused: the first show makes it, later ones only change its text, size
 * and place, and close hides it without destroying it.
 */
#include "tessivane/displays/framework/PanePopover.h"

#include <cmath>

#include <QtCore/QPointF>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtWidgets/QLabel>

namespace tessivane {

void PanePopover::make() {
  window_ = std::make_unique<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  window_->setAttribute(Qt::WA_ShowWithoutActivating);
  text_ = new QLabel(window_.get());
  QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
  text_->setFont(small);
  text_->setGeometry(0, 0, 100, 19);
}

void PanePopover::show(const QString& text, const QWidget& over, const QRectF& anchor) {
  if (window_ == nullptr) make();
  text_->setText(text);
  text_->adjustSize();
  const int measured = static_cast<int>(std::round(QFontMetricsF(text_->font()).horizontalAdvance(text)));
  // The height stays as adjustSize left it; the width follows the text's advance, so 83.4 rounds
  // to 83 and gives 93. The window takes this size before it moves, since centring uses its width.
  text_->resize(measured + 10, text_->height());
  window_->resize(text_->size());
  // Below the anchor (its minimum-y edge), centred on it.
  const QPoint below = over.mapToGlobal(QPointF(anchor.center().x() - window_->width() / 2.0, anchor.bottom()).toPoint());
  window_->move(below);
  window_->show();
}

void PanePopover::close() {
  if (window_ != nullptr && window_->isVisible()) window_->hide();
}

}  // namespace tessivane
