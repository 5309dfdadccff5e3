// ImageTextFieldCell - the source list's cell: the row's icon (drawn in code) in a slice at the
// left, the title beside it, elided at its end; a collection's name is edited in the title's place.
// Group rows (LIBRARY, COLLECTIONS) are drawn as plain bold titles. Main thread.
#pragma once

#include <QtWidgets/QStyledItemDelegate>

namespace tessivane {

class ImageTextFieldCell final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  static constexpr int rowHeight = 26;

  // The size in points of the icon of that name (20 x 20 for the library entries).
  static QSizeF iconSize(const QString& iconName);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace tessivane
