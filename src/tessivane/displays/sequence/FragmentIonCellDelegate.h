// FragmentIonCellDelegate - draws the cells of a sequence pane's fragment ion table so that a
// selected cell keeps its text colour (the colour in which linked spectra label that ion) on a
// light selection background, rather than the style's highlighted text colour. Main thread only.
#pragma once

#include <QtWidgets/QStyledItemDelegate>

namespace tessivane {

class FragmentIonCellDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace tessivane
