// RestorableTableView: object table columns, found through the stored objects they stand for, and
// their ordering.
#include <QtWidgets/QHeaderView>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/tables/ObjectTableColumnLookup.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/displays/tables/rules/ObjectTableColumnOrder.h"

namespace tessivane {

// An explicitly set context wins. Otherwise the parents are climbed anew on each call up to the
// nearest pane, so a table moved to another pane answers with that pane's context. Null means
// neither was found, which the two methods below take as having no object columns.
ManagedObjectContext* RestorableTableView::objectContext() const {
  if (context_ != nullptr) return context_;
  for (QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget())
    if (const auto* pane = dynamic_cast<const DisplayPane*>(above)) return pane->paneEnvironment().mainContext;
  return nullptr;
}

bool RestorableTableView::hasObjectTableColumn() const {
  ManagedObjectContext* context = objectContext();
  if (context == nullptr) return false;
  // Stops at the first identifier that resolves to a stored object.
  for (int position = 0; position < columnCountInOrder(); ++position)
    if (objectNameOfTableColumn(*context, columnIdentifierAt(position))) return true;
  return false;
}

void RestorableTableView::sortObjectTableColumns() {
  ManagedObjectContext* context = objectContext();
  if (context == nullptr || columnCountInOrder() < 2) return;
  std::vector<std::string> identifiers;
  std::vector<ObjectTableColumn> objectColumns;
  for (int position = 0; position < columnCountInOrder(); ++position) {
    // Every identifier is kept, also those of ordinary columns, so that an index into the list
    // equals the column's position.
    identifiers.push_back(columnIdentifierAt(position));
    if (std::optional<std::string> name = objectNameOfTableColumn(*context, identifiers.back()))
      objectColumns.push_back({.position = static_cast<std::size_t>(position),
                               .objectName = std::move(*name),
                               .columnTitle = columnTitleAt(position).value_or(std::string()),
                               .identifier = identifiers.back()});
  }
  if (objectColumns.empty()) return;
  // The moves must run in the order given: moveSection counts in visual positions, and each move
  // shifts the columns between its ends. Moving 3 to 1, for instance, pushes the columns at 1 and
  // 2 to 2 and 3 before the next move is applied.
  for (const ColumnMove& move : objectTableColumnMoves(std::move(identifiers), std::move(objectColumns)))
    horizontalHeader()->moveSection(static_cast<int>(move.from), static_cast<int>(move.to));
}

}  // namespace tessivane
