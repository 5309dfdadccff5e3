// The program tessivane started on a real X server, with the real deletion program tidekeeper
// beside it, over a store holding two runs, two search results and the collection "Set 1" with the
// first run. The Database Searches list's context menu offers Export, Delete and Join. A run deleted
// from the Chromatograms list (deletions not postponed) is asked about, marked and hidden;
// tidekeeper deletes it and leaves its info file, which the application takes in: the run is gone
// from the store, the info file is gone, and Set 1 no longer holds it.
//
// Pictures: library-join-menu.png (the searches' menu), library-delete-question.png (the question)
// and library-after-remote-delete.png (Set 1 once the run went).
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
#include <optional>
#include <string>
#include <vector>

#include "foundations/ApplicationDataContainer.h"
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

namespace tessivane {
namespace {
// A namespace of its own: the unity build joins this file with the other picture tests.
namespace library_delete_picture {

using testing::middleOf;
using testing::screenPart;
using testing::textBands;

constexpr int sourceListLeft = 4;
constexpr int sourceListRight = 120;
// The "List" button of the style switch above the source list, in the window's coordinates.
constexpr int listButtonX = 22;
constexpr int listButtonY = 31;

class LibraryDeletePicture : public ::testing::Test {
protected:
  LibraryDeletePicture() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  void fillStore() {
    testing::TestProcessDelegate delegate;
    delegate.openStore(tessivaneModel());
    ManagedObjectContext& context = delegate.managedObjectContext();
    std::vector<Chromatogram*> runs;
    for (const char* name : {"Run A", "Run B"}) {
      testing::SyntheticRunSpec spec;
      spec.startTimes = testing::evenStartTimes(40, 0.0, 0.05);
      spec.ions.push_back(testing::SyntheticIon{.mz = 400.6, .charge = 2, .isotopeIntensities = {1.0, 0.7}, .apexTime = 1.0,
                                                .timeSigma = 0.4, .height = 20000.0});
      Expected<testing::SyntheticRun> run = testing::buildSyntheticRun(context, *delegate.dataLibrary(), spec);
      ASSERT_TRUE(run.has_value()) << run.error().description();
      run->run->setChromatogramName(std::string(name));
      runs.push_back(run->run);
    }
    for (const char* name : {"Search 1", "Search 2"}) {
      Expected<DatabaseSearchResult*> search = context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
      ASSERT_TRUE(search.has_value());
      (*search)->setDatabaseSearchResultName(std::string(name));
    }
    Expected<DataCollection*> collection = context.insertNewObject<DataCollection>("DataCollection");
    ASSERT_TRUE(collection.has_value());
    (*collection)->setName(std::string("Set 1"));
    ASSERT_TRUE((*collection)->mutableChromatograms().insert(runs.front()).has_value());
    ASSERT_TRUE(context.save().has_value());
  }

  struct StoreState {
    std::vector<std::string> runs;
    std::vector<std::string> runsOfSet1;
  };

  StoreState storeState() {
    testing::TestProcessDelegate delegate;
    delegate.reopenStore(tessivaneModel());
    StoreState state;
    ManagedObjectContext& context = delegate.managedObjectContext();
    if (Expected<ObjectList> runs = context.executeFetchRequest(FetchRequest{.entityName = "Chromatogram"}))
      for (ManagedObject* object : *runs)
        if (auto* run = dynamic_cast<Chromatogram*>(object)) state.runs.push_back(run->chromatogramName().value_or(""));
    if (Expected<ObjectList> collections = context.executeFetchRequest(FetchRequest{.entityName = "DataCollection"}))
      for (ManagedObject* object : *collections)
        if (auto* collection = dynamic_cast<DataCollection*>(object))
          for (Chromatogram* run : collection->chromatograms()) state.runsOfSet1.push_back(run->chromatogramName().value_or(""));
    std::sort(state.runs.begin(), state.runs.end());
    return state;
  }

  bool infoFilesLeft() const {
    const std::filesystem::path folder = home.path() / std::string(ApplicationDataContainer::temporaryFolderName);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      if (entry.path().extension() == ".info") return true;
    return false;
  }

  void start(QProcess& application) {
    const char* program = std::getenv("TESSIVANE_APPLICATION");
    ASSERT_NE(program, nullptr) << "TESSIVANE_APPLICATION names the program under test";
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(program).parent_path() / "tidekeeper"))
        << "the deletion program lies beside the application";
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
    viewer = testing::waitForWindow(QStringLiteral("^Tessivane$"));
    ASSERT_FALSE(viewer.isEmpty()) << "the library window opens";
    QTest::qWait(1500);  // the first paint and the lists filled from the main queue
    frame = testing::geometryOf(viewer);
    ASSERT_FALSE(frame.isEmpty());
  }

  QPoint onScreen(int x, int y) const { return frame.topLeft() + QPoint(x, y); }

  // The rows of text in the upper table of a collection shown as a list (its runs), under its header.
  std::size_t collectionListRows() const {
    const QImage upperTable = screenPart(frame).copy(QRect(0, 0, frame.width(), 285));
    return textBands(upperTable, sourceListRight + 150, sourceListRight + 330, 64).size();
  }

