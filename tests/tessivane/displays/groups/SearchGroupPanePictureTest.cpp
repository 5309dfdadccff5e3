// Pictures of the group panes taking what the user brings: a search result pane dragged by its
// linking icon onto a search group pane joins the group and adds a row to the search table
// (search-group-drop.png), and three lines pasted into a protein group's peptide pane become three
// peptides (protein-group-paste.png). Probes on the new rows' cells compare their text pixels
// before and after. And the search group pane's items in the pane group of the touch strip, in
// order, each title drawn in full and the remove button's icon inked (search-group-strip.png).
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>

#include "platform/ops/MainQueue.h"
#include "stored/pasteboard/StoredObjectPayloads.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/TouchStripProbes.h"
#include "tessivane/displays/groups/DatabaseSearchJoin_Display.h"
#include "tessivane/displays/groups/DatabaseSearchJoin_DisplayManager.h"
#include "tessivane/displays/groups/GroupPaneWorld.h"
#include "tessivane/displays/search/SearchPaneKinds.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/TouchStripIcons.h"

namespace tessivane::testing {
namespace {

class SearchGroupPanePicture : public GroupPaneWorld {
protected:
  void SetUp() override {
    GroupPaneWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  void TearDown() override {
    for (int guard = 0; guard < 10 && SheetQueue::forWindow(window.get()).currentSheet() != nullptr; ++guard)
      SheetQueue::forWindow(window.get()).currentSheet()->done(Alert::firstButtonReturn);
    GroupPaneWorld::TearDown();
  }
  QImage picture() const {
    window->repaint();
    QApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The dark (text) pixels of a table's cell, in the window's picture.
  int inkOfCell(const QImage& image, const RestorableTableView& table, int row, int column) const {
    const QRect inViewport = table.visualRect(table.model()->index(row, column));
    const QRect cell(table.viewport()->mapTo(window.get(), inViewport.topLeft()), inViewport.size());
    int ink = 0;
    const QRect inside = cell.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x)
        if (qGray(image.pixel(x, y)) < 110) ++ink;
    return ink;
  }
  static void send(QWidget& widget, QEvent::Type type, QPoint global) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, widget.mapFromGlobal(global), global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
  }
  void drainMainQueue() {
    bool idle = false;
    MainQueue::shared().postWhenIdle([&idle] { idle = true; });
    EXPECT_TRUE(MainQueue::shared().runUntil([&idle] { return idle; }, std::chrono::seconds(10)));
    QApplication::processEvents();
  }
};

TEST_F(SearchGroupPanePicture, ASearchResultPaneDraggedOntoTheSearchGroupPaneAddsASearchRow) {
  registerSearchPaneKinds(PaneKindRegistry::shared());
  auto* second = insert<DatabaseSearchResult>("DatabaseSearchResult");
  second->setDatabaseSearchResultName("Semi-tryptic search");
  second->setRawFileName(std::string("run2.raw"));
  ASSERT_TRUE(context().save().has_value());
  auto groupManager = show<DatabaseSearchJoin_DisplayManager>(join, "");
  ASSERT_NE(groupManager, nullptr);
  auto resultManager = arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = second}, {});
  ASSERT_NE(resultManager, nullptr);
  DatabaseSearchJoin_Display* pane = groupManager->joinDisplay();
  DisplayPane* resultPane = resultManager->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  RestorableTableView* searches = pane->databaseSearchTable();
  const int nameColumn = 0;
  ASSERT_EQ(searches->model()->rowCount(), 1);
  const int before = inkOfCell(picture(), *searches, 1, nameColumn);

