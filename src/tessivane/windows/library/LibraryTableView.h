// LibraryTableView - the table of a list of the library window (LibraryListViewController): a
// restorable table whose rows drag out as the stored objects they show, whose sort keys come in
// pairs (kind with name), and whose context menu offers the list's actions. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/windows/library/rules/LibraryListRules.h"

class QMenu;
class QMimeData;

namespace tessivane {

class LibraryTableView final : public RestorableTableView {
public:
  using RowWriter = std::function<std::unique_ptr<QMimeData>(int row)>;
  using SortSetter = std::function<void(const std::vector<LibraryListRules::SortKey>& keys)>;
  struct MenuEntry {
    QString title;
    std::function<void()> action;
  };
  using MenuProvider = std::function<std::vector<MenuEntry>()>;

  explicit LibraryTableView(QWidget* parent = nullptr);

  // What a dragged row puts on the pasteboard (nothing: no drag).
  void setRowWriter(RowWriter writer) { rowWriter_ = std::move(writer); }
  // The items of the context menu, in order.
  void setMenuProvider(MenuProvider provider) { menuProvider_ = std::move(provider); }
  // What "cut:" of the Edit menu does (⌘X): the list's "Delete"; none: the table does not answer it.
  void setCutHandler(std::function<void()> handler) { cutHandler_ = std::move(handler); }
  // What "exportAsXML:" does: the selected objects as ruvXML files into a folder; none: the table
  // does not answer it.
  static constexpr std::string_view exportAsXMLSelector = "exportAsXML:";
  void setXMLExportHandler(std::function<void()> handler) { xmlExportHandler_ = std::move(handler); }
  // The context menu as it would open now; nullptr without items.
  std::unique_ptr<QMenu> menuForEvent();
  // Where the sort keys go once paired.
  void setSortSetter(SortSetter setter) { sortSetter_ = std::move(setter); }

  const std::vector<LibraryListRules::SortKey>& sortDescriptors() const { return sortKeys_; }
  // Pairs kind with name (and name with kind), then sorts the rows by the keys.
  void setSortDescriptors(std::vector<LibraryListRules::SortKey> keys);

protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

private:
  RowWriter rowWriter_;
  SortSetter sortSetter_;
  MenuProvider menuProvider_;
  std::function<void()> cutHandler_;
  std::function<void()> xmlExportHandler_;
  std::vector<LibraryListRules::SortKey> sortKeys_;
};

}  // namespace tessivane
