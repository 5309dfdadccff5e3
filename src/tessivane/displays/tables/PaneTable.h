// PaneTable - the table of a pane that shows its manager's rows: a RestorableTableView whose rows
// are selected whole and carry no numbers, whose selected rows drag as what a writer makes of them
// (given one); a model over the rows with the columns given, the table's selection and the rows'
// kept the same; and the release of both, once, by whichever of the pane and the manager goes first
// (the manager's rows then no longer call the table). Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

class QMimeData;
class QString;
class QWidget;

namespace tessivane {

class RestorableTableView;

class PaneTable {
public:
  using RowWriter = std::function<std::unique_ptr<QMimeData>(const std::vector<std::size_t>& rows)>;

  // A table of rows selected whole, without row numbers; with a writer its selected rows drag.
  static RestorableTableView* makeView(QWidget* parent, const QString& name, RowWriter writer = {});

  // The table is a child of parent, named name.
  PaneTable(QWidget* parent, const QString& name, RowWriter writer = {});
  ~PaneTable() { release(); }
  PaneTable(const PaneTable&) = delete;
  PaneTable& operator=(const PaneTable&) = delete;

  RestorableTableView& view() const;
  // The model while rows are shown, else nullptr.
  ArrayControllerModel* model() const { return model_.get(); }

  // Shows rows in columns; selectionDidChange follows every change of the rows' selection.
  template <class T>
  ArrayControllerModel& show(ArrangedObjects<T>& rows, std::vector<ColumnDescriptor> columns,
                             std::function<void()> selectionDidChange = {}) {
    model_ = std::make_unique<ArrayControllerModel>([&rows] { return rows.count(); });
    model_->setColumns(std::move(columns));
    showArrangedObjects(*model_, rows);
    setModelOfView();
    mirrorSelection(rows, selectionModelOfView(), std::move(selectionDidChange));
    stopListening_ = [&rows] { stopListening(rows); };
    return *model_;
  }
  // The table lets go of the rows and of its model (both may have gone before).
  void release();
  // The rows as they stand are drawn again.
  void reload();
  // The table's selected rows, in order.
  std::vector<std::size_t> selectedRows() const;

private:
  void setModelOfView();
  QItemSelectionModel& selectionModelOfView() const;

  QPointer<RestorableTableView> view_;
  std::unique_ptr<ArrayControllerModel> model_;
  std::function<void()> stopListening_;
};

}  // namespace tessivane
