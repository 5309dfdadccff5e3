// Tests of the restorable table: its text form over a model and over a data source, the header
// titles in the window state (across a restart of the state file), the table section of context
// menus, resizing, object table columns found through the store, and saving the text.
#include <fstream>

#include <gtest/gtest.h>

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/DataCollection.h"
#include "support/TemporaryFolder.h"
#include "support/store/StoreTestSupport.h"
#include "support/stored/StoredTestSupport.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/displays/tables/TestTable.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/TableDataSource.h"
#include "tessivane/ui/WindowStateStore.h"

namespace tessivane::testing {
namespace {

// Checks the table view that can write itself as text, hand its columns to a filter panel, keep
// its header titles in the window state, add its items to a pane's context menu, order object
// columns and save to a file. Most tests use a fixture with a ready model of three rows and seven
// columns; the object column tests open a real store instead, since identifiers there must name
// stored objects. Panels are replaced by callbacks that record what they were given, and menu
// items are triggered directly, so no user input is needed.
std::vector<std::string> itemTitles(const QMenu& menu) {
  std::vector<std::string> titles;
  for (QAction* action : menu.actions()) titles.push_back(action->isSeparator() ? "---" : action->text().toStdString());
  return titles;
}

// Gives the first action whose text matches exactly, or null. Most callers use the result
// unchecked, so a renamed item stops the test at once.
QAction* itemTitled(const QMenu& menu, const char* title) {
  for (QAction* action : menu.actions())
    if (action->text() == QString::fromUtf8(title)) return action;
  return nullptr;
}

// The order matters, as whole title lists are compared with it.
const std::vector<std::string> tableSection = {"Resize Table", "Column Visibility...", "Filter Table...", "Save Table As Text...",
                                               "Order Object Table Columns"};

class RestorableTableTest : public ::testing::Test {
protected:
  RestorableTableTest() {
    table.setModel(&rows.model);
    // Column 3 is Charge. It is hidden here, yet the text and the filter's columns must still
    // contain it.
    table.setColumnHidden(3, true);
  }

