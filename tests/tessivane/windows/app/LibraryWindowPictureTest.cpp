// The program tessivane started on a real X server over a store holding two runs, a search result
// and the collections "Set 10", "Set 2" and "Set 1". The library window lists the collections in
// the order Set 1, Set 2, Set 10 under the entries; a click shows the runs' list; a run dragged
// from that list onto "Set 2" with the real pointer (xdotool, as a user would) joins Set 2, whose
// panes then show it; after a restart the source list's selection is Set 2 again.
//
// Pictures: library-window.png (the runs' list), library-window-after-drop.png (Set 2 with its
// pane) and library-window-restored.png (after the restart). Structure and probes only: rows found
// as bands of text, the membership and the kept selection read from the store and the state file.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/XServerDriver.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/ui/WindowStateStore.h"

namespace tessivane {
namespace {
// A namespace of its own: the unity build joins this file with the other picture tests.
namespace library_window_picture {

using testing::middleOf;
using testing::screenPart;
using testing::textBands;

// The source list's column of text, in the window's coordinates.
constexpr int sourceListLeft = 4;
constexpr int sourceListRight = 120;

class LibraryWindowPicture : public ::testing::Test {
protected:
  LibraryWindowPicture() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  void fillStore() {
    testing::TestProcessDelegate delegate;
    delegate.openStore(tessivaneModel());
    ManagedObjectContext& context = delegate.managedObjectContext();
    for (const char* name : {"Run A", "Run B"}) {
      testing::SyntheticRunSpec spec;
      spec.startTimes = testing::evenStartTimes(40, 0.0, 0.05);
      spec.ions.push_back(testing::SyntheticIon{.mz = 400.6, .charge = 2, .isotopeIntensities = {1.0, 0.7}, .apexTime = 1.0,
                                                .timeSigma = 0.4, .height = 20000.0});
      Expected<testing::SyntheticRun> run = testing::buildSyntheticRun(context, *delegate.dataLibrary(), spec);
      ASSERT_TRUE(run.has_value()) << run.error().description();
      run->run->setChromatogramName(std::string(name));
    }
    Expected<DatabaseSearchResult*> search = context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    ASSERT_TRUE(search.has_value());
    (*search)->setDatabaseSearchResultName(std::string("Search 1"));
    for (const char* name : {"Set 10", "Set 2", "Set 1"}) {
      Expected<DataCollection*> collection = context.insertNewObject<DataCollection>("DataCollection");
      ASSERT_TRUE(collection.has_value());
      (*collection)->setName(std::string(name));
    }
    ASSERT_TRUE(context.save().has_value());
  }

  // The names of the runs that the collection named name holds, read from the store.
  std::vector<std::string> runsOf(const std::string& name) {
    testing::TestProcessDelegate delegate;
    delegate.reopenStore(tessivaneModel());
    Expected<ObjectList> collections = delegate.managedObjectContext().executeFetchRequest(FetchRequest{.entityName = "DataCollection"});
    std::vector<std::string> runs;
    if (!collections) return runs;
    for (ManagedObject* object : *collections)
      if (auto* collection = dynamic_cast<DataCollection*>(object); collection != nullptr && collection->name() == name)
        for (Chromatogram* run : collection->chromatograms()) runs.push_back(run->chromatogramName().value_or(std::string()));
    return runs;
  }

  // The source list's selection kept in the window state file.
  std::optional<std::vector<std::int64_t>> keptSelection() const {
    std::ifstream in(home.path() / std::string(WindowStateStore::fileName), std::ios::binary);
    const Data bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Expected<std::vector<RestorableWindow>> windows = WindowStateStore::decode(bytes);
    if (!windows) return std::nullopt;
    for (const RestorableWindow& window : *windows) {
      for (const auto& [path, state] : window.state) {
        const Value* selection = state.find("tableOfContentSelection");
        if (selection == nullptr || selection->arrayValue() == nullptr) continue;
        std::vector<std::int64_t> indexes;
        for (const Value& index : *selection->arrayValue()) indexes.push_back(index.integerValue().value_or(-1));
        return indexes;
      }
    }
    return std::nullopt;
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
      environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=%1").arg(QString::fromUtf8(suppressions)));
    return environment;
  }

  void start(QProcess& application) {
    const char* program = std::getenv("TESSIVANE_APPLICATION");
    ASSERT_NE(program, nullptr) << "TESSIVANE_APPLICATION names the program under test";
    application.setProcessEnvironment(environment());
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(QString::fromUtf8(program), {});
    ASSERT_TRUE(application.waitForStarted(testing::xServerStepLimitMs));
    viewer = testing::waitForWindow(QStringLiteral("^Tessivane$"));
    ASSERT_FALSE(viewer.isEmpty()) << "the library window opens";
    QTest::qWait(1500);  // the first paint and the lists filled from the main queue
    frame = testing::geometryOf(viewer);
    ASSERT_FALSE(frame.isEmpty());
  }

