// The content view of the graph object properties window: cut, copy and paste on its data point
// table go to the window's controller with the selected rows or columns, pasted column values only
// into selected columns and only when they read as finite numbers, pasted points whatever is
// selected; the edit actions arrive along the responder chain; the tool tips follow
// "displayInfoMessages" when the window is resized.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QItemSelectionModel>
#include <QtCore/QMimeData>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include "tessivane/displays/graph/DataGraphObjectPropertiesController.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesView.h"
#include "tessivane/displays/graph/rules/ColumnValuesCoding.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/Responder.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records what the view asks of the window's controller.
class RecordingPropertiesController final : public DataGraphObjectPropertiesController {
public:
  // Every override appends one entry to calls, so a test can compare the order of the requests as
  // well as their rows or columns.
  void removeObjectsInRows(const std::vector<int>& rows) override { calls.push_back({"remove", rows}); }
  void copyObjectsInRows(const std::vector<int>& rows) override { calls.push_back({"copyRows", rows}); }
  void copyObjectValuesInColumns(const std::vector<int>& columns) override { calls.push_back({"copyColumns", columns}); }
  void replaceObjectValuesAtColumnIndexesByValuesFromPasteboard(const std::vector<int>& columns,
                                                                const std::vector<PastedColumnValues>& items) override {
    calls.push_back({"replaceColumns", columns});
    // The items replace those of an earlier paste, while calls keeps growing. After several pastes
    // this field therefore tells about the latest one that reached the controller.
    pastedColumns = items;
  }
  void addDataPointsToTable(const std::vector<DataPoint>& points) override {
    // Points have no row or column target, so the entry carries an empty index list and the points
    // are kept beside it.
    calls.push_back({"addPoints", {}});
    pastedPoints = points;
  }

