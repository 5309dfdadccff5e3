// A new user's first session with the program tessivane, on a real X server under a window manager
// (openbox), driven from outside (xdotool) through menus and drops only: a run and the Mascot XML
// search of its fragment spectra are imported through the File menu and the import services; the
// run dropped onto the collection opens its map, whose menu opens a spectrum and an extracted ion
// chromatogram; the search dropped onto the collection gets its pane, whose linker dropped onto
// the map links the search to the run; a peptide's menu opens its fragment spectrum; the protein
// table then holds quantities, which the export of a protein row's menu saves and which are above
// zero. Each step waits until the screen holds still and is kept as a picture (first-session-*.png).
//
// Structure and probes only: windows by their titles, panes by their pixels, files by their text.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/XServerDriver.h"

namespace tessivane {
namespace {
namespace first_session_picture {

namespace fs = std::filesystem;
using testing::xdotool;

QStringList windowsNamed(const QString& pattern) {
  const std::optional<QString> found =
      xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
  return found ? found->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

// A visible window titled pattern other than known, once there is one; empty after the limit.
QString waitForAnotherWindow(const QString& pattern, const QString& known) {
  QString other;
  (void)QTest::qWaitFor(
      [&] {
        for (const QString& window : windowsNamed(pattern))
          if (window != known) other = window;
        return !other.isEmpty();
      },
      testing::xServerStepLimitMs);
  return other;
}

// Activates a visible window titled pattern other than known, once one holds still: one that closes
// meanwhile (progress windows bear the application's name, as alerts do) is passed over.
QString activateAnotherWindow(const QString& pattern, const QString& known) {
  QString activated;
  (void)QTest::qWaitFor(
      [&] {
        for (const QString& window : windowsNamed(pattern))
          if (window != known && xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}))
            activated = window;
        return !activated.isEmpty();
      },
      testing::xServerStepLimitMs);
  return activated;
}

bool waitUntilFewer(const QString& pattern, qsizetype fewerThan) {
  return QTest::qWaitFor([&] { return windowsNamed(pattern).size() < fewerThan; }, testing::xServerStepLimitMs);
}

bool activate(const QString& window) {
  return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}).has_value();
}

bool keys(const QStringList& names) {
  return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120")} + names).has_value();
}

// A click at a point of window's own area.
bool clickIn(const QString& window, QPoint at) {
  return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                  QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")})
      .has_value();
}

bool typeText(const QString& text) {
  return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text}).has_value();
}

bool rightClickAt(const QPoint& at) {
  return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                  QStringLiteral("3")})
      .has_value();
}

