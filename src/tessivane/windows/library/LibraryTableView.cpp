#include "tessivane/windows/library/LibraryTableView.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>

namespace tessivane {

LibraryTableView::LibraryTableView(QWidget* parent) : RestorableTableView(parent) {}

void LibraryTableView::setSortDescriptors(std::vector<LibraryListRules::SortKey> keys) {
  sortKeys_ = LibraryListRules::withSecondaryKey(std::move(keys));
  if (sortSetter_) sortSetter_(sortKeys_);
}

void LibraryTableView::startDrag(Qt::DropActions supportedActions) {
  const QModelIndex pressed = currentIndex();
  if (!pressed.isValid() || !rowWriter_) return;
  std::unique_ptr<QMimeData> data = rowWriter_(pressed.row());
  if (data == nullptr) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data.release());
  drag->exec(supportedActions | Qt::CopyAction | Qt::LinkAction, Qt::LinkAction);
}

}  // namespace tessivane