  // The rows and their model are declared before the table, so the table is destroyed while its
  // model still exists.
  TestTableRows rows;
  QAbstractItemModelTester tester{&rows.model, QAbstractItemModelTester::FailureReportingMode::Fatal};
  RestorableTableView table;
};

// ---- Text

TEST_F(RestorableTableTest, TextOfAModelFedTableIsExactAndClearsTheFilter) {
  // The predicate leaves two of the three rows. Making the text has a lasting side effect: the
  // filter is removed, so all three rows are written and stay shown afterwards.
  rows.rows.setFilterPredicate([](const RunRow& row) { return row.charge.has_value(); });
  ASSERT_EQ(rows.model.rowCount(), 2);
  EXPECT_EQ(table.textRepresentation(), TestTableRows::expectedText);
  EXPECT_FALSE(rows.rows.isFiltered());
  EXPECT_EQ(rows.model.rowCount(), 3);
}

TEST_F(RestorableTableTest, TextFollowsTheColumnOrderOnScreenAndTheRowOrder) {
  // This moves the section on screen only; the model's column numbers stay as they were, so the
  // text has to follow the header's visual order.
  table.horizontalHeader()->moveSection(1, 0);  // Intensity first
  // Descending by the bytes of the names: "\xE2\x88\x86" (U+2206) after "R" after "P".
  rows.rows.setSortDescriptors({{.key = "name", .ascending = false, .compare = [](const RunRow& a, const RunRow& b) {
                                   return a.name.compare(b.name);
                                 }}});
  // Fields are split by tabs and rows by line feeds, with none after the last row. Missing values
  // leave their field empty, and numbers have six decimals. The literal is split before the 1
  // because a hex escape would otherwise take that digit in.
  EXPECT_EQ(table.textRepresentation(),
            "Intensity\tName\tLabel\tCharge\n"
            "\t\xE2\x88\x86 mass\tx\t\n"
            "1234.500000\tRun \xC2\xB5" "1\tbold\t2.000000\n"
            "3.000000\tP\xC3\xA9pin\t\t1.000000");
}

TEST_F(RestorableTableTest, AHeaderWithoutTextIsTitledByItsPlace) {
  std::vector<ColumnDescriptor> columns = rows.model.columns();
  columns[0].title = QString();
  rows.model.setColumns(columns);
  // The substitute title counts from one, so column 0 becomes "Column 1". Numbers just outside the
  // seven columns, -1 and 7, give no description.
  std::optional<ColumnDescription> first = table.tableColumnDescription(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->tableHeader, "Column 1");
  EXPECT_FALSE(table.tableColumnDescription(-1));
  EXPECT_FALSE(table.tableColumnDescription(7));
}

TEST_F(RestorableTableTest, ColumnsNarrowerThanTheirTitlesAreWidenedToThem) {
  QHeaderView* header = table.horizontalHeader();
  // One section is set far below the width its title needs and one well above it, because fitting
  // may widen a column but must not narrow it.
  header->resizeSection(0, 3);
  header->resizeSection(1, 400);
  table.fitColumnsToTitles();
  EXPECT_EQ(header->sectionSize(0), header->sectionSizeHint(0)) << "the cut title fits";
  EXPECT_EQ(header->sectionSize(1), 400) << "a wide column stays";
}

TEST_F(RestorableTableTest, TablesWithoutRowsColumnsOrModelGiveNoText) {
  // The three cases are taken in turn: columns without rows, then a model without columns, then a
  // table that never had a model.
  rows.rows.setContent({});
  EXPECT_EQ(table.textRepresentation(), "");
  rows.model.setColumns({});
  EXPECT_EQ(table.textRepresentation(), "");
  RestorableTableView withoutModel;
  EXPECT_EQ(withoutModel.textRepresentation(), "");
  withoutModel.filterTable();  // no columns: nothing happens
}

// A data source of two columns: values and nothing else.
class SourceModel final : public QAbstractTableModel, public TableDataSource {
public:
  // A valid parent has no children, as Qt expects of a flat table.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
  // The cells give nothing through Qt's own interface, so what the filter test sees can only come
  // from objectValue.
  QVariant data(const QModelIndex&, int) const override { return {}; }
  std::size_t numberOfRows() const override { return 2; }
  // The kind of cell value decides whether a column counts as numeric: column 0 gives text such as
  // "a1", column 1 the row number.
  CellValue objectValue(int column, std::size_t row) const override {
    return column == 0 ? CellValue::ofAttributedText("a" + std::to_string(row)) : CellValue::ofNumber(static_cast<double>(row));
  }
};

TEST(RestorableTableDataSource, IsDescribedForTheFilterButHasNoTextWithoutAnArrayController) {
  SourceModel source;
  RestorableTableView table;
  table.setModel(&source);
  EXPECT_EQ(table.textRepresentation(), "");
  std::optional<FilterableColumns> shown;
  // The presenter stands in for the filter panel and is called before filterTable returns, so the
  // captured local can be checked right after.
  table.setFilterPanelPresenter([&](RestorableTableView&, FilterableColumns columns) { shown = std::move(columns); });
  table.filterTable();
  ASSERT_TRUE(shown);
  // Without an array controller there is no filter state to name; a table over a controller gets
  // "No Filter" here.
  EXPECT_EQ(shown->headTitle, "");
  ASSERT_EQ(shown->columns.size(), 2u);
  EXPECT_EQ(shown->columns[0].tableHeader, "1");  // Qt's header numbers the sections
  EXPECT_FALSE(shown->columns[0].isNumber);
  EXPECT_EQ(shown->columns[0].rowValue(1).text, "a1");
  EXPECT_TRUE(shown->columns[1].isNumber);
}

TEST_F(RestorableTableTest, FilterTableHandsTheColumnsWithTheControllerUnderNoFilter) {
  std::optional<FilterableColumns> shown;
  table.setFilterPanelPresenter([&](RestorableTableView& asking, FilterableColumns columns) {
    EXPECT_EQ(&asking, &table);
    shown = std::move(columns);
  });
  table.filterTable();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->headTitle, "No Filter");
  ASSERT_NE(shown->arrayController, nullptr);
  EXPECT_EQ(shown->arrayController->arrangedCount(), 3u);
  // Four of the seven columns are offered, the hidden Charge among them, and each keeps its model
  // column number.
  ASSERT_EQ(shown->columns.size(), 4u);
  EXPECT_EQ(shown->columns[3].tableHeader, "Charge");
  EXPECT_EQ(shown->columns[3].columnIndex, 3u);
}

// ---- Restorable state

TEST_F(RestorableTableTest, HeaderTitlesGoIntoTheStateWithoutEmptyTitlesOrIdentifiers) {
  std::vector<ColumnDescriptor> columns = rows.model.columns();
  columns[1].title = QString();       // no title
  columns[2].identifier.clear();      // no identifier
  columns[4].identifier = "name";     // a later duplicate wins
  rows.model.setColumns(columns);
  const Value state(table.encodeRestorableState());
  const Value* titles = state.find("tableHeaders");
  ASSERT_NE(titles, nullptr);
  // Intensity is left out because its title is empty, and Label because it has no identifier to be
  // stored under. Two columns now share "name", and the entry holds the title of the later one,
  // "Comment".
  EXPECT_EQ(*titles, Value(Value::Dictionary{{"name", Value("Comment")},
                                             {"charge", Value("Charge")},
                                             {"acquired", Value("Acquired")},
                                             {"show", Value("Show")}}));
}

TEST_F(RestorableTableTest, RestoringSetsTitlesOfPresentColumnsAndPassesOverDamage) {
  // Only the first entry is usable. An empty title, a number in place of text and an unknown
  // identifier are each passed over without stopping the rest.
  table.restoreState({{"tableHeaders", Value(Value::Dictionary{{"name", Value("Run name")},
                                                               {"intensity", Value("")},
                                                               {"charge", Value(std::int64_t{3})},
                                                               {"missing", Value("Gone")}})}});
  EXPECT_EQ(table.columnTitleAt(0), "Run name");
  EXPECT_EQ(table.columnTitleAt(1), "Intensity");
  EXPECT_EQ(table.columnTitleAt(3), "Charge");
  // A value of the wrong type must leave the titles as they are, so the one restored above stays.
  for (const Value& damaged : {Value("text"), Value(Value::Array{}), Value()}) {
    table.restoreState({{"tableHeaders", damaged}});
    EXPECT_EQ(table.columnTitleAt(0), "Run name");
  }
}

TEST(RestorableTableState, TitlesComeBackAfterARestartOfTheWindowState) {
  TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "window-state.cbor";
  {
    // The block plays the first run of the program: its window, table and store are gone before
    // the file is read again. The rows come before the window, so the child table is deleted while
    // its model still exists.
    TestTableRows rows;
    QWidget window;
    auto* table = new RestorableTableView(&window);
    // The table of the second run and the later one get the same object name, and both are
    // expected to receive this title.
    table->setObjectName(QStringLiteral("proteins"));
    table->setModel(&rows.model);
    rows.model.setHeaderData(0, Qt::Horizontal, QString::fromUtf8("Protein \xC2\xB5"), Qt::DisplayRole);
    WindowStateStore store(file);
    store.setProvider("Viewer", [&]() -> std::optional<RestorableWindow> {
      return RestorableWindow{.identifier = "Viewer", .frame = QRect(0, 0, 400, 300), .state = encodeRestorableStateOfWindow(window)};
    });
    ASSERT_TRUE(store.writeNow().has_value());
  }
  // A new store object reads the file, so only what was written to disk can reach the second half.
  const std::vector<RestorableWindow> saved = WindowStateStore(file).read();
  ASSERT_EQ(saved.size(), 1u);
  TestTableRows rows;
  QWidget window;
  auto* table = new RestorableTableView(&window);
  table->setObjectName(QStringLiteral("proteins"));
  table->setModel(&rows.model);
  // The table already exists at this point and takes its titles at once, without the window being
  // shown.
  restoreRestorableStateOfWindow(window, saved[0].state);
  EXPECT_EQ(table->columnTitleAt(0), "Protein \xC2\xB5");
  // A table made after the restoration takes its titles when first shown.
  TestTableRows laterRows;
  auto* later = new RestorableTableView(&window);
  later->setObjectName(QStringLiteral("proteins"));
  later->setModel(&laterRows.model);
  window.show();
  EXPECT_EQ(later->columnTitleAt(0), "Protein \xC2\xB5");
  // The state of tables not made this time is written back.
  delete table;
  delete later;
  EXPECT_EQ(encodeRestorableStateOfWindow(window), saved[0].state);
}

// ---- Menus

// A pane whose own menu is empty.
class EmptyMenuPane : public DisplayPane {
public:
  // Returning the menu untouched leaves out the items a plain pane would add.
  QMenu* addToContextMenu(QMenu* menu) override { return menu; }
};

TEST(RestorableTableMenu, ATableOutsidePanesShowsItsItemsAlone) {
  RestorableTableView table;
  QMenu* menu = table.menuForEvent();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(itemTitles(*menu), tableSection);
  // Asking again must give the same menu, with the section still there only once.
  EXPECT_EQ(table.menuForEvent(), menu);
  EXPECT_EQ(itemTitles(*menu), tableSection);
}

TEST(RestorableTableMenu, AnEmptyPaneMenuGetsNoSeparator) {
  EmptyMenuPane pane;
  auto* table = new RestorableTableView(&pane);
  QMenu* menu = table->menuForEvent();
  EXPECT_EQ(menu, pane.contextMenu());
  // The separator only divides the section from items before it. With none there, the section
  // starts the menu.
  EXPECT_EQ(itemTitles(*menu), tableSection);
}

TEST(RestorableTableMenu, TwoTablesOfOnePaneShareOneSectionAimedAtTheLastRightClicked) {
  DisplayPane pane;
  auto* first = new RestorableTableView(&pane);
  auto* second = new RestorableTableView(&pane);
  std::vector<RestorableTableView*> asked;
  // Each presenter records the table it was called for, which shows where the shared section is
  // aimed.
  for (RestorableTableView* table : {first, second})
    table->setColumnVisibilityPresenter([&asked](RestorableTableView& shown) { asked.push_back(&shown); });
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
  // Context menu events go to the viewport, where a scrolling view receives them. The second table
  // gets two, to show that repeated clicks neither add a section nor change the aim.
  QApplication::sendEvent(first->viewport(), &click);
  QApplication::sendEvent(second->viewport(), &click);
  QApplication::sendEvent(second->viewport(), &click);
  QMenu* menu = pane.contextMenu();
  ASSERT_NE(menu, nullptr);
  menu->close();
  // The pane's own items come first, then one separator, then one section for both tables.
  std::vector<std::string> expected = {"Hide", "Focus", "Unfocus", "New Collection Window", "Delete", "---"};
  expected.insert(expected.end(), tableSection.begin(), tableSection.end());
  EXPECT_EQ(itemTitles(*menu), expected);
  itemTitled(*menu, "Column Visibility...")->trigger();
  EXPECT_EQ(asked, std::vector<RestorableTableView*>{second});
  // Asking for the menu through the first table aims the section back at it, without any event.
  first->menuForEvent();
  itemTitled(*menu, "Column Visibility...")->trigger();
  EXPECT_EQ(asked, (std::vector<RestorableTableView*>{second, first}));
  delete first;  // the section then acts on no table
  itemTitled(*menu, "Column Visibility...")->trigger();
  EXPECT_EQ(asked.size(), 2u);
}

TEST(RestorableTableMenu, APaneMenuMadeAnewKeepsItsItemsAndTheSection) {
  DisplayPane pane;
  pane.generateContextMenu();
  // This pointer is only compared and not followed, since the menu it names may be deleted.
  QMenu* old = pane.contextMenu();
  pane.generateContextMenu();
  EXPECT_NE(pane.contextMenu(), old);  // the new menu, not the one going away
  auto* table = new RestorableTableView(&pane);
  EXPECT_EQ(table->menuForEvent(), pane.contextMenu());
}

TEST_F(RestorableTableTest, ResizeFitsVisibleColumnsAndKeepsHiddenWidths) {
  table.resize(600, 200);
  // All columns start too narrow at 5, so any growth comes from the resize action.
  for (int column = 0; column < 7; ++column) table.setColumnWidth(column, 5);
  // The hidden column is shown for a moment to get a width of its own. It is shown again before
  // the check too, because Qt reports a width of 0 for a hidden column.
  table.setColumnHidden(3, false);
  table.setColumnWidth(3, 77);
  table.setColumnHidden(3, true);
  table.performAction(RestorableTableView::resizeTableSelector, nullptr);
  EXPECT_GT(table.columnWidth(0), 5);
  table.setColumnHidden(3, false);
  EXPECT_EQ(table.columnWidth(3), 77);
}

// ---- Object table columns

class ObjectColumnsTest : public ::testing::Test {
protected:
  // The store is opened here and not in a constructor, because fatal assertions need a function
  // that returns void.
  void SetUp() override {
    container_ = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
    ASSERT_NE(container_, nullptr);
    // The names go in against their alphabetical order: index 0 is Run B and index 1 is Run A, so
    // sorting has something to change.
    for (const char* name : {"Run B", "Run A"}) {
      DataCollection* made = context().insertNewObject<DataCollection>("DataCollection").value();
      made->setName(std::string(name));
      collections.push_back(made);
    }
    ASSERT_TRUE(context().save().has_value());
    table.setManagedObjectContext(&context());
  }

