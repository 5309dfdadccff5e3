// CellDelegate - text, pop-up and button cells.
#include "tessivane/ui/CellDelegate.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QImage>
#include <QtGui/QIcon>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTextEdit>

#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// Draws table cells by the kind their model answers, supplies their editors and turns left clicks
// into actions, edits or menus. An edit runs from createEditor through setEditorData to
// setModelData, which writes through the model's setData. Clicks arrive in editorEvent, which
// calls the button action, opens the pop-up's editor, shows the pull-down's menu or hands a
// picture cell's click on. Picture cells are painted and hit-tested with the same two rectangles,
// so a change of the layout constants moves both together. What a kind does not handle itself goes
// to QStyledItemDelegate.
constexpr int smallSystemFontPixelSize = 11;
constexpr int pictureInset = 2;
constexpr int checkBoxSide = 10;
constexpr int checkBoxGap = 3;

QSize pictureSizeOf(const QModelIndex& index) {
  const QVariant picture = index.data(Qt::DecorationRole);
  return picture.canConvert<QImage>() ? picture.value<QImage>().size() : QSize();
}

// A model that answers nothing for the role gives 0, which is CellKind::text, so its cells are
// drawn and edited the standard way.
CellKind cellKind(const QModelIndex& index) { return static_cast<CellKind>(index.data(CellKindRole).toInt()); }

// Marks the fields made for sequence cells, since eventFilter gets only the editor and no index to
// ask for the kind.
constexpr const char* sequenceCellProperty = "sequenceCell";

QTextEdit* makeSequenceField(QWidget* parent, const CellDelegate::SequenceEditorAttacher& attach) {
  auto* field = new QTextEdit(parent);
  field->setProperty(sequenceCellProperty, true);
  field->setAcceptRichText(false);
  field->setLineWrapMode(QTextEdit::NoWrap);
  field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field->setTabChangesFocus(true);
  field->document()->setDocumentMargin(1.0);
  // Attached last, so the attacher finds the field fully set up; without an attacher the field is
  // a plain one-line editor.
  if (attach) attach(*field, parent);
  return field;
}

}  // namespace

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  switch (cellKind(index)) {
    case CellKind::button:
      paintButton(painter, option, index);
      return;
    case CellKind::popUp:
    case CellKind::pullDown:
      paintPopUp(painter, option, index);
      return;
    case CellKind::pictureWithCheckBox:
      paintPictureWithCheckBox(painter, option, index);
      return;
    case CellKind::text:
    case CellKind::sequence:
      break;
  }
  QStyledItemDelegate::paint(painter, option, index);
}

QSize CellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QSize text = QStyledItemDelegate::sizeHint(option, index);
  const CellKind kind = cellKind(index);
  if (kind == CellKind::pictureWithCheckBox) {
    const QSize picture = pictureSizeOf(index);
    // The wider of picture and box sets the width. A picture of 32 by 32 gives 32 + 4 = 36 across
    // and 32 + 3 + 10 + 4 = 49 down.
    return {std::max(picture.width(), checkBoxSide) + 2 * pictureInset,
            picture.height() + checkBoxGap + checkBoxSide + 2 * pictureInset};
  }
  if (kind != CellKind::popUp && kind != CellKind::pullDown) return text;
  const QWidget* widget = option.widget;
  const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  QStyleOptionComboBox combo;
  combo.fontMetrics = option.fontMetrics;
  combo.currentText = index.data(Qt::DisplayRole).toString();
  const QSize contents(option.fontMetrics.horizontalAdvance(combo.currentText), text.height());
  // The style adds the frame and arrow of a combo box to the text's size; expandedTo keeps the
  // cell from getting smaller than a plain text cell.
  return style->sizeFromContents(QStyle::CT_ComboBox, &combo, contents, widget).expandedTo(text);
}

void CellDelegate::paintButton(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  // With the text cleared the style draws only the cell's background and selection; the title is
  // drawn separately below, in its own font and colour.
  background.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
  painter->save();
  const QRect button = option.rect.adjusted(2, 2, -2, -2);
  if (option.state & QStyle::State_MouseOver) {
    painter->setPen(option.palette.color(QPalette::Mid));
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height, so the rectangle is made smaller by that much to stay inside the button.
    painter->drawRect(button.adjusted(0, 0, -1, -1));
  }
  const QVariant cellFont = index.data(Qt::FontRole);
  QFont font = option.font;
  // A font from the model is taken whole, size included; the small size applies only to the view's
  // own font.
  if (cellFont.canConvert<QFont>()) font = cellFont.value<QFont>();
  else font.setPixelSize(smallSystemFontPixelSize);
  painter->setFont(font);
  // On a selected row the blue title would vanish into the selection.
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const QVariant colour = index.data(Qt::ForegroundRole);
  const QColor title = colour.canConvert<QColor>() ? colour.value<QColor>() : NamedColors::color(NamedColor::systemBlue);
  painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : title);
  painter->drawText(button, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
  painter->restore();
}

