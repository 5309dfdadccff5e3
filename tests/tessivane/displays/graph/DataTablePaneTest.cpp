// The data table pane: its title, copying points as text or the pane as a picture, colours by the
// active state, activation by a click, the menu and help entry, the factory row and the archive.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTableView>

#include "platform/archive/KeyedArchiver.h"
#include "stored/DataPointsObject.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/displays/graph/Data_Display.h"
#include "tessivane/displays/graph/Data_DisplayManager.h"
#include "tessivane/displays/graph/GraphPaneKinds.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane::testing {
namespace {

// Checks a table pane that is made from a points object by way of the pane kind registry, as a
// represented object in an arrangement. Points and selection are set on the manager and its table
// controller, and the tests read what reaches the pane: title label, table model, view selection,
// clipboard and colours. A model tester watches the table model through each test, so replacing
// the points also checks the signals the model sends. The last test sends the pane through its
// archive and back.
std::shared_ptr<DataPointsObject> pointsOf(std::vector<std::pair<double, double>> pairs) {
  std::vector<std::shared_ptr<DataPoint>> points;
  for (auto [x, y] : pairs) points.push_back(std::make_shared<DataPoint>(x, y));
  return std::make_shared<DataPointsObject>(std::move(points));
}

class DataTablePaneTest : public PaneTestWorld {
protected:
  void SetUp() override {
    PaneTestWorld::SetUp();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    // The graph kinds have to be registered before the arrangement is asked for a pane, as the
    // points object is matched to its manager through them. The cast below fails the set-up if
    // another kind was chosen.
    registerGraphPaneKinds(PaneKindRegistry::shared());
    auto made = arrangement->addViewControllerForDataObject(
        RepresentedObject::ofModel(pointsOf({{400.25, 1200.0}, {401.5, 35000.5}, {402.75, 80.0}})), {});
    table = std::dynamic_pointer_cast<Data_DisplayManager>(made);
    ASSERT_NE(table, nullptr);
    pane = table->dataDisplay();
    pane->resize(360, 240);
    // Fatal ends the whole run at the first inconsistency in the model, so a broken row insertion
    // or reset shows up even where no expectation looks for it.
    tester = std::make_unique<QAbstractItemModelTester>(pane->tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  void TearDown() override {
    // The tester watches the pane's model, so it goes before the manager and the base class's
    // world.
    tester.reset();
    table.reset();
    PaneTestWorld::TearDown();
  }
  // Selects in the controller, not in the view, so the table's own selection has to follow it.
  void selectRows(std::set<std::size_t> rows) { table->dataTableController().setSelectionIndexes(std::move(rows)); }

  std::shared_ptr<Data_DisplayManager> table;
  // Borrowed from the manager, so it is valid just as long as that pane lives.
  Data_Display* pane = nullptr;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(DataTablePaneTest, TitlesNameTheXRangeOfThePoints) {
  struct Case {
    std::vector<std::pair<double, double>> points;
    std::string title;
  };
  // Two different ends give a range, while equal ends, from one point or from two at 400.25, give
  // a single number. Without points the marker and one space remain.
  const Case cases[] = {
      {{{400.25, 1.0}, {402.75, 2.0}}, "\u25B8  x-Values: 400.25 - 402.75"},
      {{{400.25, 1.0}, {400.25, 2.0}}, "\u25B8  x-Values: 400.25"},
      {{{400.25, 1.0}}, "\u25B8  x-Values: 400.25"},
      {{}, "\u25B8 "},  // a group without points
  };
  for (const Case& c : cases) {
    table->setDataPointsObject(pointsOf(c.points));
    EXPECT_EQ(table->titleOfContent(), c.title);
    EXPECT_EQ(pane->tableModel()->rowCount(), static_cast<int>(c.points.size()));
  }
  // The last case had no points, so the label shows the bare marker: the pane follows its manager
  // without being told to refresh.
  EXPECT_EQ(pane->title()->text().toStdString(), "\u25B8 ");
}

TEST_F(DataTablePaneTest, TitleAndCopiedTextKeepTheDigitsOfTheDoubles) {
  // 16777217.5 has no single-precision neighbour closer than 16777218.
  constexpr double x = 16777217.5;
  table->setDataPointsObject(pointsOf({{x, 2.0}, {x + 1.0, 3.0}}));
  const std::string full = table->xFormatter().stringFromNumber(x);
  // Guards the test itself: if the formatter showed too few digits to tell the double from the
  // float, the expectations below would prove nothing.
  ASSERT_NE(full, table->xFormatter().stringFromNumber(static_cast<float>(x)));
  EXPECT_EQ(table->titleOfContent(), "\u25B8  x-Values: " + full + " - " + table->xFormatter().stringFromNumber(x + 1.0));
  selectRows({0});
  EXPECT_EQ(table->selectedPointsText(), full + "\t" + table->yFormatter().stringFromNumber(2.0) + "\r");
}

TEST_F(DataTablePaneTest, CopyPutsTwoOrMoreSelectedPointsAsTextAndOtherwiseThePicture) {
  EXPECT_EQ(pane->tableModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "x - Values");
  EXPECT_EQ(pane->tableModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "y - Values");
  struct Case {
    std::set<std::size_t> rows;
    std::string text;  // empty: the picture
  };
  // No row and a single row both give the picture. Text has x, a tab and y for each point, with a
  // carriage return after the last one too. y is written without decimals and with its thousands
  // set apart, so 35000.5 becomes 35 000.
  const Case cases[] = {
      {{}, ""},
      {{1}, ""},
      {{0, 2}, "400.25\t1 200\r402.75\t80\r"},
      {{0, 1, 2}, "400.25\t1 200\r401.5\t35 000\r402.75\t80\r"},  // intensities to the y label digits
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that what the previous case copied cannot pass for this one's
    // result.
    QApplication::clipboard()->clear();
    selectRows(c.rows);
    pane->performAction(DisplayPane::copySelector, nullptr);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    if (c.text.empty()) {
      // The picture is offered both as pixels and as a PDF, for the receiving program to choose
      // from.
      EXPECT_TRUE(copied->hasFormat(QStringLiteral("image/png")));
      EXPECT_TRUE(copied->hasFormat(QStringLiteral("application/pdf")));
    } else {
      EXPECT_EQ(copied->data(pasteboardType(plainTextPasteboardName)).toStdString(), c.text);
      EXPECT_EQ(copied->data(QStringLiteral("text/tab-separated-values")).toStdString(), c.text);
    }
  }
  // The last case chose all three rows in the controller, and the view shows the same three as
  // selected.
  EXPECT_EQ(pane->dataTable()->selectionModel()->selectedRows().size(), 3);
}

TEST_F(DataTablePaneTest, TheTableAlternatesRowsWhileActiveAndAClickActivatesThePane) {
  // Another pane is made active first, so that the click below has a change to bring about.
  grid->setActiveView(&paneOf(first));
  EXPECT_FALSE(pane->dataTable()->alternatingRowColors());
  EXPECT_EQ(pane->dataTable()->palette().color(QPalette::Base), inactiveBackgroundColor());
  EXPECT_EQ(pane->title()->palette().color(QPalette::Window), inactiveLabelColor());

  // visualRect is in the viewport's coordinates, and an item view takes its clicks there, so the
  // click goes to the viewport and not to the table.
  const QRect firstRow = pane->dataTable()->visualRect(pane->tableModel()->index(0, 0));
  QTest::mouseClick(pane->dataTable()->viewport(), Qt::LeftButton, {}, firstRow.center());
  EXPECT_EQ(grid->activeView(), pane);
  EXPECT_TRUE(pane->dataTable()->alternatingRowColors());
  EXPECT_EQ(pane->title()->palette().color(QPalette::Window), activeLabelColor());
  // The click that activates the pane also selects the row under it; activation does not swallow
  // it.
  EXPECT_EQ(table->dataTableController().selectionIndexes(), std::set<std::size_t>{0});
}

TEST_F(DataTablePaneTest, TheTablesMenuStartsWithCopyAndTheHelpNamesTheTable) {
  // The menu is built on request, so it has to be generated before it can be found by name among
  // the table's children.
  pane->generateContextMenu();
  auto* menu = pane->dataTable()->findChild<QMenu*>(QStringLiteral("dataTableContextMenu"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().front()->text(), "Copy");
  const std::vector<AssistantEntry> entries = pane->generateAssistantInfoText();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().region, "Table");
  EXPECT_EQ(entries.back().action, "Ctrl+C");
  EXPECT_EQ(pane->paneControls().offsetSize(), (Size{0.0, 22.0}));
  // The data object alone describes how to make this pane again; there is no further context.
  EXPECT_EQ(pane->creationInfo().dataObject, table->representedObject());
  EXPECT_TRUE(pane->creationInfo().context.empty());
}

TEST_F(DataTablePaneTest, TheArchiveKeepsThePointsAndRefusesOthersThanFiniteNumberPairs) {
  auto restored = std::dynamic_pointer_cast<Data_DisplayManager>(
      paneEnvironment.decodePane(PaneKindRegistry::shared().encode(*table)));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->titleOfContent(), table->titleOfContent());
  ASSERT_EQ(restored->dataTableController().count(), 3u);
  // The archive holds the full double, although copying as text gives 35 000 for the same value.
  EXPECT_EQ(restored->dataTableController().objectAtArrangedIndex(1)->yValue(), 35000.5);
  EXPECT_FALSE(restored->hasChanges());

  // Text in place of the list, a point with one number, and a pair whose y is infinite.
  const ArchiveValue damaged[] = {
      ArchiveValue(std::string("points")),
      ArchiveValue(ArchiveValue::Array{ArchiveValue(ArchiveValue::Array{1.0})}),
      ArchiveValue(ArchiveValue::Array{ArchiveValue(ArchiveValue::Array{1.0, std::numeric_limits<double>::infinity()})}),
  };
  for (const ArchiveValue& points : damaged) {
    KeyedArchiver archiver;
    // Class name and version are the regular ones, so the points are the one thing that can make
    // decoding fail. The result is then a pane that reports it could not be restored, not a null
    // pointer.
    archiver.encodeString(PaneKindRegistry::classKey, Data_DisplayManager::className);
    archiver.encodeInteger(PaneKindRegistry::versionKey, 1);
    archiver.encodeValue(Data_DisplayManager::representedObjectKey, points);
    EXPECT_TRUE(paneEnvironment.decodePane(archiver.encodedData())->couldNotBeRestored());
  }
}

}  // namespace
}  // namespace tessivane::testing
