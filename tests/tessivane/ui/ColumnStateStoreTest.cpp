// Tests of column state in the user defaults: order, widths and visibility saved by identifier and
// restored on a table made anew, with columns added or gone since, and damaged entries passed over.
#include <gtest/gtest.h>

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>

#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/ColumnStateStore.h"

namespace tessivane::testing {
namespace {

// Saves the column layout of a QTableView through a ColumnStateStore and restores it on another
// table, with the defaults kept in a temporary folder. The order of the members matters: folder
// gives defaults its path, and store is built on defaults. The store's name "proteins" comes back
// in the key "TableColumns proteins", which the tests also read and write directly. modelOf
// supplies columns and order reads them back, so layouts are compared by identifier and not by
// section index.
class ColumnStateStoreTest : public ::testing::Test {
protected:
  // A model of columns with these identifiers.
  static std::unique_ptr<ArrayControllerModel> modelOf(const std::vector<std::string>& identifiers) {
    auto model = std::make_unique<ArrayControllerModel>([] { return std::size_t{1}; });
    std::vector<ColumnDescriptor> columns;
    for (const std::string& identifier : identifiers)
      columns.push_back({.identifier = identifier, .title = QString::fromStdString(identifier)});
    model->setColumns(std::move(columns));
    return model;
  }
  // Relies on columnsOf listing the columns as they stand on screen: after the restore below the
  // model has b, c, e, d, while this gives d, b, e, c.
  static std::vector<std::string> order(const QTableView& table) {
    std::vector<std::string> identifiers;
    for (const ColumnState& column : ColumnStateStore::columnsOf(table)) identifiers.push_back(column.identifier);
    return identifiers;
  }

  TemporaryFolder folder;
  UserDefaults defaults{folder.path() / "defaults.json"};
  ColumnStateStore store{defaults, "proteins"};
};

TEST_F(ColumnStateStoreTest, StateComesBackByIdentifierOnATableMadeAnew) {
  {
    // Declared before the table so that it is destroyed after it; setModel does not take
    // ownership.
    auto model = modelOf({"a", "b", "c", "d"});
    QTableView table;
    table.setModel(model.get());
    table.horizontalHeader()->moveSection(3, 0);  // d a b c
    // Widths and hiding go by the model's index, which moveSection does not change, so 1 is still
    // b although b now stands third.
    table.setColumnWidth(1, 143);                  // b
    table.setColumnWidth(2, 77);                   // c, saved, then hidden and saved again
    ASSERT_TRUE(store.save(table).has_value());
    // Qt reports a width of 0 for a hidden column, so the second save can no longer learn the 77
    // from columnWidth.
    table.setColumnHidden(2, true);
    ASSERT_TRUE(store.save(table).has_value());
  }
  EXPECT_TRUE(defaults.arrayForKey("TableColumns proteins").has_value());
  // Made anew with "e" added and "a" gone.
  auto model = modelOf({"b", "c", "e", "d"});
  QTableView table;
  table.setModel(model.get());
  store.restore(table);
  // The saved order d, a, b, c without a leaves d, b, c. The unknown e holds the third place it
  // has in the model, so c goes fourth.
  EXPECT_EQ(order(table), (std::vector<std::string>{"d", "b", "e", "c"}));  // e keeps its place
  EXPECT_EQ(table.columnWidth(0), 143);
  EXPECT_TRUE(table.isColumnHidden(1));
  ASSERT_TRUE(store.save(table).has_value());
  table.setColumnHidden(1, false);
  EXPECT_EQ(table.columnWidth(1), 77);
  const std::vector<ColumnState> saved = store.read();
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(saved[3], (ColumnState{"c", 77, true}));  // a hidden column keeps its width
}

TEST_F(ColumnStateStoreTest, DamagedEntriesArePassedOver) {
  const Value good(Value::Dictionary{{"identifier", Value("b")}, {"width", Value(60)}, {"hidden", Value(false)}});
  // Only one of the seven entries counts. Before it come a text, a width of -4, a width of 1e9, an
  // empty identifier and a hidden flag that is text. The last entry is well formed but repeats b,
  // and the first one wins, so the width is 60 and not 90.
  ASSERT_TRUE(defaults.setObject("TableColumns proteins",
                                 Value(Value::Array{
                                     Value("text"),
                                     Value(Value::Dictionary{{"identifier", Value("a")}, {"width", Value(-4)}, {"hidden", Value(false)}}),
                                     Value(Value::Dictionary{{"identifier", Value("a")}, {"width", Value(1e9)}, {"hidden", Value(false)}}),
                                     Value(Value::Dictionary{{"identifier", Value("")}, {"width", Value(10)}, {"hidden", Value(false)}}),
                                     Value(Value::Dictionary{{"identifier", Value("c")}, {"width", Value(10)}, {"hidden", Value("no")}}),
                                     good,
                                     Value(Value::Dictionary{{"identifier", Value("b")}, {"width", Value(90)}, {"hidden", Value(true)}}),
                                 }))
                  .has_value());
  EXPECT_EQ(store.read(), (std::vector<ColumnState>{{"b", 60, false}}));
  // With the whole value of the wrong type nothing is read, and restore leaves the table in the
  // model's order.
  ASSERT_TRUE(defaults.setObject("TableColumns proteins", Value("not an array")).has_value());
  EXPECT_TRUE(store.read().empty());
  auto model = modelOf({"a", "b"});
  QTableView table;
  table.setModel(model.get());
  store.restore(table);
  EXPECT_EQ(order(table), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace tessivane::testing