  struct Call {
    std::string name;
    std::vector<int> indexes;
    friend bool operator==(const Call&, const Call&) = default;
  };
  std::vector<Call> calls;
  std::vector<PastedColumnValues> pastedColumns;
  std::vector<DataPoint> pastedPoints;
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages.
// Without it a Call would be shown as raw bytes, not as its name and indexes.
void PrintTo(const RecordingPropertiesController::Call& call, std::ostream* os) {
  *os << call.name << ::testing::PrintToString(call.indexes);
}

class DataGraphObjectPropertiesViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(400, 300);
    // The window is the view's parent and deletes it, so the fixture holds a plain pointer. The
    // lambda captures the fixture, not a value: a test can flip showsToolTips later and the view
    // sees the change the next time it asks.
    view = new DataGraphObjectPropertiesView([this] { return showsToolTips; }, &window);
    (new QVBoxLayout(&window))->addWidget(view);
    // Two columns and three rows, with y ten times x: row 2 holds "2" and "20".
    model.setHorizontalHeaderLabels({"x-Values", "y-Values"});
    for (int row = 0; row < 3; ++row)
      model.appendRow({new QStandardItem(QString::number(row)), new QStandardItem(QString::number(row * 10))});
    // QTableView makes a new selection model when it gets a model, so this has to come before any
    // selection. The helpers below fetch the selection model at each call for the same reason.
    view->dataTable()->setModel(&model);
    view->setWindowController(&controller);
  }

  void selectRows(std::initializer_list<int> rows) {
    QItemSelectionModel& selection = *view->dataTable()->selectionModel();
    // Clearing first makes the list replace the earlier selection. An empty list leaves nothing
    // selected.
    selection.clearSelection();
    for (int row : rows)
      selection.select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  void selectColumns(std::initializer_list<int> columns) {
    QItemSelectionModel& selection = *view->dataTable()->selectionModel();
    // As in selectRows, the old selection goes first. The Columns flag then widens the cell in row
    // 0 to its whole column, so the view finds complete columns and no complete row.
    selection.clearSelection();
    for (int column : columns)
      selection.select(model.index(0, column), QItemSelectionModel::Select | QItemSelectionModel::Columns);
  }

  // Puts column values on the pasteboard as bytes, one item for each column. The list must not be
  // empty, since its first item is read in both branches.
  static std::unique_ptr<QMimeData> columnData(const std::vector<QByteArray>& items) {
    const QString type = pasteboardType(columnValuesPasteboardName);
    auto data = std::make_unique<QMimeData>();
    // A single item goes directly under its type, without an envelope.
    if (items.size() == 1) {
      data->setData(type, items.front());
      return data;
    }
    std::vector<PasteboardItems::Item> enveloped;
    for (const QByteArray& bytes : items) enveloped.push_back({{type, bytes}});
    // Several items travel in the envelope. The first is also stored under the plain type, so the
    // data has the single item form as well.
    data->setData(pasteboardType(PasteboardItems::envelopeTypeName), PasteboardItems::envelopeOf(enveloped));
    data->setData(type, items.front());
    return data;
  }
  static QByteArray archiveOf(std::vector<double> values) {
    const Data bytes = columnValuesArchive(values);
    // This QByteArray constructor copies the bytes, so the result outlives the local archive.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  }

  bool showsToolTips = true;
  QWidget window;
  QStandardItemModel model;
  DataGraphObjectPropertiesView* view = nullptr;
  RecordingPropertiesController controller;
};

using Call = RecordingPropertiesController::Call;

TEST_F(DataGraphObjectPropertiesViewTest, CutAndCopyActOnSelectedRowsElseColumns) {
  view->copy();
  view->cut();
  EXPECT_THAT(controller.calls, IsEmpty()) << "nothing selected: nothing copied or removed";

  // The rows are selected in the order 2, 0 but expected as 0, 2: the view hands them over
  // ascending.
  selectRows({2, 0});
  view->copy();
  view->cut();
  // With a column in place of the rows, cut adds no entry and copy falls back to the column, which
  // makes the third and last expected call.
  selectColumns({1});
  view->cut();  // no rows: nothing removed
  view->copy();
  EXPECT_THAT(controller.calls, ElementsAre(Call{"copyRows", {0, 2}}, Call{"remove", {0, 2}}, Call{"copyColumns", {1}}));
}

TEST_F(DataGraphObjectPropertiesViewTest, PastedColumnValuesGoOnlyIntoSelectedColumns) {
  std::unique_ptr<QMimeData> one = columnData({archiveOf({7.0, 8.0})});
  view->pasteFrom(one.get());
  EXPECT_THAT(controller.calls, IsEmpty()) << "no column selected";

  selectColumns({0, 1});
  // The second item is no readable archive. It still takes its place in the list, as an empty
  // optional, so that the items keep matching the columns by position.
  std::unique_ptr<QMimeData> two = columnData({archiveOf({7.0, 8.0}), QByteArray("\x01garbage")});
  view->pasteFrom(two.get());
  ASSERT_THAT(controller.calls, ElementsAre(Call{"replaceColumns", {0, 1}}));
  ASSERT_EQ(controller.pastedColumns.size(), 2u);
  EXPECT_EQ(controller.pastedColumns[0], (std::vector<double>{7.0, 8.0}));
  EXPECT_FALSE(controller.pastedColumns[1].has_value()) << "an unreadable second column changes nothing";

  // The text form is read too; a first item that does not read pastes nothing.
  controller.calls.clear();
  // Columns 0 and 1 are still selected from above, so this paste does reach the controller and
  // makes the one call counted at the end.
  std::unique_ptr<QMimeData> text = columnData({QByteArray("{\r1.5\r}")});
  view->pasteFrom(text.get());
  EXPECT_EQ(controller.pastedColumns.front(), (std::vector<double>{1.5}));
  // Three ways to fail: a value that is not finite, bytes that are no text form, and an archive
  // cut down to its first byte.
  for (const QByteArray& unreadable : {QByteArray("{\rnan\r}"), QByteArray("\xff\xfe"), archiveOf({}).left(1)}) {
    std::unique_ptr<QMimeData> bad = columnData({unreadable});
    view->pasteFrom(bad.get());
  }
  EXPECT_EQ(controller.calls.size(), 1u);
}

TEST_F(DataGraphObjectPropertiesViewTest, PastedPointsAreAddedWhateverIsSelected) {
  QMimeData points;
  // Both the carriage return and the newline end a line, and the blank lines at the end add no
  // point. This leaves (1.5, 2) and (3, -4).
  points.setText("1.5\t2\r3\t-4\n\n");
  view->pasteFrom(&points);
  ASSERT_THAT(controller.calls, ElementsAre(Call{"addPoints", {}}));
  ASSERT_EQ(controller.pastedPoints.size(), 2u);
  EXPECT_EQ(controller.pastedPoints[1].xValue(), 3.0);
  EXPECT_EQ(controller.pastedPoints[1].yValue(), -4.0);

  selectColumns({0});
  // The first text begins with a good point, yet one bad line rejects the whole text. The last is
  // refused although 1e60 is a finite double.
  for (const char* garbage : {"1\t2\rnot a point", "", "1e60\t1"}) {
    QMimeData text;
    text.setText(garbage);
    view->pasteFrom(&text);
  }
  QMimeData otherType;
  // The bytes would read as a point; it is the type that keeps them out.
  otherType.setData("application/x-unknown", "1\t2");
  view->pasteFrom(&otherType);
  EXPECT_EQ(controller.calls.size(), 1u) << "garbage, an empty text and another type paste nothing";
}

TEST_F(DataGraphObjectPropertiesViewTest, EditActionsArriveAlongTheResponderChain) {
  window.show();
  view->dataTable()->setFocus();
  selectRows({1});
  // The search for a handler starts at the table, and the view above it answers. Validating
  // carries nothing out: no "remove" entry appears in the calls compared at the end.
  EXPECT_TRUE(validateAction("cut:", view->dataTable()));
  EXPECT_TRUE(sendAction("copy:", nullptr, nullptr, view->dataTable()));
  selectColumns({});
  EXPECT_FALSE(validateAction("cut:", view->dataTable())) << "nothing to cut";
  EXPECT_THAT(controller.calls, ElementsAre(Call{"copyRows", {1}}));
}

TEST_F(DataGraphObjectPropertiesViewTest, ToolTipsFollowTheDefaultWhenTheWindowIsResized) {
  QWidget* group = findByTag(view, DataGraphObjectPropertiesView::groupSelectorTag);
  QWidget* undo = findByTag(view, DataGraphObjectPropertiesView::undoButtonTag);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(group->toolTip(), "Select the visible graph object group");
  EXPECT_EQ(view->dataTable()->toolTip(), "Edit data points (if allowed by the graph's context)");
  EXPECT_EQ(undo->toolTip(), "Successive undo of data point editing");

  // The window has to be visible, because Qt holds back the resize event of a hidden widget until
  // it is shown. The new size differs from 400 x 300, so an event is sure to come.
  window.show();
  showsToolTips = false;
  window.resize(500, 320);
  QApplication::processEvents();
  EXPECT_TRUE(group->toolTip().isEmpty());
  EXPECT_TRUE(view->dataTable()->toolTip().isEmpty());
  EXPECT_TRUE(undo->toolTip().isEmpty());
}

}  // namespace
}  // namespace tessivane
