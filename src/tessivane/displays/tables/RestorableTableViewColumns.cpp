// RestorableTableView: the column state kept in the user defaults and the column visibility panel.
#include <QtWidgets/QHeaderView>

#include "platform/core/Log.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/displays/tables/TableCostumizerWindowController.h"
#include "tessivane/ui/ColumnStateStore.h"

namespace tessivane {

void RestorableTableView::setColumnAutosave(UserDefaults* defaults, std::string autosaveName) {
  columnDefaults_ = defaults;
  autosaveName_ = std::move(autosaveName);
  if (!autosavesColumns()) return;
  restoringColumns_ = true;
  ColumnStateStore(*columnDefaults_, autosaveName_).restore(*this);
  restoringColumns_ = false;
  // Qt refuses unique connections of lambdas, so the table remembers that it follows its header.
  if (followsHeader_) return;
  followsHeader_ = true;
  QObject::connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { saveColumnState(); });
  QObject::connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { saveColumnState(); });
}

void RestorableTableView::saveColumnState() {
  // The moves of a restore are not the user's: the state read is not overwritten half-way.
  if (!autosavesColumns() || restoringColumns_) return;
  if (Expected<void> saved = ColumnStateStore(*columnDefaults_, autosaveName_).save(*this); !saved)
    logWarning(displaysLogCategory, "The columns of the table \"" + autosaveName_ + "\" could not be kept: " + saved.error().description());
}

TableCostumizerWindowController* RestorableTableView::tableCostumizerWindowController() const {
  return tableCostumizerWindowController_;
}

void RestorableTableView::customizeTable() {
  if (columnVisibilityPresenter_) {
    columnVisibilityPresenter_(*this);
    return;
  }
  if (tableCostumizerWindowController_ != nullptr) tableCostumizerWindowController_->close();
  auto* panel = new TableCostumizerWindowController(window());
  tableCostumizerWindowController_ = panel;
  panel->setRepresentedObject(this);
  panel->show();
  panel->raise();
  panel->activateWindow();
}

void RestorableTableView::columnVisibilityPanelClosed() {
  tableCostumizerWindowController_ = nullptr;
  invalidateRestorableState(*this);
}

}  // namespace tessivane
