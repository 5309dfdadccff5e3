// CellDelegate - draws and edits the cells of an ArrayControllerModel by their kind: text cells as
// usual; pop-up cells as a pop-up button whose menu of choices opens with a click; button cells as
// a small borderless button with its title centred in the cell's colour (blue without one) and font
// (the small system font without one), bordered while the mouse is over it, whose click calls the
// column's action with the row; pull-down cells as a pop-up button showing their title, whose click
// opens the cell's menu below it; picture cells as their picture at the top, whose click calls the
// column's action, over a check box that sets the cell's check state; sequence cells in a one-line
// rich text field that the delegate's attacher puts under a sequence editor (Return ends the edit).
// Main thread only.
#pragma once

#include <functional>

#include <QtWidgets/QStyledItemDelegate>

class QMenu;
class QTextEdit;

namespace tessivane {

class CellDelegate final : public QStyledItemDelegate {
public:
  // Puts the field that edits a sequence cell of view under a sequence editor; none: the field
  // edits plain text.
  using SequenceEditorAttacher = std::function<void(QTextEdit& field, QWidget* view)>;

  explicit CellDelegate(QObject* parent = nullptr, SequenceEditorAttacher sequenceEditorAttacher = {});

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Pop-up and pull-down cells leave room for the button's frame and arrow beside their title.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

  // The menu of the cell at index (ArrayControllerModel::cellMenu), made for parent; nullptr when the
  // cell has none. Choosing an item runs its action.
  static QMenu* makeCellMenu(const QModelIndex& index, QWidget* parent);

  // Where a picture cell in cell shows its picture of pictureSize, centred across at the top, and
  // its check box of boxSide points beneath it.
  static QRect pictureRect(const QRect& cell, QSize pictureSize);
  static QRect checkBoxRect(const QRect& cell, QSize pictureSize);

protected:
  bool eventFilter(QObject* object, QEvent* event) override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
  void paintButton(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paintPopUp(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paintPictureWithCheckBox(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  static bool clickPictureWithCheckBox(const QPoint& position, QAbstractItemModel* model,
                                       const QStyleOptionViewItem& option, const QModelIndex& index);

  SequenceEditorAttacher sequenceEditorAttacher_;
};

}  // namespace tessivane
