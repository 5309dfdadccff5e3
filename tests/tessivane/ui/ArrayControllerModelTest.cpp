// Tests of the table model over arranged rows: every change bracketed for the views (checked by Qt's
// model tester), the selection mirrored both ways, the cell kinds and the button action.
#include <gtest/gtest.h>

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTableView>

#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane {
namespace {

// Joins a list of rows, the table model over it and a real table view, and checks that changes on
// either side reach the other. Edits go to the rows, whose listener makes the model announce them
// to the view; selection is mirrored in both directions, and header clicks come back as sort
// requests that the fixture applies to the rows. The callbacks record clicks, requests and
// selection changes for the tests to compare. The rows start empty, and each test that needs
// content sets it after this wiring is complete.
class ArrayControllerModelTest : public ::testing::Test {
protected:
  // The listener is installed before a test can add rows, because a change made earlier would not
  // be announced to the view. The mirroring is connected after setModel, since the view gets its
  // selection model for this model there.
  ArrayControllerModelTest() {
    model.setColumns({
        ColumnDescriptor{.identifier = "name",
                         .title = QStringLiteral("Name"),
                         .value = [this](std::size_t row) { return QString::fromStdString(rows.objectAtArrangedIndex(row)); },
                         .setValue =
                             [this](std::size_t row, const QString& value) {
                               // The edit is written to the rows and not to the model. The model
                               // and view learn of it through the change listener, just as for
                               // changes made elsewhere.
                               rows.replaceObjectAtArrangedObjectIndex(value.toStdString(), row);
                             },
                         .cellKind = [](std::size_t) { return CellKind::popUp; },
                         .choices = {QStringLiteral("a"), QStringLiteral("b")},
                         .sortKey = "name"},
        ColumnDescriptor{.identifier = "button",
                         .title = QStringLiteral("Button"),
                         .toolTip = [] { return QStringLiteral("Click."); },
                         .value = [](std::size_t) { return QStringLiteral("Select file"); },
                         .cellKind = [](std::size_t) { return CellKind::button; },
                         .action = [this](std::size_t row) { clickedRows.push_back(row); }},
    });
    rows.setListener(model.changeListener());
    view.setModel(&model);
    // A view does not take ownership of its delegate, so the delegate gets the view as its parent
    // and is deleted with it.
    view.setItemDelegate(new CellDelegate(&view));
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    // The counter goes up by one per change of selection, whichever side it started on.
    mirrorSelection(rows, *view.selectionModel(), [this] { ++selectionChanges; });
    model.sortOnHeaderClicks(*view.horizontalHeader(), [this](const std::string& key, bool ascending) {
      sortRequests.emplace_back(key, ascending);
      // The comparison ignores the direction and returns a negative, zero or positive number. The
      // rows reverse it themselves when ascending is false.
      rows.setSortDescriptors({{.key = key, .ascending = ascending, .compare = [](const std::string& left, const std::string& right) {
                                  return left.compare(right);
                                }}});
    });
  }

  // Declared before the model because the model's row count reads it. Members are destroyed in
  // reverse order, so the view and the model go first and do not outlive the rows.
  ArrangedObjects<std::string> rows;
  ArrayControllerModel model{[this] { return rows.count(); }};
  // Aborts the run as soon as the model breaks Qt's rules, for example when rows appear without
  // being announced. It is built before the constructor body runs, so it also watches the columns
  // being set.
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
  QTableView view;
  std::vector<std::size_t> clickedRows;
  std::vector<std::pair<std::string, bool>> sortRequests;
  int selectionChanges = 0;
};

TEST_F(ArrayControllerModelTest, ChangesOfTheRowsReachTheView) {
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // Replacing the whole content does not count as an insertion; the one rowsInserted signal
  // expected below comes from addObjects.
  rows.setContent({"a", "b"});
  rows.addObjects({"c", "d"});
  // Both indexes refer to the rows before the removal: a and c go, b and d stay. The two rows are
  // not neighbours, so the view is told in two separate removals.
  rows.removeObjectsAtArrangedObjectIndexes({0, 2});
  rows.replaceObjectAtArrangedObjectIndex("e", 1);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(removed.count(), 2);
  EXPECT_EQ(changed.count(), 1);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("e"));
  EXPECT_EQ(model.columnIndex("button"), 1);
  EXPECT_EQ(model.columnIndex("none"), -1);
  // An edit made through the model must end up in the rows, which the next check reads directly.
  EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("b"), Qt::EditRole));
  EXPECT_EQ(rows.objectAtArrangedIndex(0), "b");
  EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable) << "a button cell is not edited";
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Click."));
  EXPECT_EQ(model.index(0, 0).data(PopUpChoicesRole).toStringList(), (QStringList{"a", "b"}));
}