  ManagedObjectContext& context() { return container_->viewContext(); }
  std::string uriOf(std::size_t index) { return collections[index]->objectID().uriRepresentation(); }

  // Columns with these identifiers and titles.
  void setColumns(const std::vector<std::pair<std::string, std::string>>& columns) {
    // The descriptors carry no value callback. That is enough because the model reports no rows,
    // so no cell is ever asked for.
    std::vector<ColumnDescriptor> descriptors;
    for (const auto& [identifier, title] : columns)
      descriptors.push_back({.identifier = identifier, .title = QString::fromStdString(title)});
    model.setColumns(std::move(descriptors));
    table.setModel(&model);
  }
  std::vector<std::string> identifiersInOrder() {
    std::vector<std::string> identifiers;
    // Positions are those on screen, so the list shows the effect of moved columns.
    for (int position = 0; position < table.columnCountInOrder(); ++position) identifiers.push_back(table.columnIdentifierAt(position));
    return identifiers;
  }

  std::vector<DataCollection*> collections;
  ArrayControllerModel model{[] { return std::size_t{0}; }};
  RestorableTableView table;

private:
  TemporaryFolder folder_;
  // Declared after the folder, so the store is closed before its folder goes away.
  std::unique_ptr<PersistentContainer> container_;
};

// The menu's ordering item, as it opens over the table.
QAction* orderingItem(RestorableTableView& table) {
  QMenu* menu = table.menuForEvent();
  // The signal is sent by hand so that the item's enabled state is brought up to date without
  // opening the menu.
  Q_EMIT menu->aboutToShow();
  return itemTitled(*menu, "Order Object Table Columns");
}

TEST_F(ObjectColumnsTest, IdentifiersThatNameNoLiveObjectMakeNoObjectColumn) {
  const std::string otherStore = "tessivane-store://00000000-0000-0000-0000-000000000000/DataCollection/p1";
  // The cases are a plain word, the separator alone, a malformed address, a well-formed one of
  // another store, a live one with a letter added, and an empty identifier.
  for (const std::string& identifier : {std::string("protein"), std::string("-@@-"), std::string("tessivane-store://bad uri"),
                                        otherStore, uriOf(0) + "x", std::string()}) {
    SCOPED_TRACE(identifier);
    setColumns({{identifier, "T"}, {"score", "Score"}});
    EXPECT_FALSE(table.hasObjectTableColumn());
    EXPECT_FALSE(orderingItem(table)->isEnabled());
  }
  // An object's address followed by "-@@-" and a further part still names that object, so such a
  // column counts.
  setColumns({{uriOf(0) + "-@@-ratio", "T"}});
  EXPECT_TRUE(table.hasObjectTableColumn());
  EXPECT_TRUE(orderingItem(table)->isEnabled());
  // The columns are not set again after the deletion, so the answer must come from a fresh look at
  // the store and not from a remembered result.
  ASSERT_TRUE(context().deleteObject(collections[0]).has_value());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_FALSE(table.hasObjectTableColumn());
}

TEST_F(ObjectColumnsTest, SortingOrdersObjectColumnsWithinTheirPositions) {
  const std::string runB = uriOf(0);
  const std::string runA = uriOf(1);
  // Object columns stand at positions 1, 2 and 4. Sorting may exchange only these, while protein
  // and score keep positions 0 and 3.
  setColumns({{"protein", "Protein"},
              {runB, "Run B"},
              {runA + "-@@-ratio", "Ratio Run A"},
              {"score", "Score"},
              {runA, "Run A"}});
  QAction* item = orderingItem(table);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  // The order is not that of the titles, where "Ratio Run A" would precede "Run A". Both columns
  // of Run A come together, the plain one first, and Run B takes the last object position.
  EXPECT_EQ(identifiersInOrder(), (std::vector<std::string>{"protein", runA, runA + "-@@-ratio", "score", runB}));
  EXPECT_TRUE(table.validateAction(RestorableTableView::sortObjectTableColumnsSelector));
}

// ---- Saving

TEST_F(RestorableTableTest, SavesTheTextAsUtf8OverAnOldFile) {
  TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "table.txt";
  // The temporary stream is closed at the end of this statement, so the old content is on disk
  // before the save replaces it.
  std::ofstream(file) << "old";
  EXPECT_TRUE(table.saveAsTextTo(file));
  EXPECT_EQ(fileContents(file), TestTableRows::expectedText);
}

TEST_F(RestorableTableTest, AFailedSaveShowsTheWarningWithItsReason) {
  TemporaryFolder folder;
  // The parent folder does not exist, so the file cannot be created. The save must not make the
  // folder either, as checked below.
  const std::filesystem::path vanished = folder.path() / "gone" / "table.txt";
  EXPECT_FALSE(table.saveAsTextTo(vanished));
  EXPECT_FALSE(std::filesystem::exists(vanished.parent_path()));
  // The failure is reported twice: by the return value and by an alert that is the current sheet
  // of the table's window.
  auto* alert = dynamic_cast<Alert*>(SheetQueue::forWindow(&table).currentSheet());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->alertStyle(), Alert::Style::warning);
  EXPECT_EQ(alert->messageText(), QStringLiteral("An error occurred when trying to save a table as text."));
  EXPECT_TRUE(alert->informativeText().startsWith(QStringLiteral("Reason: ")));
  EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("gone")));
  // Closes the alert so that no sheet is left open when the fixture destroys the table.
  alert->reject();
}

}  // namespace
}  // namespace tessivane::testing