  static void quit(QProcess& application) {
    application.terminate();  // SIGTERM: the program saves and ends in order
    ASSERT_TRUE(application.waitForFinished(testing::xServerStepLimitMs));
    EXPECT_EQ(application.exitCode(), 0);
  }

  // The rows of the source list, 26 points high: LIBRARY, five entries, COLLECTIONS and the three
  // collections (empty when they are not found).
  std::vector<std::pair<int, int>> sourceListRows() const {
    return testing::evenlySpacedBands(textBands(screenPart(frame), sourceListLeft, sourceListRight), 10, 26);
  }

  QPoint onScreen(int x, int y) const { return frame.topLeft() + QPoint(x, y); }

  // The right edge of the source list: the first pixel right of its text on the row at y that is
  // not its white ground.
  static int sourceListEdge(const QImage& window, int y) {
    for (int x = sourceListRight + 30; x < window.width(); ++x)
      if (qGray(window.pixel(x, y)) < 245) return x;
    return window.width() / 3;
  }

  testing::TemporaryFolder home{"tessivane-library-window-home"};
  testing::TemporaryFolder runtime{"tessivane-library-window-run"};
  QString viewer;
  QRect frame;
};

TEST_F(LibraryWindowPicture, ARunDraggedOntoACollectionJoinsItAndTheSelectionComesBack) {
  fillStore();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QProcess application;
  start(application);
  ASSERT_FALSE(HasFatalFailure());
  testing::saveScreenshot(screenPart(frame), "library-window-start");

  const std::vector<std::pair<int, int>> rows = sourceListRows();
  ASSERT_EQ(rows.size(), 10u) << "the source list's rows; see library-window-start.png";
  const auto chromatograms = rows[2];
  const auto set1 = rows[7];
  const auto set2 = rows[8];
  const auto set10 = rows[9];
  // "Set 10" is the widest of the three names.
  const QImage before = screenPart(frame);
  const auto widthOf = [&before](const std::pair<int, int>& band) {
    int right = 0;
    for (int y = band.first; y <= band.second; ++y)
      for (int x = sourceListLeft; x < sourceListRight; ++x)
        if (qGray(before.pixel(x, y)) < 110) right = std::max(right, x);
    return right;
  };
  EXPECT_GT(widthOf(set10), widthOf(set2) + 3) << "Set 10 comes last";
  EXPECT_NEAR(widthOf(set1), widthOf(set2), 2) << "Set 1 and Set 2 come first, about as wide";

  ASSERT_TRUE(testing::clickAt(onScreen(60, middleOf(chromatograms))));
  QTest::qWait(1000);  // the list fills from the main queue
  const QImage listed = screenPart(frame);
  testing::saveScreenshot(listed, "library-window");
  // The runs' list right of the source list: the header, then a row per run.
  const int listLeft = sourceListEdge(listed, middleOf(rows.front())) + 6;
  const std::vector<std::pair<int, int>> listRows = textBands(listed, listLeft, listLeft + 120, rows.front().first - 20);
  ASSERT_GE(listRows.size(), 3u) << "the header and two runs; see library-window.png";

  // The real pointer drags the first run onto Set 2.
  ASSERT_TRUE(testing::dragWithPointer(onScreen(listLeft + 12, middleOf(listRows[1])), onScreen(40, middleOf(set2))));
  QTest::qWait(500);
  ASSERT_TRUE(testing::clickAt(onScreen(40, middleOf(set2))));
  QTest::qWait(1500);  // the collection's panes are made and painted
  testing::saveScreenshot(screenPart(frame), "library-window-after-drop");
  quit(application);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(runsOf("Set 2"), std::vector<std::string>{"Run A"}) << "the run joined Set 2";
  EXPECT_TRUE(runsOf("Set 1").empty());
  EXPECT_EQ(keptSelection(), (std::vector<std::int64_t>{1, 1})) << "Set 2 is the second collection";

  QProcess again;
  start(again);
  ASSERT_FALSE(HasFatalFailure());
  const QImage restored = screenPart(frame);
  testing::saveScreenshot(restored, "library-window-restored");
  // The selected row is drawn in the highlight colour (right of its text): Set 2's row, not the
  // first entry's, whose ground is white.
  const auto highlighted = [&restored](const std::pair<int, int>& band) {
    return qGray(restored.pixel(sourceListRight + 20, middleOf(band))) < 250;
  };
  const std::vector<std::pair<int, int>> restoredRows = sourceListRows();
  ASSERT_EQ(restoredRows.size(), 10u);
  EXPECT_TRUE(highlighted(restoredRows[8])) << "Set 2 is selected again; see library-window-restored.png";
  EXPECT_FALSE(highlighted(restoredRows[1]));
  quit(again);
}

}  // namespace library_window_picture
}  // namespace
}  // namespace tessivane
