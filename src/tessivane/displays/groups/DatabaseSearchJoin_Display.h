// DatabaseSearchJoin_Display - the search group pane ("DatabaseSearchJoinView"): the join's
// searches, its joined proteins and its joined peptides in three tables of one split, with the
// pane control at the top right of the protein table. Cut from a button removes the selected rows
// of the focused table from the join; the searches' selection is kept in the window's state
// ("databaseSearchTableSelectedRow"). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_Display.h"
#include "tessivane/displays/groups/ProteinTableSplit.h"

class QMenu;
class QSplitter;

namespace tessivane {

class ArrayControllerModel;
class DatabaseSearchJoin_DisplayManager;
class RestorableTableView;
struct ColumnDescriptor;

class DatabaseSearchJoin_Display : public DatabaseSearchJoinPeptide_Display {
public:
  static constexpr std::string_view databaseSearchTableSelectedRowKey = "databaseSearchTableSelectedRow";
  static constexpr std::string_view recalculateProteinQuantitiesSelector = "recalculateProteinQuantities:";
  // Actions of the search result pane this pane never offers.
  static constexpr std::string_view displayDatabasePeptideViewSelector = "displayDatabasePeptideView:";
  static constexpr std::string_view exportMascotXMLFileSelector = "exportMascotXMLFile:";
  static constexpr std::string_view exportPeptideListSelector = "exportPeptideList:";
  static constexpr std::string_view saveProteinQuantitationSelector = "saveProteinQuantitation:";
  static constexpr std::string_view displayDatabaseJoinPeptideViewSelector = "displayDatabaseJoinPeptideView:";

  explicit DatabaseSearchJoin_Display(QWidget* parent = nullptr);
  ~DatabaseSearchJoin_Display() override;

  RestorableTableView* databaseSearchTable() const { return searchTable_; }
  RestorableTableView* proteinIDTable() const { return proteinSide_.proteinTable(); }
  ArrayControllerModel* proteinTableModel() const { return proteinSide_.proteins().model(); }
  ProteinQuantityTable& proteinQuantityTable() { return proteinSide_.proteins(); }
  QSplitter* splitView() const { return proteinSide_.split(); }
  DatabaseSearchJoin_DisplayManager* joinManager() const;
  void detachJoinTables();
  // Removes the selected rows of focused (the search, protein or peptide table) from the join.
  void cutRowsOfTable(const RestorableTableView* focused);
  void recalculateProteinQuantities();
  // By the focused table: its selected searches, proteins or peptides leave the group.
  void removeSelectedElements() override;
  std::optional<CutQuestion> cutQuestion() override;
  // The exports through the save panel: the joined peptides, and the proteins' quantities.
  void exportPeptideList();
  void saveProteinQuantitation();
  // The protein table's menu: "Recalculate Protein Quantities" over the pane's general items.
  QMenu* proteinTableMenu() const { return proteinSide_.menu(); }

  // The search result pane's entries: its peptide table's, then its protein table's.
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  void generateContextMenu() override;
  // The switch to the peptide pane, then the commands of both search group panes.
  std::vector<MenuCommand> paneCommands() const override;
  // The commands of the two search group panes, each once: the View menu's "Search Group". The
  // peptide pane's switch to this pane stays out: along the responder chain its selector is the
  // window's New Database Group View.
  static std::vector<MenuCommand> menuCommands();
  bool validateMenuItem(std::string_view selector) const;

  CreationInfo creationInfo() const override;
  // The search table takes the pane's colours as the protein and peptide tables do.
  void setBackgroundColor(const QColor& color) override;
  void addStaticConstraints() override;
  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;
  std::string_view paneClassName() const override { return "DatabaseSearchJoin_Display"; }
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  bool hasPeptideRowItems() const override { return false; }
  GroupPaneDropRules::Pane dropPane() const override { return GroupPaneDropRules::Pane::searchGroup; }
  void searchResultAdded() override;
  void addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  RestorableTableView* searchTable_ = nullptr;
  ProteinTableSplit proteinSide_;
  std::unique_ptr<ArrayControllerModel> searchModel_;
};

}  // namespace tessivane
