// ProteinTableSplit - the protein side of a group pane: a split below the pane's title strip whose
// divider stays within 20 % and 80 % of its height, holding top down the tables the pane puts
// first, its protein table (ProteinQuantityTable) and its peptide table; the protein table's own
// menu; and the pane control kept at the top right of the protein table's visible rows as the
// divider moves and the table scrolls or is resized. A paint of the protein table has the manager
// resolve its quantity columns again, a click in it activates the pane. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>

#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/groups/ProteinQuantityTable.h"

class QColor;
class QEvent;
class QMenu;
class QSplitter;

namespace tessivane {

class PeptideTable_Display;
class RestorableTableView;

class ProteinTableSplit {
public:
  // The tables a pane puts above its protein table, made in the split.
  using TablesAbove = std::function<std::vector<QWidget*>(QSplitter& split)>;

  // The split in pane; the protein table is named tableName and drags its rows as writer makes them.
  ProteinTableSplit(PeptideTable_Display& pane, const QString& tableName, TablePaneParts::RowWriter writer,
                    const TablesAbove& tablesAbove = {});
  ProteinTableSplit(const ProteinTableSplit&) = delete;
  ProteinTableSplit& operator=(const ProteinTableSplit&) = delete;

  QSplitter* split() const { return split_; }
  ProteinQuantityTable& proteins() { return proteins_; }
  const ProteinQuantityTable& proteins() const { return proteins_; }
  RestorableTableView* proteinTable() const { return proteins_.view(); }
  QMenu* menu() const { return menu_; }

  // The title strip across the top of the pane (titleHeight high), the split below it, then the
  // pane control over the protein table.
  void layOut(int titleHeight);
  void placePaneControl();
  void setBackgroundColor(const QColor& color);
  // The protein table's menu made anew: own, then the pane's commands, then the pane's base items.
  void makeMenu(std::span<const MenuCommand> own, std::span<const MenuCommand> paneCommands);
  // What the pane's event filter answers for an event of the protein table; none for any other.
  std::optional<bool> filterEvent(QObject* watched, QEvent* event);

private:
  PeptideTable_Display& pane_;
  QSplitter* split_;
  std::vector<QWidget*> tablesAbove_;
  ProteinQuantityTable proteins_;
  QMenu* menu_ = nullptr;
  // The context of the connections that call back into the split: they end with it.
  QObject connections_;
};

}  // namespace tessivane
