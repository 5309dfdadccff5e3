// The program tessivane started on a real X server with a fresh home, in the light and in the dark
// appearance: its viewer is mapped and painted, the screen is kept as a picture in the build tree,
// and SIGTERM ends it in order (exit code 0, a store written).
//
// Only structure is tested: fonts and antialiasing differ between machines.
#include <cstdlib>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtTest/QTest>

#include "platform/store/StoreFile.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

constexpr int startLimitMs = 120'000;  // a failure deadline for slow sanitizer runs
constexpr int minimumWindowSide = 200;

// The part of the screen that is not the black root window.
QRect paintedArea(const QImage& screen) {
  QRect area;
  for (int y = 0; y < screen.height(); y += 2) {
    for (int x = 0; x < screen.width(); x += 2) {
      if ((screen.pixel(x, y) & 0xFFFFFF) != 0) area |= QRect(x, y, 2, 2);
    }
  }
  return area;
}

std::size_t distinctColours(const QImage& screen, const QRect& area) {
  std::set<QRgb> colours;
  for (int y = area.top(); y <= area.bottom(); y += 3) {
    for (int x = area.left(); x <= area.right(); x += 3) colours.insert(screen.pixel(x, y));
  }
  return colours.size();
}

void startAndPicture(bool light, const char* pictureName) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  const char* program = std::getenv("TESSIVANE_APPLICATION");
  ASSERT_NE(program, nullptr) << "TESSIVANE_APPLICATION names the program under test";
  testing::TemporaryFolder home("tessivane-picture");
  std::ofstream(home.path() / "defaults.json")
      << "{\"fixDisplayMode\": true, \"fixLightMode\": " << (light ? "true" : "false") << "}";

  QProcess application;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TESSIVANE_HOME"), QString::fromStdString(home.path().string()));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  if (const char* suppressions = std::getenv("TESSIVANE_LSAN_SUPPRESSIONS")) {
    environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=%1").arg(QString::fromUtf8(suppressions)));
  }
  application.setProcessEnvironment(environment);
  application.setProcessChannelMode(QProcess::ForwardedChannels);
  application.start(QString::fromUtf8(program), {});
  ASSERT_TRUE(application.waitForStarted(startLimitMs));

  QImage screen;
  QRect window;
  const bool mapped = QTest::qWaitFor(
      [&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        window = paintedArea(screen);
        return window.width() >= minimumWindowSide && window.height() >= minimumWindowSide &&
               distinctColours(screen, window) > 4;
      },
      startLimitMs);
  fs::path picture = testing::saveScreenshot(screen, pictureName);
  ASSERT_TRUE(mapped) << "no window was painted; see " << picture;
  EXPECT_TRUE(screen.rect().contains(window));
  const QColor middle = screen.pixelColor(window.center());
  EXPECT_EQ(middle.value() < 128, !light) << "the viewer's middle is " << middle.name().toStdString();

  application.terminate();  // SIGTERM
  ASSERT_TRUE(application.waitForFinished(startLimitMs));
  EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(application.exitCode(), 0);
  Expected<StoreMetadata> store = StoreFile::readMetadata(home.path() / "Tessivane Data Library" / "TessivaneStore.tessivane");
  EXPECT_TRUE(store) << store.error().description();
  EXPECT_TRUE(fs::exists(home.path() / "window-state.cbor"));
}

TEST(ApplicationStartPicture, LightAppearance) { startAndPicture(true, "app-start-light"); }

TEST(ApplicationStartPicture, DarkAppearance) { startAndPicture(false, "app-start-dark"); }

}  // namespace
}  // namespace tessivane
