// A restorable table inside a pane of the pane grid on a real X server: right-clicking it opens the
// pane's menu with the table section after the pane's items, and "Save Table As Text..." runs the
// save sheet, typed into as a user would, to a file read back byte for byte. Screenshots go to the
// build tree for people to look at; the test checks structure only.

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "support/gui/GuiTestSupport.h"
#include "support/store/StoreTestSupport.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/displays/tables/TestTable.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

class RestorableTableOnScreen : public PaneTestWorld {
protected:
  void SetUp() override {
    PaneTestWorld::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    first->kind = "Chromatogram";
    first->name = "Run 7";
    table = new RestorableTableView(&paneOf(first));
    table->setModel(&rows.model);
    table->setColumnHidden(3, true);
    table->setGeometry(10, 30, 280, 150);
    table->resizeTable();
    table->show();
    window->setGeometry(80, 80, 800, 480);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), guiWaitLimitMs));
  }

  QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

  TestTableRows rows;
  RestorableTableView* table = nullptr;
};

TEST_F(RestorableTableOnScreen, TheMenuOfItsPaneLeadsThroughTheSaveSheetToTheFile) {
  const QPoint inside(40, 40);
  QContextMenuEvent request(QContextMenuEvent::Mouse, inside, table->viewport()->mapToGlobal(inside));
  QApplication::sendEvent(table->viewport(), &request);
  QMenu* menu = paneOf(first).contextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, guiWaitLimitMs));
  QTest::qWait(50);  // let the menu paint once before the picture
  saveScreenshot(screen(), "restorable-table-menu");
  QStringList titles;
  for (QAction* action : menu->actions()) titles << (action->isSeparator() ? QStringLiteral("---") : action->text());
  EXPECT_EQ(titles, (QStringList{"Hide", "Focus", "Unfocus", "New Collection Window", "Delete", "---", "Resize Table",
                                 "Column Visibility...", "Filter Table...", "Save Table As Text...",
                                 "Order Object Table Columns"}));
  QAction* save = menu->actions()[menu->actions().size() - 2];
  menu->close();
  save->trigger();

  SheetQueue& sheets = SheetQueue::forWindow(window.get());
  auto* sheet = dynamic_cast<QFileDialog*>(sheets.currentSheet());
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible(); }, guiWaitLimitMs));
  EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Save the table as text."));
  auto* message = sheet->findChild<QLabel*>(QStringLiteral("saveMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), QStringLiteral("Save the table as text."));
  auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("Chromatogram-Run 7.txt"));
  QTest::qWait(50);
  saveScreenshot(screen(), "restorable-table-save-sheet");

  TemporaryFolder folder;
  sheet->setDirectory(QString::fromStdString(folder.path().string()));
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("proteins"));  // the sheet adds the extension
  if (QCompleter* completer = name->completer()) completer->popup()->hide();
  QPushButton* accept = nullptr;
  for (QAbstractButton* button : sheet->findChild<QDialogButtonBox*>()->buttons())
    if (sheet->findChild<QDialogButtonBox*>()->buttonRole(button) == QDialogButtonBox::AcceptRole) accept = qobject_cast<QPushButton*>(button);
  ASSERT_NE(accept, nullptr);
  // The sheet names its button after what the name typed is (a folder opens), as its folder model
  // loads: wait until it reads the name as a file.
  ASSERT_TRUE(QTest::qWaitFor([&] { return accept->text() == QStringLiteral("Save"); }, guiWaitLimitMs));
  QTest::mouseClick(accept, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.isEmpty(); }, guiWaitLimitMs));
  EXPECT_EQ(fileContents(folder.path() / "proteins.txt"), TestTableRows::expectedText);
}

}  // namespace
}  // namespace tessivane::testing
