// Widget tests on a real X server (xvfb): a window is mapped and painted while the main queue runs
// tasks from a worker, and the screen shows it.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include "platform/ops/MainQueue.h"
#include "support/gui/GuiTestSupport.h"

namespace tessivane {
namespace {

TEST(XServer, AWindowRecolouredByAWorkerTaskShowsOnTheScreen) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QWidget window;
  window.setGeometry(40, 40, 200, 120);
  window.setAutoFillBackground(true);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testing::guiWaitLimitMs));

  std::atomic<bool> recoloured{false};
  std::thread worker([&] {
    MainQueue::shared().post([&] {
      QPalette palette = window.palette();
      palette.setColor(QPalette::Window, QColor(200, 30, 30));
      window.setPalette(palette);
      recoloured = true;
    });
  });
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recoloured.load(); }, testing::guiWaitLimitMs));

  QImage screen;
  const QPoint centre = window.geometry().center();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return screen.pixelColor(centre) == QColor(200, 30, 30);
      },
      testing::guiWaitLimitMs))
      << "the screen shows " << screen.pixelColor(centre).name().toStdString() << " at the window's centre";
  testing::saveScreenshot(screen, "xserver-window");
}

}  // namespace
}  // namespace tessivane