QImage screen() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether two pictures of the screen differ by more than a text cursor's blink.
bool differ(const QImage& one, const QImage& other) {
  if (one.size() != other.size() || one.format() != other.format()) return true;
  constexpr int blink = 64;  // pixels
  int differing = 0;
  for (int y = 0; y < one.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(one.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(other.constScanLine(y));
    for (int x = 0; x < one.width(); ++x)
      if (a[x] != b[x] && ++differing > blink) return true;
  }
  return false;
}

// Once the screen differs from before (unless there is no before) and has held still for half a
// second: what was just asked for is shown and painted.
bool settledFrom(const std::optional<QImage>& before) {
  QImage last = screen();
  bool changed = !before || differ(last, *before);
  int still = 0;
  return QTest::qWaitFor(
      [&] {
        QTest::qWait(250);
        QImage now = screen();
        changed = changed || differ(now, *before);
        still = differ(now, last) ? 0 : still + 1;
        last = std::move(now);
        return changed && still >= 2;
      },
      testing::xServerStepLimitMs);
}

bool still() { return settledFrom(std::nullopt); }

// Does step, then waits until what it showed is painted.
template <typename Step>
bool shown(Step step) {
  const QImage before = screen();
  return step() && settledFrom(before);
}

void keepPicture(const char* name) { testing::saveScreenshot(screen(), name); }

class FirstSessionPicture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const char* tool : {"openbox", "xdotool"})
      ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) << tool << " is missing";
    ASSERT_TRUE(testing::startWindowManager(windowManager)) << "openbox manages the screen";
    const char* program = std::getenv("TESSIVANE_APPLICATION");
    ASSERT_NE(program, nullptr) << "TESSIVANE_APPLICATION names the program under test";
    std::ofstream(home.path() / "defaults.json")
        << R"({"fixDisplayMode": true, "fixLightMode": true, "showIntroductoryWindow": false})";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TESSIVANE_HOME"), QString::fromStdString(home.path().string()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.path().string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (const char* suppressions = std::getenv("TESSIVANE_LSAN_SUPPRESSIONS"))
      environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=%1").arg(QString::fromUtf8(suppressions)));
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(QString::fromUtf8(program), {});
    ASSERT_TRUE(application.waitForStarted(testing::xServerStepLimitMs));
  }

  void TearDown() override {
    if (application.state() != QProcess::NotRunning) {
      application.kill();
      application.waitForFinished(testing::xServerStepLimitMs);
    }
    windowManager.terminate();
    windowManager.waitForFinished(testing::xServerStepLimitMs);
  }

  // Chooses file in the File menu's item at index (from the top) and its open panel, titled
  // panelTitle; answers the import window, titled windowTitle, which is moved to the screen's
  // corner to be seen whole. Answers that window.
  QString openImportWindow(int index, const QString& panelTitle, const fs::path& file, const QString& windowTitle) {
    QStringList menu{QStringLiteral("alt+f")};
    for (int step = 0; step < index; ++step) menu << QStringLiteral("Down");
    menu << QStringLiteral("Return");
    // The menu's keys may reach the viewer before its menu bar listens: tried again then.
    QString panel;
    for (int attempt = 0; attempt < 3 && panel.isEmpty(); ++attempt) {
      if (!activate(viewer) || !keys(menu)) return {};
      (void)QTest::qWaitFor([&] { return !(panel = windowsNamed(panelTitle).value(0)).isEmpty(); }, 15'000);
      if (panel.isEmpty()) (void)keys({QStringLiteral("Escape")});
    }
    if (panel.isEmpty() || !activate(panel) || !typeText(QString::fromStdString(file.string())) ||
        !keys({QStringLiteral("Return")}))
      return {};
    const QString importWindow = testing::waitForWindow(windowTitle);
    if (importWindow.isEmpty()) return {};
    // Moved and sized, then left until its analysing sheet has ended and its preview is filled.
    const bool placed = shown([&] {
      return xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), importWindow, QStringLiteral("1000"),
                      QStringLiteral("560")}) &&
             xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), importWindow, QStringLiteral("20"),
                      QStringLiteral("20")});
    });
    return placed ? importWindow : QString();
  }

  // Clicks the Import button at the bottom right of the import window.
  static bool clickImport(const QString& importWindow) {
    const QRect frame = testing::geometryOf(importWindow);
    return !frame.isEmpty() && activate(importWindow) && clickIn(importWindow, QPoint(frame.width() - 50, frame.height() - 22));
  }

  // Waits for the alert after an import, keeps its picture and answers it.
  void answerResultAlert(const char* picture) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowsNamed(QStringLiteral("^Import")).isEmpty(); },
                                testing::xServerStepLimitMs))
        << "the import window stayed";
    ASSERT_FALSE(activateAnotherWindow(QStringLiteral("^Tessivane$"), viewer).isEmpty()) << "no alert after the import";
    ASSERT_TRUE(still());
    keepPicture(picture);
    ASSERT_TRUE(answerAlerts());
  }

  // Answers every window titled as the viewer but the viewer (alerts) with Return, until none is left.
  bool answerAlerts() const {
    return QTest::qWaitFor(
        [&] {
          if (windowsNamed(QStringLiteral("^Tessivane$")).size() < 2) return true;
          if (!activateAnotherWindow(QStringLiteral("^Tessivane$"), viewer).isEmpty()) (void)keys({QStringLiteral("Return")});
          QTest::qWait(300);
          return windowsNamed(QStringLiteral("^Tessivane$")).size() < 2;
        },
        testing::xServerStepLimitMs);
  }

  testing::TemporaryFolder home{"tessivane-first-session"};
  testing::TemporaryFolder runtime{"tessivane-first-session-run"};
  QProcess windowManager;
  QProcess application;
  QString viewer;
};

