// MarkerFragmentGroup_Display - the pane of a marker fragment group ("MarkerFragmentGroupView"): the
// title, the table of fragment ion m/z values (edited in place) with the pane control over its top
// right corner, and a strip with the add (tag 1) and remove (tag 5) buttons; labels tagged 2, 3 and
// 4 take the label colour. The table's selected rows are kept in the window state ("rowSelection")
// and only rows that exist come back. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string_view>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/markers/PaneEnvironmentalChanges.h"
#include "tessivane/ui/RestorableResponder.h"

class QLabel;

namespace tessivane {

class ArrayControllerModel;
class MainQueue;
class MarkerFragmentGroup_DisplayManager;
class RestorableTableView;

class MarkerFragmentGroup_Display : public DisplayPane, public RestorableResponder {
public:
  static constexpr std::string_view rowSelectionKey = "rowSelection";
  static constexpr std::string_view addSelector = "add:";
  static constexpr int addButtonTag = 1;
  static constexpr int removeButtonTag = 5;
  static constexpr int titleLabelTag = 2;
  static constexpr int captionLabelTag = 3;
  static constexpr int barLabelTag = 4;

  // Follows the environmental changes from the next turn of mainQueue on.
  explicit MarkerFragmentGroup_Display(MainQueue& mainQueue, QWidget* parent = nullptr);
  ~MarkerFragmentGroup_Display() override;

  RestorableTableView* fragmentIonTable() const { return table_; }
  ArrayControllerModel* fragmentModel() const { return model_.get(); }
  MarkerFragmentGroup_DisplayManager* fragmentGroupManager() const;
  QLabel* titleLabel() const { return title_; }

  // Shows the manager's rows and sets the pane up.
  void awakeFromNib(MarkerFragmentGroup_DisplayManager& manager);
  // The table lets go of the manager's rows.
  void detachTable();

  // A new fragment row (the manager's addFragmentIon).
  void add();
  // From a button: the selected rows go; from anything else the pane goes.
  void cut(QObject* sender);
  void mouseClickedInTable();

  CreationInfo creationInfo() const override;
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  void resetToolTipRects() override;
  void addStaticConstraints() override;
  void setBackgroundColor(const QColor& color) override;
  void displayTitleOfContent() override;

  std::string_view paneClassName() const override { return "MarkerFragmentGroup_Display"; }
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

private:
  void placePaneControl();

  QLabel* title_ = nullptr;
  QLabel* caption_ = nullptr;
  QLabel* bar_ = nullptr;
  RestorableTableView* table_ = nullptr;
  std::unique_ptr<ArrayControllerModel> model_;
  bool restoredFromWindow_ = false;
  PaneEnvironmentalChanges environmentalChanges_;
};

}  // namespace tessivane
