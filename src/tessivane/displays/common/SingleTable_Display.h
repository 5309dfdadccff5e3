// SingleTable_Display - the base of the panes of one table under a title strip (the chromatogram
// group and ion group panes): the title label across the top shows the manager's title of content
// and takes the label colour of the pane's state, and the table (PaneTable) shows the manager's
// rows, both coloured as the pane is. What a pane is made from is its manager's represented object.
// Main thread only.
#pragma once

#include <memory>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/tables/PaneTable.h"

class QLabel;

namespace tessivane {

class ArrayControllerModel;

class SingleTable_Display : public DisplayPane {
public:
  ~SingleTable_Display() override;

  // The table lets go of the manager's rows (either side going away first).
  void detachTable();
  // The table's model while it shows the manager's rows, else nullptr.
  ArrayControllerModel* tableModel() const;

  CreationInfo creationInfo() const override;
  void displayTitleOfContent() override;
  // The table and the title, then the pane.
  void setBackgroundColor(const QColor& color) override;

protected:
  // The title label is tagged titleTag; the table is named tableName, and its selected rows drag as
  // writer makes of them (given one).
  SingleTable_Display(QWidget* parent, int titleTag, const QString& tableName, PaneTable::RowWriter writer = {});

  QLabel& titleStrip() const { return *title_; }
  PaneTable& table() const { return *table_; }
  // The pane's controls take presses and lie over the parts made so far, below a title strip of
  // titleHeight; the pane takes drops. Called once the pane's parts are made.
  void raisePaneControlsBelowTitle(int titleHeight);
  // The colour of labels on a pane of background colour.
  QColor labelColourOn(const QColor& background) const;

private:
  QLabel* title_ = nullptr;
  std::unique_ptr<PaneTable> table_;
};

}  // namespace tessivane
