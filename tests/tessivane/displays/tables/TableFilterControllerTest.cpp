// Tests of the filter sheet on a restorable table: the input group follows the chosen column, the
// rows are filtered by thresholds and by text, refused thresholds keep the sheet open, and Cancel
// or "No Filter" show every row again.
#include <gtest/gtest.h>

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/displays/tables/TableFilterController.h"
#include "tessivane/displays/tables/TestTable.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Works the filter sheet of a table as a user would: choose a column, fill the input group shown
// for it, press a button, then read which rows the array controller still arranges. The sheet is
// fetched from the table's sheet queue and changes the rows behind the model, so results are
// checked on the shared rows and not on the view. Opening the sheet already drops an earlier
// filter, while an accepted filter or Cancel ends the sheet. A pointer from openSheet() is
// therefore good for one round only.
class TableFilterSheetTest : public ::testing::Test {
protected:
  TableFilterSheetTest() { table.setModel(&rows.model); }

  TableFilterController* openSheet() {
    table.filterTable();
    // The table has no parent, so it is its own window and its sheets queue on it. The cast gives
    // null when no sheet is up or another kind is.
    return dynamic_cast<TableFilterController*>(SheetQueue::forWindow(&table).currentSheet());
  }
  // Tags are looked up within one group, because tag 1 is used in both: the lower threshold in the
  // number group and the search text in the text group. Tag 2 is the upper threshold.
  QLineEdit* field(QWidget* group, int tag) { return dynamic_cast<QLineEdit*>(findByTag(group, tag)); }
  QPushButton* button(TableFilterController& sheet, const char* title) {
    for (QPushButton* candidate : sheet.findChildren<QPushButton*>())
      if (candidate->text() == QString::fromUtf8(title)) return candidate;
    return nullptr;
  }
  std::vector<std::string> shownNames() {
    std::vector<std::string> names;
    for (const RunRow& row : rows.rows.arrangedObjects()) names.push_back(row.name);
    return names;
  }

  TestTableRows rows;
  // Watches the model while filters add and remove rows; in Fatal mode an inconsistent model
  // aborts the run. It must follow rows, whose model it is given.
  QAbstractItemModelTester tester{&rows.model, QAbstractItemModelTester::FailureReportingMode::Fatal};
  RestorableTableView table;
};

TEST_F(TableFilterSheetTest, ThresholdsKeepTheRowsStrictlyBetweenThem) {
  TableFilterController* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(table.tableFilterController(), sheet);
  QStringList titles;
  for (int index = 0; index < sheet->columnChooser()->count(); ++index) titles << sheet->columnChooser()->itemText(index);
  // Comment, Acquired and Show are not offered. With "No Filter" at index 0, Intensity is index 2
  // here although it is column 1 of the table.
  EXPECT_EQ(titles, (QStringList{"No Filter", "Name", "Intensity", "Label", "Charge"}));
  sheet->columnChooser()->setCurrentIndex(2);
  // isHidden() reports the group's own state, so the check does not depend on whether its parents
  // are on screen.
  EXPECT_FALSE(sheet->numberFilter()->isHidden());
  EXPECT_TRUE(sheet->textFilter()->isHidden());
  field(sheet->numberFilter(), 1)->setText(QStringLiteral("3"));  // 3 itself does not pass
  QTest::mouseClick(button(*sheet, "Filter"), Qt::LeftButton);
  // The intensities are 1234.5, 3 and nil; above 3 only the first passes, and the empty upper
  // field sets no limit. The literal is split because the hex escape would otherwise take in the
  // digit 1.
  EXPECT_EQ(shownNames(), std::vector<std::string>{"Run \xC2\xB5" "1"});
  EXPECT_EQ(table.tableFilterController(), nullptr);

  sheet = openSheet();  // opening shows every row at once
  EXPECT_EQ(rows.model.rowCount(), 3);
  sheet->columnChooser()->setCurrentIndex(2);
  field(sheet->numberFilter(), 1)->setText(QStringLiteral("2000"));
  field(sheet->numberFilter(), 2)->setText(QStringLiteral("1"));
  QTest::mouseClick(button(*sheet, "Filter"), Qt::LeftButton);
  EXPECT_EQ(rows.model.rowCount(), 0);  // bounds that exclude each other keep nothing
}

TEST_F(TableFilterSheetTest, TextMatchesWithoutCaseOrAccentsAndRefusedThresholdsKeepTheSheet) {
  TableFilterController* sheet = openSheet();
  sheet->columnChooser()->setCurrentIndex(1);
  EXPECT_FALSE(sheet->textFilter()->isHidden());
  field(sheet->textFilter(), 1)->setText(QStringLiteral("PEPIN"));
  QTest::mouseClick(button(*sheet, "Filter"), Qt::LeftButton);
  EXPECT_EQ(shownNames(), std::vector<std::string>{"P\xC3\xA9pin"});

  sheet = openSheet();
  sheet->columnChooser()->setCurrentIndex(2);
  for (const char* refused : {"abc", "nan", "inf"}) {
    SCOPED_TRACE(refused);
    field(sheet->numberFilter(), 1)->setText(QString::fromUtf8(refused));
    QTest::mouseClick(button(*sheet, "Filter"), Qt::LeftButton);
    EXPECT_EQ(SheetQueue::forWindow(&table).currentSheet(), sheet);
    // The refused text stays in the field, so the user can correct it.
    EXPECT_EQ(field(sheet->numberFilter(), 1)->text(), QString::fromUtf8(refused));
  }
  QTest::mouseClick(button(*sheet, "Cancel"), Qt::LeftButton);
  EXPECT_EQ(rows.model.rowCount(), 3);
  EXPECT_FALSE(rows.rows.isFiltered());
}

TEST_F(TableFilterSheetTest, NoFilterShowsEveryRowAndTheSheetOutlivesItsTable) {
  // Leaves two of the three rows, as the last one has no charge; the count of 3 after opening thus
  // shows that the sheet cleared this filter.
  rows.rows.setFilterPredicate([](const RunRow& row) { return row.charge.has_value(); });
  TableFilterController* sheet = openSheet();
  EXPECT_EQ(rows.model.rowCount(), 3);
  sheet->columnChooser()->setCurrentIndex(0);
  EXPECT_TRUE(sheet->numberFilter()->isHidden());
  EXPECT_TRUE(sheet->textFilter()->isHidden());
  QTest::mouseClick(button(*sheet, "Filter"), Qt::LeftButton);
  EXPECT_EQ(rows.model.rowCount(), 3);

  auto shortLived = std::make_unique<RestorableTableView>();
  shortLived->setModel(&rows.model);
  shortLived->filterTable();
  auto* orphan = dynamic_cast<TableFilterController*>(SheetQueue::forWindow(shortLived.get()).currentSheet());
  ASSERT_NE(orphan, nullptr);
  // This destroys the window that owns the sheet, so orphan must not be used from here on.
  shortLived.reset();  // the sheet goes with its window; nothing is left to call
  // Gives events left over from the destroyed table a chance to run before the rows are counted.
  QApplication::processEvents();
  EXPECT_EQ(rows.model.rowCount(), 3);
}

}  // namespace
}  // namespace tessivane::testing
