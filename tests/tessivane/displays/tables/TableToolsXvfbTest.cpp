// The tools of a restorable table of 1,000 rows on a real X server: the filter sheet with its
// threshold fields filters the rows, the column visibility panel follows the focus to a second
// table and hides a column (its header section gone), and a mass column reformats when the mass
// precision changes. Screenshots go to the build tree for people to look at; the test checks
// structure only.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "platform/observe/NotificationCenter.h"
#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/tables/MassValueTableColumn.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/displays/tables/TableCostumizerWindowController.h"
#include "tessivane/displays/tables/TableFilterController.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

struct Ion {
  std::string name;
  double mz;
};

// A table of ions: name and m/z (a mass column), its column state kept under autosaveName.
class IonTable {
public:
  IonTable(QWidget& window, UserDefaults& defaults, NotificationCenter& notifications, const char* autosaveName, std::size_t count)
      : mass(defaults, notifications, ".") {
    showArrangedObjects(model, rows);
    model.setColumns({ColumnDescriptor{.identifier = "name",
                                       .title = QStringLiteral("Ion"),
                                       .value = [this](std::size_t row) { return QString::fromStdString(rows.objectAtArrangedIndex(row).name); }},
                      mass.descriptor("mz", QStringLiteral("m/z"), [this](std::size_t row) { return std::optional<double>(rows.objectAtArrangedIndex(row).mz); })});
    mass.setModel(&model, "mz");
    std::vector<Ion> ions;
    for (std::size_t index = 0; index < count; ++index) ions.push_back({"ion " + std::to_string(index), 400.0 + static_cast<double>(index) * 1.23456});
    rows.setContent(std::move(ions));
    view = new RestorableTableView(&window);
    view->setObjectName(QString::fromLatin1(autosaveName));
    view->setModel(&model);
    view->setColumnAutosave(&defaults, autosaveName);
    view->setColumnWidth(0, 120);
  }

  ArrangedObjects<Ion> rows;
  ArrayControllerModel model{[this] { return rows.count(); }};
  MassValueTableColumn mass;
  RestorableTableView* view = nullptr;
};

class TableToolsOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    defaults.registerDefaults({{"NumberOfXLabelDigits", Value("2")}});
    auto* layout = new QHBoxLayout(&window);
    ions = std::make_unique<IonTable>(window, defaults, notifications, "ions", 1000);
    fragments = std::make_unique<IonTable>(window, defaults, notifications, "fragments", 20);
    layout->addWidget(ions->view);
    layout->addWidget(fragments->view);
    window.setGeometry(80, 80, 760, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, guiWaitLimitMs));
  }

  QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

  TemporaryFolder folder;
  UserDefaults defaults{folder.path() / "defaults.json"};
  NotificationCenter notifications;
  QWidget window;
  std::unique_ptr<IonTable> ions;
  std::unique_ptr<IonTable> fragments;
};

TEST_F(TableToolsOnScreen, FilterSheetColumnPanelAndMassPrecision) {
  // The filter sheet: m/z above 1000 keeps the ions from index 487 on.
  ions->view->filterTable();
  auto* sheet = dynamic_cast<TableFilterController*>(SheetQueue::forWindow(&window).currentSheet());
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible(); }, guiWaitLimitMs));
  sheet->columnChooser()->setCurrentIndex(2);
  auto* lower = dynamic_cast<QLineEdit*>(findByTag(sheet->numberFilter(), 1));
  ASSERT_NE(lower, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lower->hasFocus(); }, guiWaitLimitMs));
  QTest::keyClicks(lower, QStringLiteral("1000"));
  QTest::qWait(50);
  saveScreenshot(screen(), "table-filter-sheet");
  QPushButton* filter = nullptr;
  for (QPushButton* button : sheet->findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Filter")) filter = button;
  ASSERT_NE(filter, nullptr);
  QTest::mouseClick(filter, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return SheetQueue::forWindow(&window).isEmpty(); }, guiWaitLimitMs));
  EXPECT_EQ(ions->model.rowCount(), 1000 - 487);

  // The column panel follows the focus from the first table to the second and hides its m/z.
  ions->view->setFocus();
  ions->view->customizeTable();
  TableCostumizerWindowController* panel = ions->view->tableCostumizerWindowController();
  ASSERT_NE(panel, nullptr);
  panel->move(window.geometry().right() + 20, window.geometry().top());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, guiWaitLimitMs));
  window.activateWindow();
  fragments->view->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->representedObject() == fragments->view; }, guiWaitLimitMs));
  QHeaderView* header = fragments->view->horizontalHeader();
  const int massPositionBefore = header->sectionPosition(1);
  ASSERT_GT(massPositionBefore, 0);
  const QList<QCheckBox*> columns = panel->findChildren<QCheckBox*>();
  ASSERT_EQ(columns.size(), 2);
  columns[0]->setChecked(false);  // the ion names go; m/z moves to the left edge
  EXPECT_TRUE(header->isSectionHidden(0));
  EXPECT_EQ(header->sectionPosition(1), 0);
  QTest::qWait(50);
  saveScreenshot(screen(), "column-visibility-panel");

  // The mass precision changes: the m/z column shows four decimals.
  const QModelIndex cell = ions->model.index(0, 1);
  EXPECT_EQ(ions->model.data(cell, Qt::DisplayRole).toString(), QStringLiteral("1 001.23"));
  ASSERT_TRUE(defaults.setObject("NumberOfXLabelDigits", Value("4")).has_value());
  notifications.post("massPrecisionChanged");
  EXPECT_EQ(ions->model.data(cell, Qt::DisplayRole).toString(), QStringLiteral("1 001.2307"));
  panel->close();
}

}  // namespace
}  // namespace tessivane::testing
