// Tests of mass columns: the precision followed on "massPrecisionChanged", only the column's cells
// reloaded, and nothing done for a column that no model shows any more.
#include <gtest/gtest.h>

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include "platform/observe/NotificationCenter.h"
#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "tessivane/displays/tables/MassValueTableColumn.h"

namespace tessivane::testing {
namespace {

// Checks that a mass column shows its numbers with the digits kept in the user defaults and
// follows a change of them. The fixture joins a two-column model, the defaults and a notification
// center: a test stores a new digit count, posts the notification, and then looks at the cell
// text, the formatter and the model's dataChanged signals. The column acts on its model through
// the identifier "mz", so it must be given the model after the columns are set.
class MassValueTableColumnTest : public ::testing::Test {
protected:
  MassValueTableColumnTest() {
    defaults.registerDefaults({{"NumberOfXLabelDigits", Value("2")}});
    // The value callback reads masses when a cell is asked for, so tests can change the vector
    // later. A row without a mass gives an empty cell.
    model.setColumns({ColumnDescriptor{.identifier = "name", .title = QStringLiteral("Name"), .value = [](std::size_t) { return QStringLiteral("p"); }},
                      mass.descriptor("mz", QStringLiteral("m/z"), [this](std::size_t row) { return masses.at(row); })});
    mass.setModel(&model, "mz");
  }

  QString cell(int row) const { return model.data(model.index(row, 1), Qt::DisplayRole).toString(); }
  void changePrecision(Value digits) {
    // The digits are stored before the notification is posted, since the new value must be there
    // when the column hears of the change. A failed store returns from this helper only, without
    // posting.
    ASSERT_TRUE(defaults.setObject("NumberOfXLabelDigits", std::move(digits)).has_value());
    notifications.post("massPrecisionChanged");
  }

  TemporaryFolder folder;
  UserDefaults defaults{folder.path() / "defaults.json"};
  NotificationCenter notifications;
  std::vector<std::optional<double>> masses{1234.5678, std::nullopt};
  ArrayControllerModel model{[this] { return masses.size(); }};
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
  // Declared last and so destroyed first, while the model, the notification center and the
  // defaults still exist.
  MassValueTableColumn mass{defaults, notifications, "."};
};

TEST_F(MassValueTableColumnTest, CellsFollowThePrecisionAndOnlyTheirColumnIsReloaded) {
  EXPECT_EQ(cell(0), QStringLiteral("1 234.57"));
  EXPECT_EQ(cell(1), QString());
  // The arguments are column, then row, the reverse of model.index. The value keeps all its
  // digits; only the displayed text is rounded, to 1 234.57.
  EXPECT_EQ(model.objectValue(1, 0), CellValue::ofNumber(1234.5678));
  QSignalSpy reloads(&model, &QAbstractItemModel::dataChanged);
  changePrecision(Value("3"));
  EXPECT_EQ(cell(0), QStringLiteral("1 234.568"));
  // One signal must cover the whole column, from row 0 to row 1 of column 1, and leave the name
  // column alone. The assertion also guards the indexing below.
  ASSERT_EQ(reloads.count(), 1);
  EXPECT_EQ(reloads[0][0].value<QModelIndex>(), model.index(0, 1));
  EXPECT_EQ(reloads[0][1].value<QModelIndex>(), model.index(1, 1));
  changePrecision(Value("99"));  // clamped, with a log line
  EXPECT_TRUE(cell(0).startsWith(QStringLiteral("1 234.5678")));
  EXPECT_EQ(mass.formatter().maximumFractionDigits(), 15);
}

TEST_F(MassValueTableColumnTest, AColumnNoModelShowsIgnoresTheChange) {
  QSignalSpy reloads(&model, &QAbstractItemModel::dataChanged);
  // The model stays set on the mass column but no longer holds "mz"; further down the model itself
  // is taken away. Both cases must ignore the notification.
  std::vector<ColumnDescriptor> withoutMass{model.columns()[0]};
  model.setColumns(withoutMass);
  changePrecision(Value(4));
  EXPECT_EQ(reloads.count(), 0);
  mass.setModel(nullptr, "mz");
  changePrecision(Value(5));
  EXPECT_EQ(reloads.count(), 0);
  EXPECT_EQ(mass.formatter().maximumFractionDigits(), 2);  // made anew only for a shown column
}

TEST_F(MassValueTableColumnTest, AModelWithoutRowsReloadsNothing) {
  masses.clear();
  // Emptying the vector sends no model signal by itself, so the columns are set again before the
  // spy starts counting.
  model.setColumns(model.columns());
  QSignalSpy reloads(&model, &QAbstractItemModel::dataChanged);
  changePrecision(Value(4));
  EXPECT_EQ(reloads.count(), 0);
  // The formatter still follows the change: the column is shown, there are just no cells to
  // reload.
  EXPECT_EQ(mass.formatter().maximumFractionDigits(), 4);
}

}  // namespace
}  // namespace tessivane::testing
