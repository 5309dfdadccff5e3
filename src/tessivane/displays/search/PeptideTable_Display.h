// PeptideTable_Display - the peptide pane of a search result, a search group or a protein group: a
// title strip (the group's title, tag 2) over the peptide table, a RestorableTableView whose rows
// and cells its manager serves.
//
// When made it shows its manager's rows and columns, lets the manager add the quantity columns of
// the group, lays the pane control over the table and carries the pane's context menu. A click in
// the table makes the pane the active one; a right click on a quantity cell opens the cell's menu;
// a selection change makes the window save the pane's state, in which the selected rows are kept
// ("peptideTableSelectedRow"). The kinds of pane name their view type and add their columns.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/ui/RestorableResponder.h"

class QLabel;
class QMenu;

namespace tessivane {

class ArrayControllerModel;
class CellDelegate;
class PeptideTable_DisplayManager;
class RestorableTableView;
struct ColumnDescriptor;

class PeptideTable_Display : public DisplayPane, public RestorableResponder {
public:
  static constexpr std::string_view peptideTableSelectedRowKey = "peptideTableSelectedRow";
  static constexpr int titleHeight = 22;
  static constexpr int titleLabelTag = 2;
  static constexpr std::string_view replaceAminoAcidsSelector = "replaceAminoAcids:";

  ~PeptideTable_Display() override;

  RestorableTableView* peptideTable() const { return peptideTable_; }
  ArrayControllerModel* tableModel() const { return model_.get(); }
  CellDelegate* cellDelegate() const { return delegate_; }
  PeptideTable_DisplayManager* peptideTableManager() const;

  // Shows manager's rows and sets the pane up (columns, menu, colours, title).
  void awakeFromNib(PeptideTable_DisplayManager& manager);
  // The table lets go of the manager's rows (either side going away first).
  void detachTable();
  // Adds column and moves it to position in the column order (clamped to the end).
  void insertColumn(ColumnDescriptor column, int position);
  void removeColumn(const std::string& identifier);
  // The model indexes of the quantity columns (identifiers that are URIs with a scheme).
  std::vector<int> indexSetOfColumnsWithQuantityValues() const;
  // The table's rows and cells are read anew.
  void updateTables();
  // The residue replacement sheet over the group's peptides; the peptide table is read anew once it
  // has ended, whatever its outcome.
  void replaceAminoAcids();

  CreationInfo creationInfo() const override;
  void addStaticConstraints() override;
  void displayTitleOfContent() override;
  void setBackgroundColor(const QColor& color) override;
  // The table's actions, then the pane's own commands (paneCommands), then the base items;
  // each enabled as the one who answers it validates it.
  QMenu* addToContextMenu(QMenu* menu) override;

  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  PeptideTable_Display(std::string_view viewType, const QString& tableName, QWidget* parent);
  QLabel* titleStrip() const { return title_; }
  // The quantity columns the pane shows from the start.
  virtual void addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) = 0;
  // An edit of a cell ended in editor (a sequence field, say), unless it was cancelled.
  virtual void cellEditEnded(QWidget* /*editor*/) {}

  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void showTable(PeptideTable_DisplayManager& manager);
  bool showCellMenu(QPoint viewportPosition);

  std::string viewType_;
  QLabel* title_ = nullptr;
  RestorableTableView* peptideTable_ = nullptr;
  CellDelegate* delegate_ = nullptr;
  std::unique_ptr<ArrayControllerModel> model_;
  bool restoredFromWindow_ = false;
};

}  // namespace tessivane
