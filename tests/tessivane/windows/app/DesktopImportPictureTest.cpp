// The program tessivane as a new user meets it on a desktop: under a window manager (openbox) on a
// real X server, driven by keys and clicks from outside (xdotool), it imports a centroided run
// through the real MS data import service. The alert that asks for a spectrum description file
// leads to the ones that come with the program; the import then succeeds; the viewer's close
// button ends the program in order and keeps its frame. A second copy on the same store quits
// after its alert. The import window, the alerts and the viewer are kept as pictures in the build
// tree.
//
// Only structure is tested: windows found by their titles, the exit code and the window state.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "foundations/ApplicationDataContainer.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/XServerDriver.h"
#include "tessivane/ui/WindowStateStore.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

constexpr int stepLimitMs = 120'000;  // a failure deadline for slow sanitizer runs
constexpr int commandLimitMs = 30'000;

// Runs xdotool; its output, or none when it failed.
std::optional<QString> xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  if (!process.waitForFinished(commandLimitMs) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The visible windows whose title matches pattern (a regular expression).
QStringList windowsNamed(const QString& pattern) {
  std::optional<QString> found =
      xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
  return found ? found->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

// Waits until a window titled pattern is visible; the last one found.
QString waitForWindow(const QString& pattern) {
  QStringList found;
  (void)QTest::qWaitFor([&] { return !(found = windowsNamed(pattern)).isEmpty(); }, stepLimitMs);
  return found.isEmpty() ? QString() : found.last();
}

// Waits for a visible window titled pattern other than known (an alert bears the name of the
// viewer); that window.
QString waitForAnotherWindow(const QString& pattern, const QString& known) {
  QString other;
  (void)QTest::qWaitFor(
      [&] {
        for (const QString& window : windowsNamed(pattern)) {
          if (window != known) other = window;
        }
        return !other.isEmpty();
      },
      stepLimitMs);
  return other;
}

bool waitUntilGone(const QString& pattern, qsizetype fewerThan = 1) {
  return QTest::qWaitFor([&] { return windowsNamed(pattern).size() < fewerThan; }, stepLimitMs);
}

QSize windowSize(const QString& window) {
  std::optional<QString> geometry = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
  QSize size;
  if (!geometry) return size;
  for (const QString& line : geometry->split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("WIDTH="))) size.setWidth(line.mid(6).toInt());
    if (line.startsWith(QLatin1String("HEIGHT="))) size.setHeight(line.mid(7).toInt());
  }
  return size;
}

bool activate(const QString& window) {
  return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}).has_value();
}

// Activates a visible window titled pattern other than known, once one holds still: a window of
// that title that closes meanwhile (the progress window bears the application's name as alerts do)
// is passed over. The window activated, or nothing.
QString activateAnotherWindow(const QString& pattern, const QString& known) {
  QString activated;
  (void)QTest::qWaitFor(
      [&] {
        for (const QString& window : windowsNamed(pattern)) {
          if (window != known && activate(window)) activated = window;
        }
        return !activated.isEmpty();
      },
      stepLimitMs);
  return activated;
}

bool keys(const QStringList& names) {
  return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} + names)
      .has_value();
}

bool typeText(const QString& text) {
  return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}).has_value();
}

// A click at (x, y) of window's own area.
bool clickAt(const QString& window, QPoint at) {
  return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                  QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")})
      .has_value();
}

// Whether parent has a child process named name (its command as /proc tells it).
bool hasChildNamed(qint64 parent, const std::string& name) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string process = entry.path().filename().string();
    if (process.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string text;
    try {
      std::ifstream stat(entry.path() / "stat");
      text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
      continue;  // the process ended while it was read
    }
    const std::size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= text.size()) continue;
    if (text.substr(open + 1, close - open - 1) != name) continue;
    // After the command: the state, then the parent's id.
    if (std::stoll(text.substr(close + 4)) == parent) return true;
  }
  return false;
}

void keepDesktopPicture(const char* name) {
  QTest::qWait(500);  // let the window manager map and paint what was just shown
  testing::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), name);
}

