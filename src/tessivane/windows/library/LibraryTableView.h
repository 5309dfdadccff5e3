// LibraryTableView - the table of a list of the library window (LibraryListViewController): a
// restorable table whose rows drag out as the stored objects they show, and whose sort keys come
// in pairs (kind with name). Main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/windows/library/rules/LibraryListRules.h"

class QMimeData;

namespace tessivane {

class LibraryTableView final : public RestorableTableView {
public:
  using RowWriter = std::function<std::unique_ptr<QMimeData>(int row)>;
  using SortSetter = std::function<void(const std::vector<LibraryListRules::SortKey>& keys)>;

  explicit LibraryTableView(QWidget* parent = nullptr);

  // What a dragged row puts on the pasteboard (nothing: no drag).
  void setRowWriter(RowWriter writer) { rowWriter_ = std::move(writer); }
  // Where the sort keys go once paired.
  void setSortSetter(SortSetter setter) { sortSetter_ = std::move(setter); }

  const std::vector<LibraryListRules::SortKey>& sortDescriptors() const { return sortKeys_; }
  // Pairs kind with name (and name with kind), then sorts the rows by the keys.
  void setSortDescriptors(std::vector<LibraryListRules::SortKey> keys);

protected:
  void startDrag(Qt::DropActions supportedActions) override;

private:
  RowWriter rowWriter_;
  SortSetter sortSetter_;
  std::vector<LibraryListRules::SortKey> sortKeys_;
};

}  // namespace tessivane
