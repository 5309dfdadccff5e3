// ProteinGroup_Display - the protein group pane ("ProteinGroupView"): the group's proteins over its
// peptides, two tables in a split whose divider stays within 20 % and 80 % of its height, with the
// pane control at the top right of the visible part of the protein table.
//
// Protein rows drag as "ProteinObjects"; the protein table's menu recalculates the proteins'
// quantities. Cut from a button deletes the selected rows of the focused table, add makes a row
// there (a peptide added to a group without proteins gets a first protein named after the group).
// A protein group pane of another group dropped here makes the group of their common sequences;
// the pane's own group is refused. The selected rows of both tables are kept in the window's
// state, and only those that still exist come back. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/groups/ProteinGroupPeptide_Display.h"
#include "tessivane/displays/groups/ProteinTableSplit.h"

class QMenu;
class QSplitter;

namespace tessivane {

class ArrayControllerModel;
class Protein;
class ProteinGroup_DisplayManager;
class RestorableTableView;
class SavePanelWithAccessory;
struct ColumnDescriptor;
struct DragInfo;
struct PaneEnvironment;

class ProteinGroup_Display : public ProteinGroupPeptide_Display {
public:
  static constexpr std::string_view proteinTableSelectedRowKey = "proteinTableSelectedRow";
  static constexpr std::string_view recalculateProteinQuantitiesSelector = "recalculateProteinQuantities:";
  static constexpr std::string_view addSelector = "add:";
  static constexpr std::string_view displayPeptideViewSelector = "displayPeptideView:";
  static constexpr std::string_view saveProteinQuantitationSelector = "saveProteinQuantitation:";
  static constexpr std::string_view exportProteinGroupSelector = "exportProteinGroup:";
  static constexpr std::string_view exportPeptideListSelector = "exportPeptideList:";
  static constexpr std::string_view displayInfoMessagesKey = "displayInfoMessages";

  explicit ProteinGroup_Display(QWidget* parent = nullptr);
  ~ProteinGroup_Display() override;

  RestorableTableView* proteinTable() const { return proteinSide_.proteinTable(); }
  ArrayControllerModel* proteinTableModel() const { return proteinSide_.proteins().model(); }
  ProteinQuantityTable& proteinQuantityTable() { return proteinSide_.proteins(); }
  QSplitter* splitView() const { return proteinSide_.split(); }
  ProteinGroup_DisplayManager* proteinGroupManager() const;
  QMenu* proteinTableMenu() const { return proteinSide_.menu(); }
  // The protein table lets go of the manager's rows.
  void detachProteinTable();

  // The last selected protein; without a selection the last protein; nullptr without proteins.
  Protein* currentProtein() const;
  // Deletes the selected rows of focused (the protein table or the peptide table).
  void cutRowsOfTable(const RestorableTableView* focused);
  // A new protein (focused is the protein table) or a new peptide of the current protein.
  void add(const RestorableTableView* focused);
  void recalculateProteinQuantities();
  // The pane replaced by the group's peptide pane at its place, which takes over its links.
  void displayPeptideView();

  // ---- Exports (through the save panel the pane's environment runs)
  void exportProteinGroup();
  void exportPeptideList();
  void saveProteinQuantitation();
  // Asks on window, through the panel environment runs, for a file and a format (1 text, 2 XML, 3
  // protein groups table) of a group's protein quantities and hands both to write, unless
  // cancelled; a failed write is told.
  using QuantitationWriter = std::function<Expected<void>(int tag, const std::string& file)>;
  static void askProteinQuantitationExport(const PaneEnvironment& environment, QWidget* window,
                                           const std::optional<std::string>& name, QuantitationWriter write);

  // ---- Script
  // The quantity of peptide in chromatogram shown; error (number -10000) says why not.
  struct ScriptOutcome {
    DisplayPane* shown = nullptr;
    std::optional<std::string> error{};
  };
  ScriptOutcome showPeptideQuantificationChromatogram(ManagedObject* ion, ManagedObject* chromatogram);


  // ---- Tool tips of the peptide table (viewport coordinates); "" where none is given.
  QString toolTipAt(QPoint peptideViewportPoint) const;

  std::vector<AssistantEntry> generateAssistantInfoText() override;
  // The peptide table's menu, and the protein table's: "Recalculate Protein Quantities", the
  // pane's own commands, the base items.
  void generateContextMenu() override;
  // The switch to the peptide pane, then the commands of both protein group panes.
  std::vector<MenuCommand> paneCommands() const override;
  // The commands of the two protein group panes, each once: the View menu's "Protein Group". The
  // peptide pane's switch to this pane stays out: along the responder chain its selector is the
  // window's New Protein Group View.
  static std::vector<MenuCommand> menuCommands();
  bool validateMenuItem(std::string_view selector) const;
  CreationInfo creationInfo() const override;
  void addStaticConstraints() override;
  void setBackgroundColor(const QColor& color) override;
  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

  std::string_view paneClassName() const override { return "ProteinGroup_Display"; }
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  bool isPeptidePane() const override { return false; }
  void addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void showProteinTable(ProteinGroup_DisplayManager& manager);
  std::vector<QRect> quantityToolTipRects(QRect* sequence) const;

  ProteinTableSplit proteinSide_;
};

}  // namespace tessivane