class DesktopImportPicture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const char* tool : {"openbox", "xdotool", "xprop"}) {
      ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
          << tool << " is missing: scripts/setup.sh installs it";
    }
    ASSERT_TRUE(testing::startWindowManager(windowManager)) << "openbox manages the screen";
  }

  void TearDown() override {
    if (application.state() != QProcess::NotRunning) {
      application.kill();
      application.waitForFinished(commandLimitMs);
    }
    windowManager.terminate();
    windowManager.waitForFinished(commandLimitMs);
  }

  // Starts the program; its diagnostics are kept in log when one is given.
  void startApplication(QProcess& application, QByteArray* log = nullptr) {
    const char* program = std::getenv("TESSIVANE_APPLICATION");
    ASSERT_NE(program, nullptr) << "TESSIVANE_APPLICATION names the program under test";
    std::ofstream(home.path() / "defaults.json") << R"({"fixDisplayMode": true, "fixLightMode": true, "showIntroductoryWindow": false})";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TESSIVANE_HOME"), QString::fromStdString(home.path().string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (const char* suppressions = std::getenv("TESSIVANE_LSAN_SUPPRESSIONS")) {
      environment.insert(QStringLiteral("LSAN_OPTIONS"),
                         QStringLiteral("suppressions=%1").arg(QString::fromUtf8(suppressions)));
    }
    application.setProcessEnvironment(environment);
    if (log != nullptr) {
      application.setProcessChannelMode(QProcess::ForwardedOutputChannel);
      QObject::connect(&application, &QProcess::readyReadStandardError, &application,
                       [&application, log] { log->append(application.readAllStandardError()); });
    } else {
      application.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    application.start(QString::fromUtf8(program), {});
    ASSERT_TRUE(application.waitForStarted(stepLimitMs));
  }

  testing::TemporaryFolder home{"tessivane-desktop"};
  QProcess windowManager;
  QByteArray applicationLog;  // declared before the program, so that it outlives its signals
  QProcess application;
};

TEST_F(DesktopImportPicture, ACentroidedRunIsImportedWithTheProposedShippedDescriptionFile) {
  startApplication(application);
  ASSERT_FALSE(HasFatalFailure());
  const QString viewer = waitForWindow(QStringLiteral("^Tessivane$"));
  ASSERT_FALSE(viewer.isEmpty()) << "no viewer";
  QTest::qWait(1000);  // the viewer's first paint and its menu bar

  // File > Import Data Files... by keys, and the fixture chosen in the open panel by its path.
  ASSERT_TRUE(activate(viewer));
  ASSERT_TRUE(keys({QStringLiteral("alt+f"), QStringLiteral("Return")}));
  const QString openPanel = waitForWindow(QStringLiteral("^Select ASCII files for import\\.$"));
  ASSERT_FALSE(openPanel.isEmpty()) << "no open panel";
  keepDesktopPicture("desktop-open-panel");
  ASSERT_TRUE(activate(openPanel));
  ASSERT_TRUE(typeText(QString::fromStdString(testing::testDataPath("massdata/generated-12min.mzML").string())));
  ASSERT_TRUE(keys({QStringLiteral("Return")}));

  const QString importWindow = waitForWindow(QStringLiteral("^Import$"));
  ASSERT_FALSE(importWindow.isEmpty()) << "no import window";
  QTest::qWait(1000);  // the analysing sheet ends, the preview fills
  keepDesktopPicture("desktop-import-window");

  // The window proposes the shipped centroided description for the run's centroided fragment
  // spectra: Import, bottom right, runs the import through rawforge, which ends with its alert once
  // the service is done and gone (its progress window bears the application's name too).
  const QSize importSize = windowSize(importWindow);
  ASSERT_FALSE(importSize.isEmpty());
  // The window lies wholly on the screen, its title bar too, not where the window manager found room.
  const QRect importFrame = testing::geometryOf(importWindow);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(importFrame.adjusted(0, -20, 0, 0)))
      << importFrame.x() << ", " << importFrame.y() << " " << importFrame.width() << " x " << importFrame.height()
      << "; see desktop-import-window.png";
  const QPoint importButton(importSize.width() - 50, importSize.height() - 22);
  ASSERT_TRUE(clickAt(importWindow, importButton));
  ASSERT_TRUE(waitUntilGone(QStringLiteral("^Import$"))) << "the import window stayed";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hasChildNamed(application.processId(), "rawforge"); }, stepLimitMs));
  ASSERT_FALSE(waitForAnotherWindow(QStringLiteral("^Tessivane$"), viewer).isEmpty()) << "no alert after the import";
  QTest::qWait(1000);
  ASSERT_FALSE(activateAnotherWindow(QStringLiteral("^Tessivane$"), viewer).isEmpty()) << "no alert after the import";
  keepDesktopPicture("desktop-import-result-alert");
  ASSERT_TRUE(keys({QStringLiteral("Return")}));
  ASSERT_TRUE(waitUntilGone(QStringLiteral("^Tessivane$"), 2));
  QTest::qWait(1000);
  keepDesktopPicture("desktop-viewer-after-import");

  // The viewer's close button (alt+F4 in openbox) ends the program in order and keeps its frame.
  ASSERT_TRUE(activate(viewer));
  ASSERT_TRUE(keys({QStringLiteral("alt+F4")}));
  ASSERT_TRUE(application.waitForFinished(stepLimitMs));
  EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(application.exitCode(), 0);
  std::vector<RestorableWindow> saved = WindowStateStore(home.path() / "window-state.cbor").read();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].identifier, "Viewer");
  EXPECT_FALSE(saved[0].frame.isEmpty());
}

