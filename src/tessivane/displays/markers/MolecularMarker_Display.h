// MolecularMarker_Display - the pane of a molecular marker group ("MolecularMarkerView"): the title,
// the marker table over the fragment table of the selected marker in a split whose divider stays
// within 20 % and 80 % of its height, the pane control at the top right of the marker table's
// visible rows, and a strip with the add (tag 1) and remove (tag 2) buttons; tag 2 and the labels
// tagged 3 and 4 take the label colour.
//
// Add and cut act on the table that has the keyboard focus: add makes a marker there (selected), or
// elsewhere a fragment of the current marker (and first a marker "Marker" when the group has none);
// cut from a button removes the focused table's selected rows, from a menu the pane. Copy puts the
// selected markers on the clipboard, paste adds copies of the markers found there. The group is
// exported as text or XML through a save panel whose choice decides the format, its masses are
// changed in the mass change sheet, and it opens in the marker set pane or as a protein group of its
// markers' sequences. The selected marker (by URI) and the fragment table's selected rows are kept
// in the window state; what no longer exists is not selected. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPersistentModelIndex>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/markers/PaneEnvironmentalChanges.h"
#include "tessivane/ui/RestorableResponder.h"

class QLabel;
class QPoint;
class QMenu;
class QSplitter;

namespace tessivane {

class ArrayControllerModel;
class MainQueue;
class MolecularMarker;
class MolecularMarker_DisplayManager;
class RestorableTableView;
class SavePanelWithAccessory;
struct ColumnDescriptor;

class MolecularMarker_Display : public DisplayPane, public RestorableResponder {
public:
  static constexpr std::string_view selectedMarkerURIKey = "selectedMarkerURI";
  static constexpr std::string_view fragmentTableSelectedRowKey = "fragmentTableSelectedRow";
  static constexpr std::string_view addSelector = "add:";
  static constexpr std::string_view pasteSelector = "paste:";
  static constexpr std::string_view modifyMassesSelector = "modifyMasses:";
  static constexpr std::string_view createProteinGroupViewFromSequencesSelector = "createProteinGroupViewFromSequences:";
  static constexpr std::string_view exportMolecularMarkerGroupSelector = "exportMolecularMarkerGroup:";
  static constexpr std::string_view displayMarkerSetViewSelector = "displayMarkerSetView:";
  static constexpr std::string_view unlinkMolecularMarkersSelector = "unlinkMolecularMarkers:";
  static constexpr std::string_view displayMarkerMZChromatogramSelector = "displayMarkerMZChromatogram:";
  static constexpr std::string_view displayMultipleSelectionFragmentSpectrumSelector =
      "displayMultipleSelectionFragmentSpectrum:";
  static constexpr std::string_view displayFragmentChromatogramSelector = "displayFragmentChromatogram:";
  static constexpr std::string_view displayIsotopeDistributionWindowSelector = "displayIsotopeDistributionWindow:";
  static constexpr int addButtonTag = 1;
  static constexpr int removeButtonTag = 2;
  static constexpr int titleLabelTag = 3;
  static constexpr int barLabelTag = 4;
  static constexpr double controlOffsetHeight = 22.0;

  // Follows the environmental changes from the next turn of mainQueue on.
  explicit MolecularMarker_Display(MainQueue& mainQueue, QWidget* parent = nullptr);
  ~MolecularMarker_Display() override;

  RestorableTableView* molecularMarkerTable() const { return markerTable_; }
  RestorableTableView* fragmentIonTable() const { return fragmentTable_; }
  ArrayControllerModel* markerModel() const { return markerModel_.get(); }
  ArrayControllerModel* fragmentModel() const { return fragmentModel_.get(); }
  QSplitter* splitView() const { return split_; }
  QLabel* titleLabel() const { return title_; }
  QMenu* markerTableMenu() const { return markerMenu_; }
  QMenu* fragmentTableMenu() const { return fragmentMenu_; }
  MolecularMarker_DisplayManager* markerManager() const;
  // The pane's state changed (the window writes it soon).
  void restorableStateChanged() { invalidateRestorableState(*this); }

