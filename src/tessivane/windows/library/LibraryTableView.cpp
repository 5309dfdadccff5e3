/*
 * Turns the table's drags, context menu, sort keys and menu actions into calls of handlers that
 * its owner sets. The table knows nothing of the stored objects itself: it passes on a row number,
 * a selector's call or the sort keys. Each handler may be missing, and then the feature is off or,
 * for an action, left to RestorableTableView. The three action methods test the same selectors and
 * handlers and have to be changed together.
 */
#include "tessivane/windows/library/LibraryTableView.h"

#include <QtCore/QMimeData>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDrag>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QMenu>

#include "tessivane/ui/MainMenu.h"

namespace tessivane {

LibraryTableView::LibraryTableView(QWidget* parent) : RestorableTableView(parent) {}

void LibraryTableView::setSortDescriptors(std::vector<LibraryListRules::SortKey> keys) {
  // The paired keys are stored before the setter runs, so sortDescriptors() already answers them
  // during the call, and keeps them when no setter is set.
  sortKeys_ = LibraryListRules::withSecondaryKey(std::move(keys));
  if (sortSetter_) sortSetter_(sortKeys_);
}

void LibraryTableView::startDrag(Qt::DropActions supportedActions) {
  // Only the current row is dragged, even when several are selected.
  const QModelIndex pressed = currentIndex();
  if (!pressed.isValid() || !rowWriter_) return;
  std::unique_ptr<QMimeData> data = rowWriter_(pressed.row());
  if (data == nullptr) return;
  auto* drag = new QDrag(this);
  // The drag takes ownership of the data, hence release().
  drag->setMimeData(data.release());
  // Copy and link are offered whatever the caller supports; link is the default.
  drag->exec(supportedActions | Qt::CopyAction | Qt::LinkAction, Qt::LinkAction);
}

// Asks the provider anew at each call, so the items fit the moment the menu opens.
std::unique_ptr<QMenu> LibraryTableView::menuForEvent() {
  if (!menuProvider_) return nullptr;
  std::vector<MenuEntry> entries = menuProvider_();
  if (entries.empty()) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  for (MenuEntry& entry : entries) {
    QAction* item = menu->addAction(entry.title);
    connect(item, &QAction::triggered, this, [action = std::move(entry.action)] { action(); });
  }
  return menu;
}

bool LibraryTableView::respondsToAction(std::string_view selector) const {
  if (selector == MainMenu::cutSelector && cutHandler_) return true;
  if (selector == exportAsXMLSelector && xmlExportHandler_) return true;
  return RestorableTableView::respondsToAction(selector);
}

bool LibraryTableView::validateAction(std::string_view selector) const {
  // Cut is enabled only while rows are selected; the XML export gets no such test here and goes to
  // the base class.
  if (selector == MainMenu::cutSelector && cutHandler_) return selectionModel() != nullptr && selectionModel()->hasSelection();
  return RestorableTableView::validateAction(selector);
}

void LibraryTableView::performAction(std::string_view selector, QObject* sender) {
  if (selector == MainMenu::cutSelector && cutHandler_) {
    cutHandler_();
    return;
  }
  if (selector == exportAsXMLSelector && xmlExportHandler_) {
    xmlExportHandler_();
    return;
  }
  RestorableTableView::performAction(selector, sender);
}

void LibraryTableView::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu = menuForEvent();
  if (menu == nullptr) return;
  // exec returns once the menu is closed, so the menu lives long enough as a local.
  menu->exec(event->globalPos());
}

}  // namespace tessivane
