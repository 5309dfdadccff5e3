// ContentSizedTextField - a label whose natural size is that of its text, and which takes no room
// when its text is empty.
#pragma once

#include <QtCore/QSizeF>
#include <QtWidgets/QLabel>

namespace tessivane {

class ContentSizedTextField final : public QLabel {
public:
  explicit ContentSizedTextField(QWidget* parent = nullptr);

  // The size the label needs for its text; the zero size for an empty text.
  QSizeF intrinsicContentSize() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

}  // namespace tessivane
