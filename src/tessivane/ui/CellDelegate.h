// CellDelegate - draws and edits the cells of an ArrayControllerModel by their kind: text cells as
// usual; pop-up cells as a pop-up button whose menu of choices opens with a click; button cells as
// a small borderless button with its title centred in blue, bordered while the mouse is over it,
// whose click calls the column's action with the row. Main thread only.
#pragma once

#include <QtWidgets/QStyledItemDelegate>

namespace tessivane {

class CellDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
  void paintButton(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paintPopUp(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace tessivane
