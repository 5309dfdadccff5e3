// CurrentCollectionPanes - the current collection's panes by manager class, and their tables.
#include "tessivane/windows/app/CurrentCollectionPanes.h"

#include <QtWidgets/QAbstractItemView>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {

// The registry is not owned and must outlive this object and its copies.
CurrentCollectionPanes::CurrentCollectionPanes(std::function<Managers()> visibleManagers, const PaneKindRegistry* kinds)
    : visibleManagers_(std::move(visibleManagers)), kinds_(kinds) {}

// Asked anew on each call, so the answer follows the panes visible now.
CurrentCollectionPanes::Managers CurrentCollectionPanes::managers() const {
  return visibleManagers_ ? visibleManagers_() : Managers{};
}

// Without a registry no class can be tested, so nothing is reloaded.
void CurrentCollectionPanes::reloadTables(std::string_view className, std::string_view tableName) const {
  if (kinds_ == nullptr) return;
  for (const std::shared_ptr<DisplayPane_DisplayManager>& manager : managers())
    if (manager != nullptr && kinds_->isKindOf(*manager, className)) reloadTable(*manager, tableName);
}

// Protein groups name their table differently from the two kinds of search panes, hence
// proteinTable in the last call.
void CurrentCollectionPanes::reloadProteinTablesOfQuantities() const {
  reloadTables(databaseSearchClass, proteinIDTable);
  reloadTables(databaseSearchJoinClass, proteinIDTable);
  reloadTables(proteinGroupClass, proteinTable);
}

void CurrentCollectionPanes::reloadTable(const DisplayPane_DisplayManager& manager, std::string_view tableName) {
  DisplayPane* view = manager.viewIfLoaded();
  if (view == nullptr) return;
  // The length is passed along because a string_view need not end with a zero.
  auto* table = view->findChild<QAbstractItemView*>(QString::fromUtf8(tableName.data(), static_cast<qsizetype>(tableName.size())));
  if (table == nullptr) return;
  // Only an ArrayControllerModel can be told to reload; a table with another model is just
  // repainted.
  if (auto* model = dynamic_cast<ArrayControllerModel*>(table->model())) model->reloadData();
  table->viewport()->update();
}

}  // namespace tessivane