TEST_F(ArrayControllerModelTest, SelectionIsMirroredBothWays) {
  rows.setContent({"a", "b", "c"});
  rows.setSelectionIndexes({2});
  EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(view.selectionModel()->selectedRows().front().row(), 2);
  // Passing the selection on to the view must not come back as a second change, or the count would
  // be 2.
  EXPECT_EQ(selectionChanges, 1);
  view.selectRow(0);
  EXPECT_EQ(rows.selectionIndexes(), (std::set<std::size_t>{0}));
  EXPECT_EQ(selectionChanges, 2);
  rows.removeObjectsAtArrangedObjectIndexes({0});
  // Removing the selected row leaves nothing selected on either side, rather than moving the
  // selection to the row that takes its place.
  EXPECT_TRUE(rows.selectionIndexes().empty());
  EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty());
}

TEST_F(ArrayControllerModelTest, HeaderClicksSortTheRowsAndKeepTheSelection) {
  rows.setContent({"b", "c", "a"});
  view.resize(400, 200);
  view.show();
  EXPECT_TRUE(sortRequests.empty()) << "no sorting until a header is clicked";
  rows.setSelectionIndexes({1});  // c
  // Sorting moves c from row 1 to row 2. The selected object stays the same, so the callback must
  // not run although the index changes.
  const int before = selectionChanges;
  QHeaderView* header = view.horizontalHeader();
  auto clickHeader = [&](int section) {
    // Mouse events of a header are received by its viewport, so the section's position is asked
    // for in viewport coordinates.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
  };
  clickHeader(0);
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("a"));
  ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(view.selectionModel()->selectedRows().front().row(), 2) << "c stays selected";
  EXPECT_EQ(rows.selectionIndexes(), (std::set<std::size_t>{2}));
  EXPECT_EQ(selectionChanges, before);
  clickHeader(0);
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // The button column has no sort key. The click adds no request, and the sort indicator must
  // return to the name column, where the rows are still sorted.
  clickHeader(1);
  EXPECT_EQ(sortRequests, (std::vector<std::pair<std::string, bool>>{{"name", true}, {"name", false}}))
      << "a column without a sort key does not sort";
  EXPECT_EQ(header->sortIndicatorSection(), 0);
}

TEST_F(ArrayControllerModelTest, ClickingAButtonCellRunsItsActionWithTheRow) {
  rows.setContent({"a", "b"});
  view.resize(400, 200);
  view.show();
  // The cell's rectangle is known once the view has a size and has been laid out, so it is asked
  // for after show.
  const QRect cell = view.visualRect(model.index(1, 1));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(clickedRows, std::vector<std::size_t>{1});
}

