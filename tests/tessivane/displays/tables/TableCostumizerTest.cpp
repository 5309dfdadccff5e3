// Tests of the column visibility panel: a check box per column of a table that keeps its column
// state, hiding and showing saved at once, following the focus to other tables, and closing.
#include <algorithm>

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>

#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/displays/tables/TableCostumizerWindowController.h"
#include "tessivane/displays/tables/TestTable.h"
#include "tessivane/ui/ColumnStateStore.h"

namespace tessivane::testing {
namespace {

// Drives the column visibility panel of one table through check boxes, bulk actions and focus
// signals, and checks the effects on the table and in its saved column state. The fixture keeps
// the table's columns in defaults under "runs", so a ColumnStateStore made on the same defaults
// and name reads back what the table wrote. Tests open the panel with customizeTable() and must
// ask the table for it again after another such call, because the panel is replaced. Each test
// gets its own temporary folder, so saved columns do not leak between tests.
class TableCostumizerTest : public ::testing::Test {
protected:
  TableCostumizerTest() {
    // The model has to come first: until it is set there is no column 3 to hide and there are no
    // columns whose state could be kept.
    table.setModel(&rows.model);
    table.setColumnHidden(3, true);
    table.setColumnAutosave(&defaults, "runs");
    table.setRestorableStateInvalidator([this] { ++invalidations; });
  }
  static std::vector<QCheckBox*> boxes(const TableCostumizerWindowController& panel) {
    const QList<QCheckBox*> found = panel.findChildren<QCheckBox*>();
    return {found.begin(), found.end()};
  }

  TemporaryFolder folder;
  // Declared after the folder that holds its file and before the table that writes to it, so the
  // table is destroyed first.
  UserDefaults defaults{folder.path() / "defaults.json"};
  TestTableRows rows;
  RestorableTableView table;
  int invalidations = 0;
};

TEST_F(TableCostumizerTest, ShowsAndHidesColumnsAndSavesTheirState) {
  table.customizeTable();
  TableCostumizerWindowController* panel = table.tableCostumizerWindowController();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->representedObject(), &table);
  std::vector<QCheckBox*> columns = boxes(*panel);
  ASSERT_EQ(columns.size(), 7u);
  EXPECT_EQ(columns[0]->text(), QStringLiteral("Name"));
  EXPECT_FALSE(columns[3]->isChecked());  // Charge is hidden
  columns[0]->setChecked(false);
  EXPECT_TRUE(table.isColumnHidden(0));
  // No events run between the click and this read, so the state must be saved within setChecked()
  // itself.
  const std::vector<ColumnState> saved = ColumnStateStore(defaults, "runs").read();
  ASSERT_EQ(saved.size(), 7u);
  EXPECT_TRUE(saved[0].hidden);
  panel->showAllColumns();
  for (int column = 0; column < 7; ++column) EXPECT_FALSE(table.isColumnHidden(column));
  panel->hideAllColumns();
  for (int column = 0; column < 7; ++column) EXPECT_TRUE(table.isColumnHidden(column));

  // A table made anew with the same autosave name comes back as left.
  TestTableRows otherRows;
  RestorableTableView again;
  again.setModel(&otherRows.model);
  again.setColumnAutosave(&defaults, "runs");
  // Nothing hides columns of this table directly, so the first and last being hidden can only come
  // from what hideAllColumns() saved.
  EXPECT_TRUE(again.isColumnHidden(0));
  EXPECT_TRUE(again.isColumnHidden(6));
}

TEST_F(TableCostumizerTest, MovingOrResizingAColumnSavesTheColumns) {
  const std::string moved = table.columnIdentifierAt(0);
  table.horizontalHeader()->moveSection(0, 2);
  std::vector<ColumnState> saved = ColumnStateStore(defaults, "runs").read();
  ASSERT_EQ(saved.size(), 7u);
  // Saved entries follow the order on screen: moving section 0 to position 2 turns Name,
  // Intensity, Label into Intensity, Label, Name.
  EXPECT_EQ(saved[2].identifier, moved);

  // Asked to keep its columns again, as a table gaining columns is, it goes on saving them.
  table.setColumnAutosave(&defaults, "runs");
  EXPECT_EQ(table.columnIdentifierAt(2), moved);
  const std::string resized = table.columnIdentifierAt(1);
  // Position 1 now shows Label, whose logical index is still 2; resizeSection() takes the logical
  // index, hence the conversion.
  table.horizontalHeader()->resizeSection(table.logicalColumnAt(1), 143);
  saved = ColumnStateStore(defaults, "runs").read();
  const auto entry = std::find_if(saved.begin(), saved.end(), [&](const ColumnState& state) { return state.identifier == resized; });
  ASSERT_NE(entry, saved.end());
  EXPECT_EQ(entry->width, 143);
}

TEST_F(TableCostumizerTest, FollowsTheFocusToTablesThatKeepTheirColumnsOnly) {
  table.customizeTable();
  TableCostumizerWindowController* panel = table.tableCostumizerWindowController();
  TestTableRows otherRows;
  RestorableTableView withoutAutosave;
  withoutAutosave.setModel(&otherRows.model);
  // Emitting the signal by hand spares the test a window with real focus. It passes the viewport,
  // so the panel has to find the table from a widget inside it.
  emit qApp->focusChanged(&table, withoutAutosave.viewport());
  EXPECT_EQ(panel->representedObject(), nullptr);
  EXPECT_TRUE(boxes(*panel).empty());
  emit qApp->focusChanged(nullptr, table.viewport());
  EXPECT_EQ(panel->representedObject(), &table);
  emit qApp->focusChanged(&table, panel->findChild<QPushButton*>());  // into the panel: kept
  EXPECT_EQ(panel->representedObject(), &table);
  EXPECT_EQ(boxes(*panel).size(), 7u);
}

TEST_F(TableCostumizerTest, ClosingMarksTheWindowStateAndTheTableForgetsThePanel) {
  table.customizeTable();
  TableCostumizerWindowController* first = table.tableCostumizerWindowController();
  table.customizeTable();  // a new panel each time
  EXPECT_NE(table.tableCostumizerWindowController(), first);
  // Two openings leave the count at 1, and the close below adds exactly one more.
  EXPECT_EQ(invalidations, 1);
  table.tableCostumizerWindowController()->close();
  EXPECT_EQ(table.tableCostumizerWindowController(), nullptr);
  EXPECT_EQ(invalidations, 2);
  QApplication::processEvents();
}

}  // namespace
}  // namespace tessivane::testing
