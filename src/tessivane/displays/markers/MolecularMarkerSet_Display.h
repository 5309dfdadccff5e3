// MolecularMarkerSet_Display - the marker set pane of a molecular marker group: the marker pane with
// a third table on top of its split, the group's marker sets, whose current set (the last selected,
// else the last) gives the marker table its rows. The pane control floats in the top right corner
// of the set table's visible rows and follows its scrolling and the split.
//
// Add acts on the focused table: in the set table it makes a set "MarkerSet", in the marker table a
// marker "Marker" of the current set (nothing without one), elsewhere what the marker pane does.
// Cut from a button deletes the selected sets when the set table has the focus; pasted markers
// join the current set. The pane replaces
// itself by the plain marker pane of the group, in place and with its links. The selected set (by
// URI) is kept in the window state beside the marker pane's. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tessivane/displays/markers/MolecularMarker_Display.h"

namespace tessivane {

class MainQueue;
class MarkerSet;
class MolecularMarkerSet_DisplayManager;

class MolecularMarkerSet_Display : public MolecularMarker_Display {
public:
  static constexpr std::string_view selectedMarkerSetURIKey = "selectedMarkerSetURI";
  static constexpr std::string_view createMolecularMarkerViewSelector = "createMolecularMarkerView:";

  explicit MolecularMarkerSet_Display(MainQueue& mainQueue, QWidget* parent = nullptr);
  ~MolecularMarkerSet_Display() override;

  RestorableTableView* markerSetTable() const { return setTable_; }
  ArrayControllerModel* markerSetModel() const { return setModel_.get(); }
  MolecularMarkerSet_DisplayManager* markerSetManager() const;
  MarkerSet* currentMarkerSet() const;

  // Shows the manager's set rows in the set table, after the marker pane's own set-up.
  void awakeFromNib(MolecularMarkerSet_DisplayManager& manager);
  // The set table lets go of the manager's rows.
  void detachSetTable();

  // ---- Run columns of the set table (the manager makes them)
  bool hasSetColumn(std::string_view identifier) const;
  // Appends a column as wide as its header; the rows are asked for its cells alone.
  void appendSetColumn(ColumnDescriptor column);
  // Removes the column of identifier; nothing when there is none.
  void removeSetColumn(std::string_view identifier);
  // The saved layout applies again and the control is placed anew.
  void setColumnsDidChange();

  // ---- Editing (focused: the table that has the keyboard focus, or nullptr)
  void add(const RestorableTableView* focused);
  void cut(QObject* sender, const RestorableTableView* focused);
  // Pastes the markers on the clipboard into the group and the current set.
  void pasteIntoCurrentSet();
  // Replaces this pane by the marker pane of the group, where it stands and with its links.
  void createMolecularMarkerView();

  // The set table's menu holds the pane's standard items only.
  QMenu* markerSetTableMenu() const { return setMenu_; }
  void generateContextMenu() override;
  // The marker pane's commands, with the switch back to the marker pane in place of the set pane's.
  std::vector<MenuCommand> paneCommands() const override;
  static constexpr MenuCommand markerViewCommand{"Marker View", createMolecularMarkerViewSelector};
  // The commands of the marker pane and the marker set pane, each once: the View menu's "Molecular
  // Marker". The switch back to the marker pane stays out: along the responder chain its selector is
  // the window's New Molecular Marker View.
  static std::vector<MenuCommand> menuCommands();
  CreationInfo creationInfo() const override;
  std::string_view paneClassName() const override { return "MolecularMarkerSet_Display"; }
  void setBackgroundColor(const QColor& color) override;
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

protected:
  void placePaneControl() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  RestorableTableView* setTable_ = nullptr;
  std::unique_ptr<ArrayControllerModel> setModel_;
  QMenu* setMenu_ = nullptr;
};

}  // namespace tessivane
