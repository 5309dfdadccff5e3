// Tests of the table model over arranged rows: every change bracketed for the views (checked by Qt's
// model tester), the selection mirrored both ways, the cell kinds and the button action.
#include <gtest/gtest.h>

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>

#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane {
namespace {

class ArrayControllerModelTest : public ::testing::Test {
protected:
  ArrayControllerModelTest() {
    model.setColumns({
        ColumnDescriptor{.identifier = "name",
                         .title = QStringLiteral("Name"),
                         .value = [this](std::size_t row) { return QString::fromStdString(rows.objectAtArrangedIndex(row)); },
                         .setValue =
                             [this](std::size_t row, const QString& value) {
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
    view.setItemDelegate(new CellDelegate(&view));
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    mirrorSelection(rows, *view.selectionModel(), [this] { ++selectionChanges; });
    model.sortOnHeaderClicks(*view.horizontalHeader(), [this](const std::string& key, bool ascending) {
      sortRequests.emplace_back(key, ascending);
      rows.setSortDescriptors({{.key = key, .ascending = ascending, .compare = [](const std::string& left, const std::string& right) {
                                  return left.compare(right);
                                }}});
    });
  }

  ArrangedObjects<std::string> rows;
  ArrayControllerModel model{[this] { return rows.count(); }};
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
  rows.setContent({"a", "b"});
  rows.addObjects({"c", "d"});
  rows.removeObjectsAtArrangedObjectIndexes({0, 2});
  rows.replaceObjectAtArrangedObjectIndex("e", 1);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(removed.count(), 2);
  EXPECT_EQ(changed.count(), 1);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("e"));
  EXPECT_EQ(model.columnIndex("button"), 1);
  EXPECT_EQ(model.columnIndex("none"), -1);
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
  EXPECT_EQ(selectionChanges, 1);
  view.selectRow(0);
  EXPECT_EQ(rows.selectionIndexes(), (std::set<std::size_t>{0}));
  EXPECT_EQ(selectionChanges, 2);
  rows.removeObjectsAtArrangedObjectIndexes({0});
  EXPECT_TRUE(rows.selectionIndexes().empty());
  EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty());
}

TEST_F(ArrayControllerModelTest, HeaderClicksSortTheRowsAndKeepTheSelection) {
  rows.setContent({"b", "c", "a"});
  view.resize(400, 200);
  view.show();
  EXPECT_TRUE(sortRequests.empty()) << "no sorting until a header is clicked";
  rows.setSelectionIndexes({1});  // c
  const int before = selectionChanges;
  QHeaderView* header = view.horizontalHeader();
  auto clickHeader = [&](int section) {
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
  clickHeader(1);
  EXPECT_EQ(sortRequests, (std::vector<std::pair<std::string, bool>>{{"name", true}, {"name", false}}))
      << "a column without a sort key does not sort";
  EXPECT_EQ(header->sortIndicatorSection(), 0);
}

TEST_F(ArrayControllerModelTest, ClickingAButtonCellRunsItsActionWithTheRow) {
  rows.setContent({"a", "b"});
  view.resize(400, 200);
  view.show();
  const QRect cell = view.visualRect(model.index(1, 1));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(clickedRows, std::vector<std::size_t>{1});
}

TEST(FindByTag, FindsTheFirstTaggedWidgetBeneathTheRoot) {
  QWidget root;
  auto* first = new QWidget(&root);
  auto* nested = new QWidget(first);
  auto* second = new QWidget(&root);
  setTag(*nested, 3);
  setTag(*second, 3);
  setTag(*first, 1);
  EXPECT_EQ(findByTag(&root, 3), nested);
  EXPECT_EQ(findByTag(&root, 1), first);
  EXPECT_EQ(findByTag(&root, 7), nullptr);
  EXPECT_EQ(findByTag(nullptr, 1), nullptr);
  EXPECT_EQ(tagOf(root), 0);
}

}  // namespace
}  // namespace tessivane
