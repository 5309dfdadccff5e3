// The program tessivane started on a real X server with a fresh home: in the light and in the dark
// appearance its viewer is mapped and painted; over a store of the old model "3.1" it asks its
// question first. The screen is kept as a picture in the build tree each time, and SIGTERM ends the
// program in order (exit code 0; a store written, or the old store left as it was).
//
// Only structure is tested: fonts and antialiasing differ between machines.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtTest/QTest>

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/StoreFile.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

constexpr int startLimitMs = 120'000;  // a failure deadline for slow sanitizer runs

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

std::string readBytes(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

class ApplicationStartPicture : public ::testing::Test {
protected:
  fs::path storeFile() const { return home.path() / "Tessivane Data Library" / "TessivaneStore.tessivane"; }

  void start(bool light) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const char* program = std::getenv("TESSIVANE_APPLICATION");
    ASSERT_NE(program, nullptr) << "TESSIVANE_APPLICATION names the program under test";
    std::ofstream(home.path() / "defaults.json")
        << "{\"fixDisplayMode\": true, \"showIntroductoryWindow\": false, \"fixLightMode\": " << (light ? "true" : "false") << "}";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TESSIVANE_HOME"), QString::fromStdString(home.path().string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (const char* suppressions = std::getenv("TESSIVANE_LSAN_SUPPRESSIONS")) {
      environment.insert(QStringLiteral("LSAN_OPTIONS"),
                         QStringLiteral("suppressions=%1").arg(QString::fromUtf8(suppressions)));
    }
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(QString::fromUtf8(program), {});
    ASSERT_TRUE(application.waitForStarted(startLimitMs));
  }

  // Waits until a window of at least minimumSize is painted, keeps the screen as pictureName and
  // answers the window's place on the screen.
  QRect pictureOfWindow(QSize minimumSize, const char* pictureName) {
    QImage screen;
    QRect window;
    const bool painted = QTest::qWaitFor(
        [&] {
          screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          window = paintedArea(screen);
          return window.width() >= minimumSize.width() && window.height() >= minimumSize.height() &&
                 distinctColours(screen, window) > 4;
        },
        startLimitMs);
    fs::path picture = testing::saveScreenshot(screen, pictureName);
    EXPECT_TRUE(painted) << "no window was painted; see " << picture;
    EXPECT_TRUE(screen.rect().contains(window));
    this->screen = screen;
    return painted ? window : QRect();
  }

  void terminateInOrder() {
    application.terminate();  // SIGTERM
    ASSERT_TRUE(application.waitForFinished(startLimitMs));
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);
  }

  testing::TemporaryFolder home{"tessivane-picture"};
  QProcess application;
  QImage screen;
};

TEST_F(ApplicationStartPicture, LightAppearance) {
  start(/*light=*/true);
  const QRect viewer = pictureOfWindow(QSize(200, 200), "app-start-light");
  ASSERT_FALSE(viewer.isEmpty());
  EXPECT_GE(screen.pixelColor(viewer.center()).value(), 128) << "the viewer's middle is dark";
  terminateInOrder();
  Expected<StoreMetadata> store = StoreFile::readMetadata(storeFile());
  EXPECT_TRUE(store) << store.error().description();
  EXPECT_TRUE(fs::exists(home.path() / "window-state.cbor"));
}

TEST_F(ApplicationStartPicture, DarkAppearance) {
  start(/*light=*/false);
  const QRect viewer = pictureOfWindow(QSize(200, 200), "app-start-dark");
  ASSERT_FALSE(viewer.isEmpty());
  EXPECT_LT(screen.pixelColor(viewer.center()).value(), 128) << "the viewer's middle is light";
  terminateInOrder();
  Expected<StoreMetadata> store = StoreFile::readMetadata(storeFile());
  EXPECT_TRUE(store) << store.error().description();
}

// Before any window, the question about the old data stands alone on the screen; ending the
// program then leaves the old store as it was.
TEST_F(ApplicationStartPicture, OldDataQuestion) {
  EntityDescription entity("OldEntity");
  entity.addAttribute("title", AttributeType::string);
  std::vector<EntityDescription> entities;
  entities.push_back(std::move(entity));
  Expected<std::shared_ptr<const ManagedObjectModel>> oldModel = ManagedObjectModel::create("3.1", std::move(entities));
  ASSERT_TRUE(oldModel) << oldModel.error().description();
  fs::create_directories(storeFile().parent_path());
  ASSERT_TRUE(StoreFile::createEmptyStore(*oldModel, storeFile()));
  const std::string before = readBytes(storeFile());

  start(/*light=*/true);
  const QRect question = pictureOfWindow(QSize(300, 120), "app-start-old-data-question");
  ASSERT_FALSE(question.isEmpty());
  EXPECT_LT(question.width(), 800) << "the question is no viewer";
  terminateInOrder();
  EXPECT_EQ(readBytes(storeFile()), before);
  EXPECT_FALSE(fs::exists(storeFile().parent_path() / "incompatible"));
}

}  // namespace
}  // namespace tessivane
