// The program tessivane started on a real X server with a fresh home: the introductory window shows
// at start; closed, the viewer's File menu opens the preferences window, whose tabs are kept as
// pictures in the light and (at a second start) the dark appearance; a value typed into the
// Miscellaneous tab is in defaults.json after the program has ended.
//
// Only structure is tested: fonts and antialiasing differ between machines.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

#include "platform/core/ValueCodec.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/XServerDriver.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// The window colour: the value of the most frequent pixel of the window's picture.
int windowColourValue(const QImage& picture) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < picture.height(); y += 3)
    for (int x = 0; x < picture.width(); x += 3) ++counts[picture.pixel(x, y)];
  QRgb most = 0;
  int mostCount = -1;
  for (const auto& [colour, count] : counts)
    if (count > mostCount) std::tie(most, mostCount) = std::tie(colour, count);
  return QColor(most).value();
}

class PreferencesPicture : public ::testing::Test {
protected:
  void start(bool light) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const char* program = std::getenv("TESSIVANE_APPLICATION");
    ASSERT_NE(program, nullptr) << "TESSIVANE_APPLICATION names the program under test";
    std::ofstream(home.path() / "defaults.json")
        << "{\"fixDisplayMode\": true, \"fixLightMode\": " << (light ? "true" : "false") << "}";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TESSIVANE_HOME"), QString::fromStdString(home.path().string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (const char* suppressions = std::getenv("TESSIVANE_LSAN_SUPPRESSIONS"))
      environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=%1").arg(QString::fromUtf8(suppressions)));
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(QString::fromUtf8(program), {});
    ASSERT_TRUE(application.waitForStarted(testing::xServerStepLimitMs));
  }

  // Keys typed into window, which takes the keyboard first.
  static void type(const QString& window, const QStringList& keys) {
    ASSERT_TRUE(testing::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}).has_value());
    for (const QString& key : keys) {
      ASSERT_TRUE(testing::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key}).has_value()) << key.toStdString();
      QTest::qWait(150);  // the program's turn to handle the key
    }
  }

  // The picture of window once it is painted, kept as name.
  QImage pictureOf(const QString& window, const char* name) {
    QImage picture;
    const bool painted = QTest::qWaitFor(
        [&] {
          picture = testing::screenPart(testing::geometryOf(window));
          // Painted: several colours, and hardly any of the black root window showing through.
          std::set<QRgb> colours;
          int black = 0;
          int probes = 0;
          for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4, ++probes) {
              colours.insert(picture.pixel(x, y));
              if ((picture.pixel(x, y) & 0xFFFFFF) == 0) ++black;
            }
          return colours.size() > 4 && black * 20 < probes;
        },
        testing::xServerStepLimitMs);
    const fs::path file = testing::saveScreenshot(picture, name);
    EXPECT_TRUE(painted) << "not painted; see " << file;
    return picture;
  }

  // The introduction at start, closed with its button; then the preferences from the File menu.
  QString openPreferences(const char* introPicture) {
    const QString viewer = testing::waitForWindow(QStringLiteral("^Tessivane$"));
    EXPECT_FALSE(viewer.isEmpty());
    const QString intro = testing::waitForWindow(QStringLiteral("^Welcome to Tessivane$"));
    EXPECT_FALSE(intro.isEmpty()) << "the introductory window shows at start, over the viewer";
    if (intro.isEmpty()) return {};
    const QRect introFrame = testing::geometryOf(intro);
    EXPECT_EQ(introFrame.size(), QSize(572, 470));
    if (introPicture != nullptr) pictureOf(intro, introPicture);
    // Its Close button stands at the lower right, in the margin below the picture.
    EXPECT_TRUE(testing::xdotool({QStringLiteral("windowraise"), intro}).has_value());
    EXPECT_TRUE(testing::clickAt(introFrame.topLeft() + QPoint(500, 439)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          const std::optional<QString> listed = testing::xdotool(
              {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Welcome to Tessivane$")});
          return !listed || listed->trimmed().isEmpty();
        },
        testing::xServerStepLimitMs))
        << "closed by its button";

    type(viewer, {QStringLiteral("alt+f"), QStringLiteral("p")});
    return testing::waitForWindow(QStringLiteral("^Preferences$"));
  }

  void terminateInOrder() {
    application.terminate();  // SIGTERM
    ASSERT_TRUE(application.waitForFinished(testing::xServerStepLimitMs));
    EXPECT_EQ(application.exitCode(), 0);
  }

  testing::TemporaryFolder home{"tessivane-preferences"};
  QProcess application;
};

TEST_F(PreferencesPicture, TheIntroductionAtStartThenEachTabLightAndDark) {
  start(/*light=*/true);
  const QString preferences = openPreferences("intro-window");
  ASSERT_FALSE(preferences.isEmpty()) << "File > Preferences... opens the window";
  const QImage light = pictureOf(preferences, "preferences-spectrum-light");
  EXPECT_GE(windowColourValue(light), 128);
  type(preferences, {QStringLiteral("ctrl+Tab")});
  pictureOf(preferences, "preferences-quantification");
  type(preferences, {QStringLiteral("ctrl+Tab")});
  pictureOf(preferences, "preferences-normalisation");
  type(preferences, {QStringLiteral("ctrl+Tab")});
  // The time range of chromatograms, the tab's first field: 15, committed as the focus moves on.
  type(preferences, {QStringLiteral("Tab"), QStringLiteral("ctrl+a"), QStringLiteral("1"), QStringLiteral("5"),
                     QStringLiteral("Tab")});
  pictureOf(preferences, "preferences-miscellaneous");
  terminateInOrder();

  std::ifstream file(home.path() / "defaults.json");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Expected<Value> saved = decodeJsonText(text);
  ASSERT_TRUE(saved.has_value()) << text;
  const Value* width = saved->find("widthOfChromatogram");
  ASSERT_NE(width, nullptr) << text;
  EXPECT_EQ(width->doubleValue(), 15.0) << text;

  start(/*light=*/false);
  const QString dark = openPreferences(nullptr);
  ASSERT_FALSE(dark.isEmpty());
  EXPECT_LT(windowColourValue(pictureOf(dark, "preferences-spectrum-dark")), 128) << "the dark window colour";
  terminateInOrder();
}

}  // namespace
}  // namespace tessivane
