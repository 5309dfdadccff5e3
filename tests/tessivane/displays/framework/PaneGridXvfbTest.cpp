// The pane grid on a real X server: two panes, one active, with their control icons (one linked)
// and an open context menu; a real drag of the mover moves a pane; "z" held shows the zoom window
// and releasing it closes it. Screenshots go to the build tree for people to look at; the tests
// check structure only.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneTestWorld.h"

namespace tessivane::testing {
namespace {

class PaneGridOnScreen : public PaneTestWorld {
protected:
  void SetUp() override {
    PaneTestWorld::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    window->setGeometry(80, 80, 800, 480);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), guiWaitLimitMs));
  }

  QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
};

TEST_F(PaneGridOnScreen, TwoPanesWithTheirControlsAndAContextMenu) {
  ASSERT_TRUE(Link::make(first.get(), second.get())->registerForLink(LinkKinds::value(LinkKind::XAxis), true));
  grid->setActiveView(&paneOf(second));
  QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(200, 200), paneOf(first).mapToGlobal(QPoint(200, 200)));
  QApplication::sendEvent(&paneOf(first), &request);
  QMenu* menu = paneOf(first).findChild<QMenu*>(QStringLiteral("paneContextMenu"));
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, guiWaitLimitMs));
  EXPECT_EQ(grid->activeView(), &paneOf(first));  // the menu's pane became active
  QTest::qWait(50);  // let the menu paint once before the picture
  saveScreenshot(screen(), "pane-grid-context-menu");
  EXPECT_EQ(menu->actions().size(), 5);
  menu->close();
  EXPECT_EQ(paneOf(first).backgroundColor(), activeBackgroundColor());
}

TEST_F(PaneGridOnScreen, ARealDragOfTheMoverMovesThePane) {
  DisplayPane& moved = paneOf(first);
  const QPoint mover(moved.width() - 11, 7);  // inside the mover icon, 2 points in from the corner
  ASSERT_EQ(moved.paneControls().elementAt(mover), PaneControlDrawingSource::moverKey);
  QWidget* gridView = window->gridView();
  const QPoint target = gridView->mapToGlobal(QPoint(gridView->width() - 20, gridView->height() / 2));
  // The drag runs its own loop: the pointer moves and the button comes up from inside it.
  QTimer::singleShot(50, window.get(), [&] {
    QWidget* over = paneOf(second).window();
    for (int step = 1; step <= 4; ++step) {
      const QPoint global = moved.mapToGlobal(mover) + (target - moved.mapToGlobal(mover)) * step / 4;
      QMouseEvent move(QEvent::MouseMove, over->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(over, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, over->mapFromGlobal(target), target, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(over, &release);
  });
  QTimer::singleShot(guiWaitLimitMs, window.get(), [] {  // never stay in the drag
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::instance(), &escape);
  });
  ASSERT_TRUE(moved.paneControls().mouseClick(mover));
  EXPECT_EQ(arrangement->viewControllerLocation(first.get()), (Point{1.0, 0.0}));
  EXPECT_EQ(arrangement->viewControllerLocation(second.get()), (Point{0.0, 0.0}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return moved.geometry().x() == 400; }, guiWaitLimitMs));
  saveScreenshot(screen(), "pane-grid-after-drag");
}

TEST_F(PaneGridOnScreen, ZHeldOpensTheZoomWindowAndReleasingClosesIt) {
  DisplayPane& pane = paneOf(first);
  pane.setFocus();
  QTest::keyPress(&pane, Qt::Key_Z);
  ASSERT_TRUE(pane.paneZoomWindow().isOpen());
  QWidget* zoom = pane.paneZoomWindow().window();
  ASSERT_NE(zoom, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return zoom->windowOpacity() > 0.99 && zoom->geometry() == window->frameGeometry(); }, guiWaitLimitMs));
  EXPECT_FALSE(zoom->isActiveWindow());  // the pane keeps the keyboard for the release
  saveScreenshot(screen(), "pane-zoom-window");
  QTest::keyRelease(&pane, Qt::Key_Z);
  EXPECT_FALSE(pane.paneZoomWindow().isOpen());
  EXPECT_EQ(pane.paneZoomWindow().window(), nullptr);
}

}  // namespace
}  // namespace tessivane::testing