  // The drag runs its own loop: the pointer moves over the search group pane and the button comes
  // up there from inside it.
  const QPoint from = resultPane->mapToGlobal(QPoint(10, 10));
  const QPoint to = pane->mapToGlobal(pane->rect().center());
  QTimer::singleShot(50, window.get(), [&] {
    for (int step = 1; step <= 4; ++step) send(*window, QEvent::MouseMove, from + (to - from) * step / 4);
    send(*window, QEvent::MouseButtonRelease, to);
  });
  QTimer::singleShot(guiWaitLimitMs, window.get(), [] {  // never stay in the drag
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::instance(), &escape);
  });
  resultPane->paneControls().actionMouseDownInLinkAliasRegion(QPointF(10, 10));
  drainMainQueue();
  ASSERT_TRUE(QTest::qWaitFor([&] { return join->databaseSearchResults().size() == 2u; }, 10'000));
  ASSERT_EQ(searches->model()->rowCount(), 2);
  // The completion alert is told on the window; the picture shows the table under it.
  const QImage after = picture();
  saveScreenshot(after, "search-group-drop");
  EXPECT_EQ(before, 0) << "no second row before";
  EXPECT_GT(inkOfCell(after, *searches, 1, nameColumn), 0) << "the new row's name";
}

TEST_F(SearchGroupPanePicture, ThePaneGroupOnTheStripHoldsTheSharedItemsThenPeptidesAndRemove) {
  auto groupManager = show<DatabaseSearchJoin_DisplayManager>(join, "");
  ASSERT_NE(groupManager, nullptr);
  DatabaseSearchJoin_Display* pane = groupManager->joinDisplay();
  auto* strip = new TouchStrip(UserDefaults::standard());
  window->setBottomBar(strip);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->activateWindow();
  pane->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  strip->rebuild();

  QWidget* group = openPaneGroup(*strip);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(buttonsLeftToRight(*group), (std::vector<std::string>{"hideView", "focusView", "unfocusView", "zoomIn", "zoomOut",
                                                                   "peptideView", "removeIons"}));
  QApplication::processEvents();
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(screen, "search-group-strip");
  namespace ids = TouchBarIdentifiers;
  const std::pair<std::string_view, const char*> titled[] = {{ids::hideView, "Hide"},       {ids::focusView, "Focus"},
                                                             {ids::unfocusView, "Unfocus"}, {ids::zoomIn, "Zoom In"},
                                                             {ids::zoomOut, "Zoom Out"},    {ids::peptideView, "Peptides"}};
  for (const auto& [identifier, title] : titled) {
    auto* button = qobject_cast<QToolButton*>(strip->itemWidget(identifier));
    ASSERT_NE(button, nullptr) << identifier;
    EXPECT_EQ(button->text(), QString::fromLatin1(title));
    expectTitleDrawn(screen, *button);
  }
  // The remove button shows its icon alone: ink no wider than the icon.
  auto* remove = qobject_cast<QToolButton*>(strip->itemWidget(ids::removeIons));
  ASSERT_NE(remove, nullptr);
  EXPECT_TRUE(remove->text().isEmpty() || remove->toolButtonStyle() == Qt::ToolButtonIconOnly);
  const QRect ink = inkBoxOfButton(screen, *remove);
  EXPECT_FALSE(ink.isEmpty());
  EXPECT_LE(ink.width(), TouchStripIcons::side);
  group->close();
}

TEST_F(SearchGroupPanePicture, ThreePastedLinesBecomeThreePeptides) {
  auto manager = showKinases();
  ASSERT_NE(manager, nullptr);
  ProteinGroupPeptide_Display* pane = manager->peptideDisplay();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  RestorableTableView* table = pane->peptideTable();
  const int sequence = pane->tableModel()->columnIndex("sequence");
  ASSERT_EQ(table->model()->rowCount(), 3);
  const QImage before = picture();
  for (int row = 3; row < 6; ++row) EXPECT_EQ(inkOfCell(before, *table, row, sequence), 0) << "row " << row;

  auto* text = new QMimeData();
  text->setData(pasteboardType(StoredObjectPayloads::plainTextType),
                QByteArray("GGGGGGGGK\t2\t20.5\t0\rWWWWK\t2\t21.5\t0\rYYYYYYR\t3\t22.5\t0"));
  QGuiApplication::clipboard()->setMimeData(text);
  pane->performAction(ProteinGroupPeptide_Display::pasteSelector, nullptr);
  ASSERT_EQ(table->model()->rowCount(), 6);
  // Sorted by mass, the new rows fall among the others: each is looked up.
  const QImage after = picture();
  saveScreenshot(after, "protein-group-paste");
  for (const char* pasted : {"GGGGGGGGK", "WWWWK", "YYYYYYR"}) {
    int row = -1;
    for (std::size_t index = 0; index < manager->numberOfRowsInTableView(); ++index)
      if (manager->peptideAtRow(index)->sequence() == std::optional<std::string>(pasted)) row = static_cast<int>(index);
    ASSERT_GE(row, 0) << pasted;
    EXPECT_GT(inkOfCell(after, *table, row, sequence), 0) << pasted;
  }
}

}  // namespace
}  // namespace tessivane::testing
