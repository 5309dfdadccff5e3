// TablePaneParts - what the table panes (of search results, groups and markers) share: a table
// whose rows drag as what a writer makes of them, columns inserted at a place in the column order
// and sized to their titles, the columns that are quantity columns kept wide enough for their
// numbers, the table's selected rows kept in the window's state (only rows that still exist come
// back), a split between tables whose divider stays within 20 % and 80 % of its height, and sorts
// by stored values. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QtCore/QString>

#include "platform/core/Value.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/tables/PaneTable.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

class QMimeData;
class QSplitter;

namespace tessivane {

namespace TablePaneParts {

using Rows = ArrangedObjects<ManagedObjectHandle>;
using RowWriter = PaneTable::RowWriter;

// The arranged row that shows object; none when no row does.
std::optional<std::size_t> arrangedRowOf(const Rows& rows, const ManagedObject* object);
// A table of rows selected whole (PaneTable::makeView) whose columns can be moved and whose cells
// do not wrap; with a writer its selected rows can be dragged.
RestorableTableView* makeTable(QWidget* parent, const QString& name, RowWriter writer = {});
// Adds column to model and moves it to position in table's column order (clamped to the end).
void insertColumn(RestorableTableView& table, ArrayControllerModel& model, ColumnDescriptor column, int position);
// The model indexes of the columns whose identifiers name quantity columns.
std::vector<int> quantityColumnIndexes(const ArrayControllerModel& model);
// Quantity columns narrower than a number in the millions are widened to it.
void widenQuantityColumns(RestorableTableView& table, const ArrayControllerModel& model);
// The divider of split stays within its limits whenever the user moves it; moved runs after.
void clampDivider(QSplitter& split, std::function<void()> moved = {});
// The selected rows as kept in the window's state, and put back from it under key.
Value encodeSelection(const Rows& rows);
void restoreSelection(Rows& rows, const Value::Dictionary& state, std::string_view key);
// A sort of rows under key by the value valueOf gives each row, read once per row when the sort is
// made; a row without a value sorts first.
template <class T>
typename ArrangedObjects<T>::SortDescriptor storedValueSort(
    const ArrangedObjects<T>& rows, const std::string& key, bool ascending,
    const std::function<std::optional<double>(const std::type_identity_t<T>&)>& valueOf) {
  using Row = decltype(std::declval<const T&>().get());
  auto values = std::make_shared<std::unordered_map<Row, std::optional<double>>>();
  for (const T& row : rows.content()) values->emplace(row.get(), valueOf(row));
  const auto compare = [values](const T& a, const T& b) {
    const auto valueOfRow = [&values](const T& row) -> std::optional<double> {
      auto found = values->find(row.get());
      return found != values->end() ? found->second : std::nullopt;
    };
    const std::optional<double> left = valueOfRow(a);
    const std::optional<double> right = valueOfRow(b);
    if (left == right) return 0;
    if (!left) return -1;
    if (!right) return 1;
    return *left < *right ? -1 : 1;
  };
  return typename ArrangedObjects<T>::SortDescriptor{.key = key, .ascending = ascending, .compare = compare};
}
// The sort of rows of proteins of class P under key by their stored quantity under identifier.
template <class P>
Rows::SortDescriptor storedQuantitySort(const Rows& rows, const std::string& key, bool ascending, std::string identifier) {
  return storedValueSort(rows, key, ascending, [&identifier](const ManagedObjectHandle& handle) -> std::optional<double> {
    const auto* protein = dynamic_cast<const P*>(handle.get());
    if (protein == nullptr) return std::nullopt;
    const ProteinQuantityMap quantities = decodedProteinQuantities(protein->quantity(), *protein);
    auto found = quantities.find(identifier);
    return found != quantities.end() ? std::optional<double>(found->second) : std::nullopt;
  });
}

}  // namespace TablePaneParts
}  // namespace tessivane
