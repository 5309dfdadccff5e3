// RadioCells - one choice as a column of radio buttons with cell tags.
#include "tessivane/windows/app/RadioCells.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace tessivane {

RadioCells::RadioCells(const std::vector<QString>& titles, QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  int cellTag = 0;
  for (const QString& title : titles) {
    auto* cell = new QRadioButton(title, this);
    cell->setProperty(cellTagPropertyName, cellTag);
    // The tag doubles as the button's id in the group, so three titles give ids 0, 1 and 2,
    // matching the positions in cells_.
    group_->addButton(cell, cellTag);
    layout->addWidget(cell);
    cells_.push_back(cell);
    ++cellTag;
  }
  // clicked_ is read at each click, so the handler may be set or replaced after construction.
  connect(group_, &QButtonGroup::idClicked, this, [this](int clickedTag) {
    if (clicked_) clicked_(clickedTag);
  });
}

QRadioButton* RadioCells::cellWithTag(int cellTag) const {
  auto* cell = qobject_cast<QRadioButton*>(group_->button(cellTag));
  return cell;
}

// An unknown tag leaves the selection as it was; otherwise the group, exclusive by default,
// unchecks the previous cell.
void RadioCells::selectCellWithTag(int cellTag) {
  if (QRadioButton* cell = cellWithTag(cellTag)) cell->setChecked(true);
}

}  // namespace tessivane
