// ImageTextFieldCell - the source list's cell.
#include "tessivane/windows/library/ImageTextFieldCell.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

#include "tessivane/windows/library/TableOfContentController.h"
#include "tessivane/windows/library/TableOfContentIcons.h"
#include "tessivane/windows/library/rules/ImageTextFieldCellGeometry.h"

namespace tessivane {
namespace {

Rect rectOf(const QRectF& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }
QRectF qRectOf(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// A row without an icon name gives no value, which paint takes as a sign to leave the whole row to
// the base class.
std::optional<IconSize> iconOf(const QModelIndex& index) {
  const QString name = index.data(TableOfContentController::iconNameRole).toString();
  if (name.isEmpty()) return std::nullopt;
  const QSizeF size = ImageTextFieldCell::iconSize(name);
  return IconSize{size.width(), size.height()};
}

}  // namespace

// The size also picks the drawing rule in paint: a 20 x 20 icon goes by the slice, the two
// collection sizes by the drawn image's place. An unknown name counts as 20 x 20.
QSizeF ImageTextFieldCell::iconSize(const QString& iconName) {
  if (iconName == QLatin1String("DataCollection-Icon")) return {20, 16};
  if (iconName == QLatin1String("DataCollection-Icon-17")) return {17, 12};
  return {20, 20};
}

void ImageTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const std::optional<IconSize> icon = iconOf(index);
  // Group rows go to the base class even when they carry an icon name.
  if (!icon || index.data(TableOfContentController::isGroupRole).toBool()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const QString title = item.text;
  // The style draws the row's background and selection from item; with its text left in, the title
  // would be drawn twice, once here and once beside the icon below.
  item.text.clear();
  QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);

  const Rect frame = rectOf(option.rect);
  const QString iconName = index.data(TableOfContentController::iconNameRole).toString();
  // Entries' icons fill the row's 20-point slice; a collection's sits as drawn by the cell.
  const bool threeD = !iconName.endsWith(QLatin1String("-17"));
  // "DataCollection-Icon" is 20 x 16 and takes the second rule with threeD true;
  // "DataCollection-Icon-17" is 17 x 12 and takes it with threeD false.
  const Rect drawn = iconSize(iconName) == QSizeF(20, 20)
                         ? imageTextFieldCellImageRect(frame, icon)
                         : imageTextFieldCellDrawnImageRect(frame, *icon, threeD);
  painter->drawImage(qRectOf(drawn), TableOfContentIcons::image(iconName.toStdString(), {icon->width, icon->height}));

  const QRectF titleRect = qRectOf(imageTextFieldCellTitleRect(frame, icon, frame));
  // Font and pen are set for the title alone; the painter is shared with the rows drawn next, so
  // its state is put back afterwards.
  painter->save();
  painter->setFont(item.font);
  painter->setPen(item.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  // The 2 taken off matches the left inset of the rectangle drawn into: a title slice 120 wide
  // leaves 118 for the text, and the elision is measured against that.
  const QString shown = item.fontMetrics.elidedText(title, Qt::ElideRight, static_cast<int>(titleRect.width()) - 2);
  painter->drawText(titleRect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
  painter->restore();
}

QSize ImageTextFieldCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QSize base = QStyledItemDelegate::sizeHint(option, index);
  const std::optional<IconSize> icon = iconOf(index);
  const IconSize size = imageTextFieldCellSize({double(base.width()), double(base.height())}, icon);
  // The width makes room for the icon, while the height comes from the base hint with rowHeight as
  // the least: a base of 18 gives 26, a base of 30 stays 30.
  return {static_cast<int>(size.width), std::max(rowHeight, base.height())};
}

void ImageTextFieldCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
  // The editor covers the text slice only, so the icon stays visible while the name is edited.
  const Rect text = imageTextFieldCellSlices(rectOf(option.rect), iconOf(index)).text;
  editor->setGeometry(qRectOf(text).toRect());
}

}  // namespace tessivane