void CellDelegate::paintPopUp(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  background.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
  QStyleOptionComboBox combo;
  combo.rect = option.rect.adjusted(1, 1, -1, -1);
  // The style draws the combo box as enabled whatever the state of the item.
  combo.state = option.state | QStyle::State_Enabled;
  combo.palette = option.palette;
  combo.fontMetrics = option.fontMetrics;
  combo.currentText = index.data(Qt::DisplayRole).toString();
  combo.editable = false;
  style->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, widget);
  const QVariant colour = index.data(Qt::ForegroundRole);
  // The colour is set after the frame and arrow are drawn, so it reaches only the label. Selected
  // cells keep the view's palette.
  if (colour.canConvert<QColor>() && !(option.state & QStyle::State_Selected))
    combo.palette.setColor(QPalette::ButtonText, colour.value<QColor>());
  style->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, widget);
}

// Answers null when the model is not an ArrayControllerModel or the cell has no items, so callers
// must check. The menu deletes itself when it closes; a caller shows it and must not keep the
// pointer.
QMenu* CellDelegate::makeCellMenu(const QModelIndex& index, QWidget* parent) {
  const auto* model = dynamic_cast<const ArrayControllerModel*>(index.model());
  if (model == nullptr) return nullptr;
  std::vector<CellMenuItem> items = model->cellMenu(index);
  if (items.empty()) return nullptr;
  auto* menu = new QMenu(parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (CellMenuItem& item : items) {
    QAction* action = menu->addAction(item.title);
    // The modifier is stored as the action's data, an integer; items without one carry no data.
    if (item.alternateModifiers != Qt::NoModifier) action->setData(item.alternateModifiers.toInt());
    action->setEnabled(item.enabled);
    if (!item.selector.empty()) action->setProperty("selector", QByteArray::fromStdString(item.selector));
    // The handler is moved out of the local copy of the items and lives with the connection, so it
    // outlasts this call. With the menu as context, the connection ends when the menu is deleted.
    if (item.action) QObject::connect(action, &QAction::triggered, menu, std::move(item.action));
  }
  return menu;
}

CellDelegate::CellDelegate(QObject* parent, SequenceEditorAttacher sequenceEditorAttacher)
    : QStyledItemDelegate(parent), sequenceEditorAttacher_(std::move(sequenceEditorAttacher)) {}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // No editor opens for these kinds, even when the view asks for one: they act on the click
  // itself, in editorEvent.
  if (cellKind(index) == CellKind::button || cellKind(index) == CellKind::pullDown) return nullptr;
  if (cellKind(index) == CellKind::sequence) return makeSequenceField(parent, sequenceEditorAttacher_);
  if (cellKind(index) != CellKind::popUp) return QStyledItemDelegate::createEditor(parent, option, index);
  auto* combo = new QComboBox(parent);
  combo->addItems(index.data(PopUpChoicesRole).toStringList());
  // A choice ends the edit at once, as a pop-up button's menu does.
  connect(combo, &QComboBox::activated, this, [this, combo] {
    emit const_cast<CellDelegate*>(this)->commitData(combo);
    emit const_cast<CellDelegate*>(this)->closeEditor(combo);
  });
  // Waits for the event loop, when the view has placed the combo box and setEditorData has chosen
  // its entry. With the combo box as context, nothing happens if it is gone by then.
  QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
  return combo;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* field = qobject_cast<QTextEdit*>(editor); field != nullptr && cellKind(index) == CellKind::sequence) {
    field->setPlainText(index.data(Qt::EditRole).toString());
    field->moveCursor(QTextCursor::End);
    return;
  }
  if (auto* combo = qobject_cast<QComboBox*>(editor); combo != nullptr && cellKind(index) == CellKind::popUp) {
    // A value that is not among the choices gives -1, and the combo box then shows no entry as
    // chosen.
    combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* field = qobject_cast<QTextEdit*>(editor); field != nullptr && cellKind(index) == CellKind::sequence) {
    model->setData(index, field->toPlainText(), Qt::EditRole);
    return;
  }
  if (auto* combo = qobject_cast<QComboBox*>(editor); combo != nullptr && cellKind(index) == CellKind::popUp) {
    // With no entry chosen nothing is written, so a value outside the choices survives an edit
    // that is opened and left again.
    if (combo->currentIndex() >= 0) model->setData(index, combo->currentText(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

// A sequence field is one line: Return ends the edit, as in a line edit.
bool CellDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* field = qobject_cast<QTextEdit*>(object);
  // The property check keeps other text edits out: in those, Return goes on to the standard
  // handling.
  if (field != nullptr && field->property(sequenceCellProperty).toBool() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      emit commitData(field);
      emit closeEditor(field, QAbstractItemDelegate::SubmitModelCache);
      // Consumes the key, so that no line break gets into the sequence.
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

bool CellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
  // Acts on the release, not the press, and below only for the left button inside the cell. Other
  // events take the standard path.
  if (event->type() != QEvent::MouseButtonRelease) return QStyledItemDelegate::editorEvent(event, model, option, index);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  switch (cellKind(index)) {
    case CellKind::button:
      if (auto* arrayModel = dynamic_cast<ArrayControllerModel*>(model)) arrayModel->performButtonAction(index);
      // The click counts as handled even when the model is of another class and no action runs.
      return true;
    case CellKind::popUp:
      // Opens the editor made by createEditor, which then drops down its list. The option holds
      // its widget as const, hence the cast.
      if (auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget))) view->edit(index);
      return true;
    case CellKind::pullDown:
      if (auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget)))
        if (QMenu* menu = makeCellMenu(index, view->viewport()))
          menu->popup(view->viewport()->mapToGlobal(option.rect.bottomLeft()));
      return true;
    case CellKind::pictureWithCheckBox:
      // A click beside both the picture and the box is not consumed and goes on to the standard
      // handling.
      if (clickPictureWithCheckBox(mouse->position().toPoint(), model, option, index)) return true;
      break;
    case CellKind::text:
    case CellKind::sequence:
      break;
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Centred across the cell and set below its top edge by the inset: in a cell at 100, 20 that is 50
// wide, a picture 32 wide starts at 109, 22.
QRect CellDelegate::pictureRect(const QRect& cell, QSize pictureSize) {
  return {cell.left() + (cell.width() - pictureSize.width()) / 2, cell.top() + pictureInset, pictureSize.width(),
          pictureSize.height()};
}

// Centred on its own, below the picture. In a cell at 100, 20 that is 50 wide, with a picture 32
// high, the box starts at 120 and 20 + 2 + 32 + 3 = 57.
QRect CellDelegate::checkBoxRect(const QRect& cell, QSize pictureSize) {
  return {cell.left() + (cell.width() - checkBoxSide) / 2, cell.top() + pictureInset + pictureSize.height() + checkBoxGap,
          checkBoxSide, checkBoxSide};
}

void CellDelegate::paintPictureWithCheckBox(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  background.text.clear();
  background.icon = QIcon();
  // Without this the style would also draw the picture and check box at its own places, beside the
  // ones drawn below.
  background.features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator);
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
  const QVariant picture = index.data(Qt::DecorationRole);
  const QSize pictureSize = pictureSizeOf(index);
  if (picture.canConvert<QImage>()) painter->drawImage(pictureRect(option.rect, pictureSize), picture.value<QImage>());
  const QVariant checked = index.data(Qt::CheckStateRole);
  // A cell without a check state shows its picture alone.
  if (!checked.isValid()) return;
  QStyleOptionButton box;
  box.rect = checkBoxRect(option.rect, pictureSize);
  box.state = QStyle::State_Enabled | (checked.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool CellDelegate::clickPictureWithCheckBox(const QPoint& position, QAbstractItemModel* model,
                                            const QStyleOptionViewItem& option, const QModelIndex& index) {
  const QSize pictureSize = pictureSizeOf(index);
  if (checkBoxRect(option.rect, pictureSize).contains(position)) {
    const QVariant checked = index.data(Qt::CheckStateRole);
    // Where no box is drawn, a click on its place is consumed but changes nothing.
    if (!checked.isValid()) return true;
    // Only a fully checked box is switched off; any other state becomes checked. The box is not
    // redrawn here: what it shows next comes from the model's answer.
    model->setData(index, checked.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return true;
  }
  if (pictureRect(option.rect, pictureSize).contains(position)) {
    if (auto* arrayModel = dynamic_cast<ArrayControllerModel*>(model)) arrayModel->performButtonAction(index);
    return true;
  }
  return false;
}

}  // namespace tessivane