TEST_F(ArrayControllerModelTest, ColumnsComeAndGoWithoutDisturbingTheOthersOrder) {
  rows.setContent({"b", "c", "a"});
  QHeaderView* header = view.horizontalHeader();
  // The arguments are places on screen. Afterwards place 0 shows logical column 1, an order that a
  // full reset of the model would lose.
  header->moveSection(1, 0);  // the user put the button column first
  const int added = model.appendColumn(ColumnDescriptor{
      .identifier = "largest",
      .title = QStringLiteral("Largest"),
      .value = [this](std::size_t row) { return QString::fromStdString(rows.objectAtArrangedIndex(row)); },
      .sortKey = "largest",
      .sortsDescendingFirst = true,
      .foreground = [](std::size_t row) { return row == 0 ? QColor(Qt::red) : QColor(); }});
  // The returned number is the logical index, and the new column also takes the last place on
  // screen.
  EXPECT_EQ(added, 2);
  EXPECT_EQ(header->logicalIndex(0), 1);
  EXPECT_EQ(header->logicalIndex(2), 2);
  EXPECT_EQ(model.index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  // A colour left invalid by the column's callback is passed on as no value, so the view falls
  // back to its normal text colour.
  EXPECT_FALSE(model.index(1, 2).data(Qt::ForegroundRole).isValid());

  view.resize(400, 200);
  view.show();
  const auto clickHeader = [&](int section) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
  };
  // The column asks for descending order first, so two clicks request false and then true for
  // ascending, the reverse of the name column.
  clickHeader(2);
  clickHeader(2);
  EXPECT_EQ(sortRequests, (std::vector<std::pair<std::string, bool>>{{"largest", false}, {"largest", true}}))
      << "the first click sorts descending";

  model.removeColumn(0);
  model.removeColumn(7);  // out of range: nothing
  EXPECT_EQ(model.columnCount(), 2);
  // With logical column 0 gone, the appended column moves from index 2 to 1. An index kept from
  // before a removal must be looked up again.
  EXPECT_EQ(model.columnIndex("largest"), 1);
}

TEST_F(ArrayControllerModelTest, APullDownCellOpensItsMenuOfItems) {
  std::vector<std::string> chosen;
  model.appendColumn(ColumnDescriptor{
      .identifier = "spectra",
      .title = QStringLiteral("Spectra"),
      .value = [](std::size_t) { return QStringLiteral("PEPTIDE"); },
      .cellKind = [](std::size_t row) { return row == 0 ? CellKind::pullDown : CellKind::text; },
      .menu =
          [&chosen](std::size_t row) {
            // Row 1 is a text cell with no menu items, which leads to the null menu checked below.
            if (row != 0) return std::vector<CellMenuItem>{};
            return std::vector<CellMenuItem>{
                {.title = QStringLiteral("first"), .action = [&chosen] { chosen.push_back("first"); }},
                {.title = QStringLiteral("second"), .action = [&chosen] { chosen.push_back("second"); },
                 .alternateModifiers = Qt::AltModifier, .enabled = false}};
          }});
  rows.setContent({"a", "b"});
  // Callers have to expect null for a cell that has no menu.
  EXPECT_EQ(CellDelegate::makeCellMenu(model.index(1, 2), &view), nullptr);
  QMenu* menu = CellDelegate::makeCellMenu(model.index(0, 2), &view);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("first"));
  EXPECT_FALSE(menu->actions()[1]->isEnabled());
  // The action is triggered directly, without opening the menu, which would wait for the user.
  menu->actions()[0]->trigger();
  EXPECT_EQ(chosen, std::vector<std::string>{"first"});
  delete menu;
  EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
  // The pull-down's title keeps its room beside the arrow when the column fits its content.
  const QStyleOptionViewItem option;
  CellDelegate delegate;
  // Both rows hold the same text, so the difference in width can only come from the room kept for
  // the arrow.
  EXPECT_GT(delegate.sizeHint(option, model.index(0, 2)).width(), delegate.sizeHint(option, model.index(1, 2)).width());
}

TEST(FindByTag, FindsTheFirstTaggedWidgetBeneathTheRoot) {
  QWidget root;
  auto* first = new QWidget(&root);
  auto* nested = new QWidget(first);
  auto* second = new QWidget(&root);
  setTag(*nested, 3);
  setTag(*second, 3);
  setTag(*first, 1);
  // Two widgets carry tag 3. The nested one wins because the search goes down into the first child
  // before it moves on to the second; a search level by level would return the other.
  EXPECT_EQ(findByTag(&root, 3), nested);
  EXPECT_EQ(findByTag(&root, 1), first);
  EXPECT_EQ(findByTag(&root, 7), nullptr);
  EXPECT_EQ(findByTag(nullptr, 1), nullptr);
  // A widget that was never given a tag reads as 0, so 0 cannot tell a tagged widget from an
  // untagged one.
  EXPECT_EQ(tagOf(root), 0);
}

}  // namespace
}  // namespace tessivane