  // Shows the manager's rows in the two tables and sets the pane up.
  void awakeFromNib(MolecularMarker_DisplayManager& manager);
  // The tables let go of the manager's rows.
  void detachTables();

  // ---- Per-run columns (the manager makes them)
  std::vector<std::string> markerColumnIdentifiers() const;
  bool hasMarkerColumn(std::string_view identifier) const;
  bool hasFragmentColumn(std::string_view identifier) const;
  // Appends a column, its width that of its header; the rows are asked for its cells alone.
  void appendMarkerColumn(ColumnDescriptor column);
  void appendFragmentColumn(ColumnDescriptor column);
  // Inserts a column at position of the marker table's column order.
  void insertMarkerColumn(ColumnDescriptor column, int position);
  // Removes the run's columns (with its reference columns) from both tables.
  void removeColumnsOfChromatogram(const std::string& chromatogramURI);
  // The tables' columns changed: the saved layout applies again and the controls are placed anew.
  void columnsDidChange();

  // The last selected marker; without a selection the last marker; nullptr without markers.
  MolecularMarker* currentMolecularMarker() const;

  // ---- Editing (focused: the table that has the keyboard focus, or nullptr)
  void add(const RestorableTableView* focused);
  void cut(QObject* sender, const RestorableTableView* focused);
  void copy();
  void paste();
  void modifyMasses();
  void createProteinGroupViewFromSequences();
  void displayMarkerSetView(QObject* sender);

  // ---- Export (through the save panel the pane's environment runs)
  void exportMolecularMarkerGroup();

  CreationInfo creationInfo() const override;
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  // The two tables' menus: each table's items, then the pane's own commands, then the base items.
  void generateContextMenu() override;
  // The mass change sheet, the export, unlinking from the chromatograms, the marker set pane, the
  // protein group of the markers' sequences and the isotope distributions of the markers.
  std::vector<MenuCommand> paneCommands() const override;
  static std::span<const MenuCommand> markerGroupCommands();
  // Whether the manager has the action of an item of the tables' own.
  bool validateMenuItem(std::string_view selector) const;
  void resetToolTipRects() override;
  void addStaticConstraints() override;
  void setBackgroundColor(const QColor& color) override;
  void displayTitleOfContent() override;

  std::string_view paneClassName() const override { return "MolecularMarker_Display"; }
  // The strip's delete button removes the pane, never the selected rows as the own cut: would.
  void cutView(QObject* sender) override { DisplayPane::performAction(cutSelector, sender); }
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

protected:
  // Keeps the pane control in the top right corner of the marker table's visible rows.
  virtual void placePaneControl();

private:
  // The identifier of the column of table under position of its viewport; empty for none.
  std::string columnIdentifierAt(const RestorableTableView& table, QPoint position) const;
  // A quantity cell's own menu at position; false when the cell has none.
  bool showCellMenu(RestorableTableView& table, QPoint position);
  QMenu* makeTableMenu(std::span<const MenuCommand> tableCommands);
  void showFailure(const QString& message, const QString& reason);

  QLabel* title_ = nullptr;
  QLabel* bar_ = nullptr;
  QSplitter* split_ = nullptr;
  RestorableTableView* markerTable_ = nullptr;
  RestorableTableView* fragmentTable_ = nullptr;
  std::unique_ptr<ArrayControllerModel> markerModel_;
  std::unique_ptr<ArrayControllerModel> fragmentModel_;
  QMenu* markerMenu_ = nullptr;
  QMenu* fragmentMenu_ = nullptr;
  bool restoredFromWindow_ = false;
  // The cell a press went down in, as (table, row, column); a release there clicks it.
  const RestorableTableView* pressedTable_ = nullptr;
  QPersistentModelIndex pressedCell_;
  PaneEnvironmentalChanges environmentalChanges_;
};

}  // namespace tessivane
