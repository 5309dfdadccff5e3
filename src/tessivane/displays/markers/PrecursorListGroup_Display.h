// PrecursorListGroup_Display - the pane of a precursor list group: three tables side by side in a
// splitter (the precursor lists, their candidates, the marker fragments) whose rows its manager
// serves, the pane control over the splitter's top right corner (laid out again as the lists
// scroll and the splitter moves), the help entries of the tables, the three selections in the
// window state, and the export of the group as ruvXML and ruvTxt through a save panel.
//
// The window state's selections are applied on a later turn of the main queue than the
// restoration, in the order lists, fragments, candidates; a selection reaching past a table's rows
// is ignored whole. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/markers/PaneEnvironmentalChanges.h"
#include "tessivane/ui/RestorableResponder.h"

class QLabel;
class QSplitter;

namespace tessivane {

class ArrayControllerModel;
class CellDelegate;
class MainQueue;
class PrecursorListGroup_DisplayManager;
class RestorableTableView;

class PrecursorListGroup_Display : public DisplayPane, public RestorableResponder {
public:
  static constexpr std::string_view listsSelectionKey = "retentionTimeTableRowSelection";
  static constexpr std::string_view candidatesSelectionKey = "precursorsTableRowSelection";
  static constexpr std::string_view fragmentsSelectionKey = "fragmentsTableRowSelection";
  static constexpr std::string_view exportAsXMLSelector = "exportAsXML:";
  static constexpr std::string_view exportAsRuvTxtSelector = "exportAsRuvTxt:";
  static constexpr int listsLabelTag = 2;
  static constexpr int fragmentsLabelTag = 4;
  static constexpr double controlOffsetX = -2.0;
  static constexpr double controlOffsetY = 26.0;

  enum class ExportFormat { ruvXML, ruvTxt };

  // Follows the environmental changes from the next turn of mainQueue on.
  explicit PrecursorListGroup_Display(MainQueue& mainQueue, QWidget* parent = nullptr);
  ~PrecursorListGroup_Display() override;

  RestorableTableView* precurorListsTableView() const { return listsTable_; }
  RestorableTableView* precursorsTableView() const { return candidatesTable_; }
  RestorableTableView* fragmentsTableView() const { return fragmentsTable_; }
  QSplitter* splitView() const { return splitter_; }
  ArrayControllerModel* fragmentsModel() const { return fragmentsModel_.get(); }
  PrecursorListGroup_DisplayManager* groupDisplayManager() const;

  // Shows manager's rows in the three tables and sets the pane up.
  void awakeFromNib(PrecursorListGroup_DisplayManager& manager);
  // The tables let go of the manager's rows (either side going away first).
  void detachTables();
  // The candidates' cells (and the fragments' discs) are asked again.
  void reloadCandidates();
  void reloadFragments();
  // The pane control follows the split view.
  void tableViewScrolled();

  // The window's saved state of the pane is stale.
  void restorableStateChanged() { invalidateRestorableState(*this); }
  // A click in one of the tables makes the pane its window's active pane.
  void mouseClickedInTable();

  CreationInfo creationInfo() const override;
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  void addStaticConstraints() override;
  void setBackgroundColor(const QColor& color) override;

  // ---- Exports
  // Asks for the file in a save panel on the pane's window, then writes the group there; nothing
  // without a group or a window.
  void exportGroup(ExportFormat format);
  // Writes the group to file and tells the outcome in an alert on the window; false on failure.
  bool exportGroupTo(ExportFormat format, const std::filesystem::path& file);
  // "Precursor List Group-<name>".
  QString proposedExportName() const;

  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  // ---- Window state
  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  RestorableTableView* makeTable(const char* name);
  void placePaneControl();

  QSplitter* splitter_ = nullptr;
  QLabel* listsLabel_ = nullptr;
  QLabel* fragmentsLabel_ = nullptr;
  RestorableTableView* listsTable_ = nullptr;
  RestorableTableView* candidatesTable_ = nullptr;
  RestorableTableView* fragmentsTable_ = nullptr;
  std::unique_ptr<ArrayControllerModel> listsModel_;
  std::unique_ptr<ArrayControllerModel> candidatesModel_;
  std::unique_ptr<ArrayControllerModel> fragmentsModel_;
  bool restoredFromWindow_ = false;
  bool dividerMoved_ = false;
  PaneEnvironmentalChanges environmentalChanges_;
};

}  // namespace tessivane
