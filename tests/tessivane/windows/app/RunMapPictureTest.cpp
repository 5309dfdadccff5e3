// The program tessivane started on a real X server over a store holding one small run: the run
// dragged from the library window's list of runs onto the collection made at start (xdotool, as a
// user would) gets a pane, the collection shows the run's map, the map is painted, and the wheel
// over it slides the map and draws it anew once it rests. The viewer, the map as it opened, while
// the wheel slides it and after the wheel are kept as pictures (run-map-viewer.png,
// run-map-opened.png, run-map-sliding.png, run-map-after-wheel.png).
//
// Structure and probes only: the window found by its title, ion colours in the map's middle, and a
// map that changed after the wheel.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "stored/Chromatogram.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/XServerDriver.h"
#include "support/stored/SyntheticRun.h"

namespace tessivane {
namespace {
// A namespace of its own: the unity build joins this file with the other picture tests.
namespace run_map_picture {

constexpr int stepLimitMs = 120'000;  // a failure deadline for slow sanitizer runs
constexpr int commandLimitMs = 30'000;
constexpr std::string_view runName = "Plasma run 3";

std::optional<QString> xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  if (!process.waitForFinished(commandLimitMs) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The last visible window whose title matches pattern, once there is one; empty after the limit.
QString waitForWindow(const QString& pattern) {
  QStringList found;
  const bool appeared = QTest::qWaitFor(
      [&] {
        const std::optional<QString> listed = xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
        found = listed ? listed->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
        return !found.isEmpty();
      },
      stepLimitMs);
  return appeared ? found.last() : QString();
}

// The window's place and size on the screen; empty when xdotool cannot tell.
QRect geometryOf(const QString& window) {
  const std::optional<QString> shell =
      xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
  QRect frame;
  if (!shell) return frame;
  for (const QString& line : shell->split(QLatin1Char('\n'))) {
    const QString value = line.section(QLatin1Char('='), 1);
    if (line.startsWith(QLatin1String("X="))) frame.moveLeft(value.toInt());
    if (line.startsWith(QLatin1String("Y="))) frame.moveTop(value.toInt());
    if (line.startsWith(QLatin1String("WIDTH="))) frame.setWidth(value.toInt());
    if (line.startsWith(QLatin1String("HEIGHT="))) frame.setHeight(value.toInt());
  }
  return frame;
}

QImage screenPart(const QRect& frame) {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(frame).convertToFormat(QImage::Format_RGB32);
}

// The pixels of an ion's colour (blue well above red, as the map stains ions) in the middle of
// the map pane's window.
int ionPixels(const QImage& window) {
  int count = 0;
  for (int y = window.height() / 5; y < window.height() * 3 / 4; ++y)
    for (int x = window.width() / 5; x < window.width() * 4 / 5; ++x)
      count += qBlue(window.pixel(x, y)) > qRed(window.pixel(x, y)) + 60 ? 1 : 0;
  return count;
}

int differingPixels(const QImage& first, const QImage& second) {
  if (first.size() != second.size()) return first.width() * first.height();
  int count = 0;
  for (int y = first.height() / 5; y < first.height() * 3 / 4; ++y)
    for (int x = first.width() / 5; x < first.width() * 4 / 5; ++x) count += first.pixel(x, y) != second.pixel(x, y) ? 1 : 0;
  return count;
}

class RunMapPicture : public ::testing::Test {
protected:
  RunMapPicture() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  // Ions spread over the run's m/z and time, each with an isotope beside it.
  void fillStore() {
    testing::TestProcessDelegate delegate;
    delegate.openStore(tessivaneModel());
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(80, 0.0, 0.05);
    for (const auto& [mz, apex] : {std::pair{400.6, 1.0}, std::pair{401.4, 2.0}, std::pair{402.1, 3.0}}) {
      testing::SyntheticIon ion{.mz = mz, .charge = 2, .isotopeIntensities = {1.0, 0.7}, .apexTime = apex,
                                .timeSigma = 0.4, .height = 20000.0};
      spec.ions.push_back(ion);
    }
    Expected<testing::SyntheticRun> run =
        testing::buildSyntheticRun(delegate.managedObjectContext(), *delegate.dataLibrary(), spec);
    ASSERT_TRUE(run.has_value()) << run.error().description();
    run->run->setChromatogramName(std::string(runName));
    ASSERT_TRUE(delegate.managedObjectContext().save().has_value());
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A user past the introduction: these pictures are of the viewer.
    if (!std::filesystem::exists(home.path() / "defaults.json"))
      std::ofstream(home.path() / "defaults.json") << R"({"showIntroductoryWindow": false})";
    environment.insert(QStringLiteral("TESSIVANE_HOME"), QString::fromStdString(home.path().string()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.path().string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (const char* suppressions = std::getenv("TESSIVANE_LSAN_SUPPRESSIONS"))
      environment.insert(QStringLiteral("LSAN_OPTIONS"),
                         QStringLiteral("suppressions=%1").arg(QString::fromUtf8(suppressions)));
    return environment;
  }

  testing::TemporaryFolder home{"tessivane-run-map-home"};
  testing::TemporaryFolder runtime{"tessivane-run-map-run"};
};

TEST_F(RunMapPicture, ARunDroppedOntoACollectionShowsItsMapWhichTheWheelPans) {
  fillStore();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  const char* program = std::getenv("TESSIVANE_APPLICATION");
  ASSERT_NE(program, nullptr) << "TESSIVANE_APPLICATION names the program under test";
  QProcess application;
  application.setProcessEnvironment(environment());
  application.setProcessChannelMode(QProcess::ForwardedChannels);
  application.start(QString::fromUtf8(program), {});
  ASSERT_TRUE(application.waitForStarted(stepLimitMs));

  const QString viewer = waitForWindow(QStringLiteral("^Tessivane$"));
  ASSERT_FALSE(viewer.isEmpty()) << "the viewer opens";
  const QRect viewerFrame = geometryOf(viewer);
  ASSERT_FALSE(viewerFrame.isEmpty());
  // The source list's rows, 26 points high: LIBRARY, the five entries, COLLECTIONS and the
  // collection made at start. The list fills from the main queue.
  QImage listed;
  std::vector<std::pair<int, int>> rows;
  const bool filled = QTest::qWaitFor(
      [&] {
        listed = screenPart(viewerFrame);
        rows = testing::evenlySpacedBands(testing::textBands(listed, 4, 120), 8, 26);
        return rows.size() == 8u;
      },
      stepLimitMs);
  testing::saveScreenshot(listed, "run-map-viewer");
  ASSERT_TRUE(filled) << "the source list's rows; see run-map-viewer.png";
  const auto chromatograms = rows[2];
  const auto collection = rows[7];
  ASSERT_TRUE(testing::clickAt(viewerFrame.topLeft() + QPoint(60, testing::middleOf(chromatograms))));
  // The runs' list fills from the main queue: its header and the run.
  int listLeft = 140;
  std::vector<std::pair<int, int>> listRows;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QImage runs = screenPart(viewerFrame);
        listLeft = 140;
        while (listLeft < runs.width() && qGray(runs.pixel(listLeft, testing::middleOf(rows[0]))) >= 245) ++listLeft;
        listLeft += 6;
        listRows = testing::textBands(runs, listLeft, listLeft + 120, rows[0].first - 20);
        return listRows.size() >= 2u;
      },
      stepLimitMs))
      << "the header and the run";

  // The run dragged onto the collection gets a pane there, which the window shows once the
  // collection is selected.
  ASSERT_TRUE(testing::dragWithPointer(viewerFrame.topLeft() + QPoint(listLeft + 12, testing::middleOf(listRows[1])),
                                       viewerFrame.topLeft() + QPoint(40, testing::middleOf(collection))));
  QTest::qWait(500);
  ASSERT_TRUE(testing::clickAt(viewerFrame.topLeft() + QPoint(40, testing::middleOf(collection))));
  const QRect mapFrame = viewerFrame.adjusted(listLeft, rows[0].first, 0, -60);
  ASSERT_FALSE(mapFrame.isEmpty());
  QImage opened;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        opened = screenPart(mapFrame);
        return ionPixels(opened) > 1000;  // all six ion traces, not a first partial picture
      },
      stepLimitMs))
      << "the map shows the run's ions";
  testing::saveScreenshot(opened, "run-map-opened");

  const QPoint mapMiddle = mapFrame.center();
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(mapMiddle.x()), QString::number(mapMiddle.y()),
                       QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("6"),
                       QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("4")}));
  QImage panned;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        panned = screenPart(mapFrame);
        return differingPixels(opened, panned) > 50;
      },
      stepLimitMs))
      << "the wheel moves the map";
  testing::saveScreenshot(panned, "run-map-sliding");
  QTest::qWait(2000);  // the wheel rests and the map is drawn for the range it slid to
  const QImage refined = screenPart(mapFrame);
  testing::saveScreenshot(refined, "run-map-after-wheel");
  EXPECT_GT(differingPixels(opened, refined), 50) << "the map stays where the wheel moved it";
  EXPECT_GT(ionPixels(refined), 0);

  application.terminate();
  ASSERT_TRUE(application.waitForFinished(stepLimitMs));
  EXPECT_EQ(application.exitCode(), 0);
}

}  // namespace run_map_picture
}  // namespace
}  // namespace tessivane
