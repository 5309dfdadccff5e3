// MolecularReference_Display - the pane of a molecular reference group: the title, the table of the
// group's references, the pane control at the top right of the table's rows, and a strip with the
// add (tag 1) and delete (tag 5) buttons; the labels tagged 2, 3 and 4 take the label colour.
//
// Cut deletes the selected references, or without a selection removes the pane. The tool tips
// follow "displayInfoMessages" and are set anew when the pane's window is resized: the pane follows
// the window it is in, and only while it is in it. Main thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>

#include "tessivane/displays/framework/DisplayPane.h"

class QLabel;

namespace tessivane {

class ArrayControllerModel;
class MolecularReference_DisplayManager;
class RestorableTableView;

class MolecularReference_Display : public DisplayPane {
public:
  static constexpr std::string_view addMolecularReferenceSelector = "addMolecularReference:";
  static constexpr int addButtonTag = 1;
  static constexpr int stripLabelTag = 2;
  static constexpr int titleLabelTag = 3;
  static constexpr int barLabelTag = 4;
  static constexpr int deleteButtonTag = 5;
  static constexpr double controlOffsetHeight = 22.0;

  explicit MolecularReference_Display(QWidget* parent = nullptr);
  ~MolecularReference_Display() override;

  RestorableTableView* molecularReferencesTable() const { return table_; }
  ArrayControllerModel* referenceModel() const { return model_.get(); }
  QLabel* titleLabel() const { return title_; }
  MolecularReference_DisplayManager* referenceManager() const;
  // The window whose resizes the pane follows; nullptr while it is in none.
  QWidget* followedWindow() const { return followed_; }

  // Shows the manager's rows in the table and sets the pane up.
  void awakeFromNib(MolecularReference_DisplayManager& manager);
  // The table lets go of the manager's rows.
  void detachTable();

  void addMolecularReference();
  void cut(QObject* sender);

  CreationInfo creationInfo() const override;
  std::string_view paneClassName() const override { return "MolecularReference_Display"; }
  // The strip's delete removes the pane, never the selected references.
  void cutView(QObject* sender) override { DisplayPane::performAction(cutSelector, sender); }
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  void resetToolTipRects() override;
  void addStaticConstraints() override;
  void setBackgroundColor(const QColor& color) override;
  void displayTitleOfContent() override;

  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void placePaneControl();
  // Follows the window the pane is in now (none when it is a window of its own).
  void followWindow();

  QLabel* title_ = nullptr;
  QLabel* strip_ = nullptr;
  QLabel* bar_ = nullptr;
  RestorableTableView* table_ = nullptr;
  std::unique_ptr<ArrayControllerModel> model_;
  QPointer<QWidget> followed_;
};

}  // namespace tessivane
