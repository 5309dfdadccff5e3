/*
 * Rewrites the two highlight colours of a cell's style option after the base class has filled it
 * in, so that selecting a cell changes its background and not its text colour.
 */
#include "tessivane/displays/sequence/FragmentIonCellDelegate.h"

#include "tessivane/ui/NamedColors.h"

namespace tessivane {

void FragmentIonCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const QVariant foreground = index.data(Qt::ForegroundRole);
  // A cell for which the model gives no colour falls back to the palette's ordinary text colour.
  const QColor text = foreground.canConvert<QColor>() ? foreground.value<QColor>() : option->palette.color(QPalette::Text);
  option->palette.setColor(QPalette::HighlightedText, text);
  option->palette.setColor(QPalette::Highlight, NamedColors::resolve(Color::named(NamedColor::selectedTextBackgroundColor)));
}

}  // namespace tessivane