// SIGTERM while a run is imported through the MS data import service: the program says that tasks
// are still active, waits for the import, and ends with 0 and the run stored, starting the deletion
// program on its way out.
TEST_F(DesktopImportPicture, TerminatedDuringAnImportItWaitsSavesAndStartsTheDeletionProgram) {
  QByteArray& log = applicationLog;
  startApplication(application, &log);
  ASSERT_FALSE(HasFatalFailure());
  const QString viewer = waitForWindow(QStringLiteral("^Tessivane$"));
  ASSERT_FALSE(viewer.isEmpty()) << "no viewer";
  QTest::qWait(1000);
  ASSERT_TRUE(activate(viewer));
  ASSERT_TRUE(keys({QStringLiteral("alt+f"), QStringLiteral("Return")}));
  const QString openPanel = waitForWindow(QStringLiteral("^Select ASCII files for import\\.$"));
  ASSERT_FALSE(openPanel.isEmpty()) << "no open panel";
  ASSERT_TRUE(activate(openPanel));
  ASSERT_TRUE(typeText(QString::fromStdString(testing::testDataPath("massdata/generated-12min.mzML").string())));
  ASSERT_TRUE(keys({QStringLiteral("Return")}));
  const QString importWindow = waitForWindow(QStringLiteral("^Import$"));
  ASSERT_FALSE(importWindow.isEmpty()) << "no import window";
  QTest::qWait(1000);
  const QSize importSize = windowSize(importWindow);
  const QPoint importButton(importSize.width() - 50, importSize.height() - 22);
  ASSERT_TRUE(clickAt(importWindow, importButton));
  application.terminate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("Main Queue operations: "); }, stepLimitMs))
      << "the end did not wait for the import";
  keepDesktopPicture("desktop-terminated-during-import");

  // The alerts (tasks still active, the import's result) are answered as they come, until the end.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (application.state() == QProcess::NotRunning) return true;
        for (const QString& window : windowsNamed(QStringLiteral("^Tessivane$"))) {
          if (window != viewer && activate(window)) (void)keys({QStringLiteral("Return")});
        }
        return application.waitForFinished(500);
      },
      stepLimitMs));
  EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(application.exitCode(), 0);
  log.append(application.readAllStandardError());
  EXPECT_GT(log.lastIndexOf("Launched the deletion program"), log.indexOf("Main Queue operations: "))
      << "started on the way out";

  // The imported run is in the store the program left.
  PersistentContainer store("Tessivane", tessivaneModel());
  store.setPersistentStoreDescription({.url = home.path() / ApplicationDataContainer::libraryFolderName /
                                              ApplicationDataContainer::storeFileName,
                                       .readOnly = true});
  ASSERT_TRUE(store.loadPersistentStores());
  Expected<std::size_t> runs = store.viewContext().countForFetchRequest(FetchRequest{.entityName = "Chromatogram"});
  ASSERT_TRUE(runs) << runs.error().description();
  EXPECT_EQ(*runs, 1u);
}

// A second copy started on the same store says which process has it and quits when told; the first
// goes on.
TEST_F(DesktopImportPicture, ASecondCopyOnTheSameStoreQuits) {
  startApplication(application);
  ASSERT_FALSE(HasFatalFailure());
  const QString viewer = waitForWindow(QStringLiteral("^Tessivane$"));
  ASSERT_FALSE(viewer.isEmpty()) << "no viewer";
  QProcess secondCopy;
  startApplication(secondCopy);
  ASSERT_FALSE(HasFatalFailure());
  const QString alert = waitForAnotherWindow(QStringLiteral("^Tessivane$"), viewer);
  ASSERT_FALSE(alert.isEmpty()) << "the second copy said nothing";
  keepDesktopPicture("desktop-second-copy-alert");
  ASSERT_TRUE(activate(alert));
  ASSERT_TRUE(keys({QStringLiteral("Return")}));
  ASSERT_TRUE(secondCopy.waitForFinished(stepLimitMs));
  EXPECT_EQ(secondCopy.exitCode(), 1);
  EXPECT_EQ(application.state(), QProcess::Running);
  application.terminate();
  ASSERT_TRUE(application.waitForFinished(stepLimitMs));
  EXPECT_EQ(application.exitCode(), 0);
}

}  // namespace
}  // namespace tessivane