  static bool rightClickAt(const QPoint& at) {
    return testing::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                             QStringLiteral("click"), QStringLiteral("3")})
        .has_value();
  }
  static bool keys(const QStringList& names) {
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120")};
    arguments << names;
    return testing::xdotool(arguments).has_value();
  }

  // The rows of the source list, 26 points high: LIBRARY, five entries, COLLECTIONS and Set 1.
  std::vector<std::pair<int, int>> sourceListRows() const {
    return testing::evenlySpacedBands(textBands(screenPart(frame), sourceListLeft, sourceListRight), 8, 26);
  }

  // The first row of the list shown right of the source list (under its header).
  std::optional<QPoint> firstListRow(const std::pair<int, int>& topRow) const {
    const QImage shown = screenPart(frame);
    int left = shown.width() / 3;
    for (int x = sourceListRight + 30; x < shown.width(); ++x)
      if (qGray(shown.pixel(x, middleOf(topRow))) < 245) {
        left = x;
        break;
      }
    left += 6;
    const std::vector<std::pair<int, int>> rows = textBands(shown, left, left + 120, topRow.first - 20);
    if (rows.size() < 2) return std::nullopt;
    return QPoint(left + 12, middleOf(rows[1]));
  }

  testing::TemporaryFolder home{"tessivane-library-delete-home"};
  testing::TemporaryFolder runtime{"tessivane-library-delete-run"};
  QString viewer;
  QRect frame;
};

TEST_F(LibraryDeletePicture, ARunDeletedInTheLibraryGoesThroughTheDeletionProgram) {
  fillStore();
  ASSERT_FALSE(HasFatalFailure());
  std::ofstream(home.path() / "defaults.json") << R"({"postPoneDeleteOperations": false, "showIntroductoryWindow": false})";
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QProcess application;
  start(application);
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::pair<int, int>> rows = sourceListRows();
  ASSERT_EQ(rows.size(), 8u) << "the source list's rows";
  const auto chromatograms = rows[2];
  const auto searches = rows[3];
  const auto set1 = rows[7];

  // Set 1 as a list holds Run A.
  ASSERT_TRUE(testing::clickAt(onScreen(40, middleOf(set1))));
  QTest::qWait(1000);
  ASSERT_TRUE(testing::clickAt(onScreen(listButtonX, listButtonY)));
  QTest::qWait(1500);
  EXPECT_EQ(collectionListRows(), 1u) << "Set 1 lists its run";

  // The searches' menu: Export, Delete, Join.
  ASSERT_TRUE(testing::clickAt(onScreen(60, middleOf(searches))));
  QTest::qWait(1000);
  std::optional<QPoint> search = firstListRow(rows.front());
  ASSERT_TRUE(search.has_value()) << "the searches' list shows rows";
  ASSERT_TRUE(testing::clickAt(onScreen(search->x(), search->y())));
  ASSERT_TRUE(rightClickAt(onScreen(search->x(), search->y())));
  QTest::qWait(700);
  testing::saveScreenshot(screenPart(frame), "library-join-menu");
  ASSERT_TRUE(keys({QStringLiteral("Escape")}));
  QTest::qWait(300);

  // Run A deleted from the runs' list: the question, then OK.
  ASSERT_TRUE(testing::clickAt(onScreen(60, middleOf(chromatograms))));
  QTest::qWait(1000);
  std::optional<QPoint> run = firstListRow(rows.front());
  ASSERT_TRUE(run.has_value()) << "the runs' list shows rows";
  ASSERT_TRUE(testing::clickAt(onScreen(run->x(), run->y())));
  ASSERT_TRUE(rightClickAt(onScreen(run->x(), run->y())));
  QTest::qWait(700);
  ASSERT_TRUE(keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));  // Export, Delete
  QTest::qWait(1000);
  testing::saveScreenshot(screenPart(frame), "library-delete-question");
  ASSERT_TRUE(keys({QStringLiteral("Return")}));  // OK

  // tidekeeper deletes the run and leaves its info file; the application takes it in.
  for (int waited = 0; waited < testing::xServerStepLimitMs && (storeState().runs.size() != 1 || infoFilesLeft());
       waited += 1000)
    QTest::qWait(1000);
  QTest::qWait(1500);
  ASSERT_TRUE(testing::clickAt(onScreen(40, middleOf(set1))));
  QTest::qWait(1000);
  ASSERT_TRUE(testing::clickAt(onScreen(listButtonX, listButtonY)));  // the collection as a list
  QTest::qWait(1500);
  testing::saveScreenshot(screenPart(frame), "library-after-remote-delete");
  EXPECT_EQ(collectionListRows(), 0u) << "Set 1 no longer lists the run; see library-after-remote-delete.png";
  application.terminate();
  ASSERT_TRUE(application.waitForFinished(testing::xServerStepLimitMs));
  EXPECT_EQ(application.exitCode(), 0);

  const StoreState state = storeState();
  EXPECT_EQ(state.runs, std::vector<std::string>{"Run B"}) << "Run A was deleted by tidekeeper";
  EXPECT_TRUE(state.runsOfSet1.empty()) << "Set 1 no longer holds it";
  EXPECT_FALSE(infoFilesLeft()) << "the application took in and removed the info file";
}

}  // namespace library_delete_picture
}  // namespace
}  // namespace tessivane
