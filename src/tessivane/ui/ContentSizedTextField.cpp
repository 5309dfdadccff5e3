// ContentSizedTextField - a label as large as its text.
#include "tessivane/ui/ContentSizedTextField.h"

namespace tessivane {

// Plain text makes markup characters show, and count in the size, as typed.
ContentSizedTextField::ContentSizedTextField(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

QSizeF ContentSizedTextField::intrinsicContentSize() const {
  if (text().isEmpty()) return QSizeF(0, 0);
  // The qualified call matters: this class's own sizeHint calls back here and would recurse
  // without end.
  return QSizeF(QLabel::sizeHint());
}

QSize ContentSizedTextField::sizeHint() const { return intrinsicContentSize().toSize(); }

// Keeps layouts from squeezing the label below its text.
QSize ContentSizedTextField::minimumSizeHint() const { return sizeHint(); }

}  // namespace tessivane
