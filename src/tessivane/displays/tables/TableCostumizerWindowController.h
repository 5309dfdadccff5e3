// TableCostumizerWindowController - the column visibility panel: a tool window listing the columns
// of one restorable table with a check box each, and "Hide All" and "Show All". It shows the table
// that has the keyboard focus, when that table keeps its column state (an autosave name); for any
// other focus it shows nothing, and focus moving into the panel keeps its table. Showing or hiding a
// column saves the table's column state. Closing the panel marks the table's window state changed
// and lets the table forget the panel. Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "tessivane/displays/tables/RestorableTableView.h"

class QPushButton;
class QVBoxLayout;

namespace tessivane {

class TableCostumizerWindowController final : public QWidget {
public:
  explicit TableCostumizerWindowController(QWidget* parent = nullptr);

  // The table shown: table when it keeps its column state, else none.
  void setRepresentedObject(QWidget* widget);
  RestorableTableView* representedObject() const { return table_; }

  void hideAllColumns();
  void showAllColumns();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void rebuild();
  void setColumnHidden(int logical, bool hidden);

  QPointer<RestorableTableView> table_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  QPushButton* hideAll_;
  QPushButton* showAll_;
};

}  // namespace tessivane