TEST_F(FirstSessionPicture, ARunAndItsSearchAreImportedLinkedQuantifiedAndExported) {
  viewer = testing::waitForWindow(QStringLiteral("^Tessivane$"));
  ASSERT_FALSE(viewer.isEmpty()) << "no viewer";
  // The viewer over the whole screen, for room for the panes: its points are then the screen's.
  ASSERT_TRUE(shown([&] {
    return xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), viewer, QStringLiteral("0"), QStringLiteral("0")}) &&
           xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), viewer, QStringLiteral("1270"), QStringLiteral("770")});
  }));
  keepPicture("first-session-viewer");

  // The run: its centroided fragment spectra need a description file; the one that comes with the
  // program is chosen from the panel of its row's "Select file" button.
  const QString runImport = openImportWindow(0, QStringLiteral("^Select ASCII files for import\\.$"),
                                             testing::testDataPath("massdata/linked-run.mzML"), QStringLiteral("^Import$"));
  ASSERT_FALSE(runImport.isEmpty()) << "no import window for the run";
  keepPicture("first-session-run-import");
  const QRect importFrame = testing::geometryOf(runImport);
  ASSERT_TRUE(activate(runImport));
  ASSERT_TRUE(clickIn(runImport, QPoint(importFrame.width() - 130, 44)));

  const QString descriptions = testing::waitForWindow(QStringLiteral("^Select a representative spectrum description\\.$"));
  ASSERT_FALSE(descriptions.isEmpty()) << "the button opened no panel";
  ASSERT_TRUE(activate(descriptions));
  ASSERT_TRUE(typeText(QStringLiteral("Standard spectrum model.dataModel")));
  ASSERT_TRUE(keys({QStringLiteral("Return")}));
  ASSERT_TRUE(waitUntilFewer(QStringLiteral("^Select a representative spectrum description\\.$"), 1));
  ASSERT_TRUE(clickImport(runImport));
  answerResultAlert("first-session-run-imported");
  ASSERT_FALSE(HasFatalFailure());

  const QString searchImport =
      openImportWindow(1, QStringLiteral("^Select Database Search files or folders for import\\.$"),
                       testing::testDataPath("mascot/linked-run.mascotXML"), QStringLiteral("^Import Search Result Files$"));
  ASSERT_FALSE(searchImport.isEmpty()) << "no import window for the search";
  keepPicture("first-session-search-import");
  ASSERT_TRUE(clickImport(searchImport));
  answerResultAlert("first-session-search-imported");
  ASSERT_FALSE(HasFatalFailure());

  // The run, then the search, each dragged from its library list onto the collection, which then
  // shows their panes.
  const QPoint collectionRow(60, 239);
  const QPoint firstListRow(290, 76);
  ASSERT_TRUE(activate(viewer));
  ASSERT_TRUE(shown([] { return testing::clickAt(QPoint(80, 109)); }));  // the library's Chromatograms
  keepPicture("first-session-runs");
  ASSERT_TRUE(shown([&] { return testing::dragWithPointer(firstListRow, collectionRow); }));
  ASSERT_TRUE(shown([] { return testing::clickAt(QPoint(80, 135)); }));  // the library's Database Searches
  ASSERT_TRUE(shown([&] { return testing::dragWithPointer(firstListRow, collectionRow); }));
  ASSERT_TRUE(shown([&] { return testing::clickAt(collectionRow); }));
  keepPicture("first-session-panes");

  // The search's raw file name, which a Mascot file does not give, set in the properties of the
  // assistant (Window > Open Assistant) as the alert of a drop without it says.
  const QStringList assistantItem{QStringLiteral("alt+w"), QStringLiteral("Down"), QStringLiteral("Down"),
                                  QStringLiteral("Down"),  QStringLiteral("Down"), QStringLiteral("Down"),
                                  QStringLiteral("Down"),  QStringLiteral("Return")};
  ASSERT_TRUE(shown([] { return testing::clickAt(QPoint(1000, 250)); }));  // the search pane becomes the active pane
  ASSERT_TRUE(shown([&] { return keys(assistantItem); }));
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("1190"), QStringLiteral("514"), QStringLiteral("click"),
                       QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")}));
  QTest::qWait(300);  // the field's editor opens
  ASSERT_TRUE(keys({QStringLiteral("ctrl+a")}));
  ASSERT_TRUE(typeText(QStringLiteral("linked-run")));
  ASSERT_TRUE(shown([] { return keys({QStringLiteral("Return")}); }));
  keepPicture("first-session-assistant");

  // The search pane's linker (the second control icon at its top right) dropped onto the map: the
  // question about retention times is answered with its default, and the correlation ends with its
  // alert.
  ASSERT_TRUE(testing::dragWithPointer(QPoint(950, 110), QPoint(440, 400)));
  ASSERT_FALSE(activateAnotherWindow(QStringLiteral("^Tessivane$"), viewer).isEmpty()) << "no question after the drop";
  ASSERT_TRUE(still());
  keepPicture("first-session-link-question");
  ASSERT_TRUE(keys({QStringLiteral("Return")}));
  ASSERT_FALSE(waitForAnotherWindow(QStringLiteral("^Tessivane$"), viewer).isEmpty()) << "no alert after the correlation";
  ASSERT_FALSE(activateAnotherWindow(QStringLiteral("^Tessivane$"), viewer).isEmpty());
  ASSERT_TRUE(still());
  keepPicture("first-session-correlated");
  ASSERT_TRUE(shown([&] { return answerAlerts(); }));
  keepPicture("first-session-linked");

  // The assistant closed again (Window > Close Assistant), then the map's menu: Spectrum...
  ASSERT_TRUE(activate(viewer));
  ASSERT_TRUE(shown([&] { return keys(assistantItem); }));
  ASSERT_TRUE(shown([] { return rightClickAt(QPoint(400, 400)); }));
  keepPicture("first-session-map-menu");
  ASSERT_TRUE(shown([] { return testing::clickAt(QPoint(400 + 62, 400 + 120)); }));
  keepPicture("first-session-spectrum-sheet");
  ASSERT_TRUE(shown([] { return keys({QStringLiteral("Return")}); }));
  keepPicture("first-session-spectrum");

  // An extracted ion chromatogram from the map's menu: Chromatogram..., its m/z range typed.
  ASSERT_TRUE(shown([] { return rightClickAt(QPoint(400, 200)); }));
  ASSERT_TRUE(shown([] { return testing::clickAt(QPoint(400 + 78, 200 + 98)); }));
  keepPicture("first-session-chromatogram-sheet");
  ASSERT_TRUE(typeText(QStringLiteral("678.2")));
  ASSERT_TRUE(keys({QStringLiteral("Tab")}));
  ASSERT_TRUE(typeText(QStringLiteral("678.5")));
  ASSERT_TRUE(shown([] { return keys({QStringLiteral("Return")}); }));
  keepPicture("first-session-chromatogram");

  // A peptide's fragment spectrum: the first item of the peptide table's menu.
  ASSERT_TRUE(shown([] { return rightClickAt(QPoint(905, 201)); }));
  keepPicture("first-session-peptide-menu");
  ASSERT_TRUE(shown([] { return testing::clickAt(QPoint(905 + 40, 201 + 11)); }));
  keepPicture("first-session-fragment-spectrum");

  // The protein table's quantities, exported from the menu of its selected row.
  const QPoint proteinRow(800, 266);
  ASSERT_TRUE(shown([&] { return testing::clickAt(proteinRow); }));
  ASSERT_TRUE(shown([&] { return rightClickAt(proteinRow); }));
  keepPicture("first-session-protein-menu");
  ASSERT_TRUE(shown([&] { return testing::clickAt(proteinRow + QPoint(120, 78)); }));  // Export Protein Quantifications...
  keepPicture("first-session-export-sheet");
  const fs::path exported = home.path() / "quantities.txt";
  ASSERT_TRUE(keys({QStringLiteral("ctrl+a")}));
  ASSERT_TRUE(typeText(QString::fromStdString(exported.string())));
  ASSERT_TRUE(keys({QStringLiteral("Return")}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(exported); }, testing::xServerStepLimitMs)) << "nothing exported";
  keepPicture("first-session-exported");

  // The file's first table: a line per protein, with the run's column of quantities.
  std::ifstream in(exported);
  const QStringList lines = QString::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}))
                                .split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  const QStringList headers = lines.value(0).split(QLatin1Char('\t'));
  const qsizetype run = headers.indexOf(QStringLiteral("linked-run"));
  ASSERT_GE(run, 0) << lines.value(0).toStdString();
  int quantified = 0;
  for (qsizetype line = 1; line < lines.size() && !lines[line].isEmpty(); ++line) {
    QString quantity = lines[line].split(QLatin1Char('\t')).value(run);
    quantity.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_GT(quantity.toDouble(), 0.0) << lines[line].toStdString();
    ++quantified;
  }
  EXPECT_EQ(quantified, 3) << "a line per protein";
}

}  // namespace first_session_picture
}  // namespace
}  // namespace tessivane
