// The program tessivane on a real X server under a window manager (openbox), driven from outside
// (the script client and xdotool) as a user would: two collections get a pane of every kind that a
// store keeps (a run's map, an extracted ion chromatogram dragged out of the map with Option and
// Command, a spectrum, a fragment spectrum, a search result, a chromatogram group and an alignment);
// the map is zoomed by an Option drag, pinched by Ctrl and the wheel and panned by the wheel;
// the program quits (Ctrl+Q) and starts again on the same store. Each collection shows what it
// showed before: the same ink (text, axes, curves) and stain in every pane's place, and, read back
// from the store after each run, the same panes with the same view types, objects, ranges and axis
// titles. The map's stored data cover the range it was panned to: the strip that came into view
// was extracted.
//
// Pictures: pane-restoration-runs-before.png, -runs-after.png, -groups-before.png, -groups-after.png.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/archive/ArchiveRegistry.h"
#include "platform/core/ValueCodec.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/Spectrum.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/gui/XServerDriver.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/ViewControllerArrayTransformer.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/kinds/PaneKinds.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawingArchive.h"
#include "tessivane/ui/rules/ExtensibleText.h"

namespace tessivane {
namespace {
// A namespace of its own: the unity build joins this file with the other picture tests.
namespace pane_restoration_picture {

constexpr int stepLimitMs = 120'000;  // a failure deadline for slow sanitizer runs
constexpr std::string_view runCollection = "Run panes";
constexpr std::string_view groupCollection = "Group panes";

// What the store keeps of a pane: its kind and view type, what it shows, its range and its axes.
struct PaneFacts {
  std::string managerClass;
  std::string nib;
  std::string shownObject;
  Rect bounds;
  std::string xTitle;
  std::string yTitle;
  std::optional<Rect> mapDataRange;  // of a map's stored data
};

void expectSame(const PaneFacts& before, const PaneFacts& after) {
  SCOPED_TRACE(before.managerClass + " " + before.nib);
  EXPECT_EQ(after.managerClass, before.managerClass);
  EXPECT_EQ(after.nib, before.nib);
  EXPECT_EQ(after.shownObject, before.shownObject);
  for (const auto& [first, second] : {std::pair{before.bounds.x, after.bounds.x}, std::pair{before.bounds.y, after.bounds.y},
                                      std::pair{before.bounds.width, after.bounds.width},
                                      std::pair{before.bounds.height, after.bounds.height}})
    EXPECT_NEAR(second, first, 1e-6 * std::max(1.0, std::abs(first)));
  EXPECT_EQ(after.xTitle, before.xTitle);
  EXPECT_EQ(after.yTitle, before.yTitle);
}

// The screen inside frame once it holds still: two pictures a second apart alike.
QImage settledPicture(const QRect& frame) {
  QImage last = testing::screenPart(frame);
  for (int tries = 0; tries < 60; ++tries) {
    QTest::qWait(1000);
    QImage now = testing::screenPart(frame);
    if (now == last) return now;
    last = std::move(now);
  }
  return last;
}

// The pixels of text, axes and curves (dark), and of a map's stain (blue well above red), in each
// of the cells of a grid of rows x columns over area.
std::vector<std::pair<int, int>> inkAndStain(const QImage& picture, const QRect& area, int rows, int columns) {
  std::vector<std::pair<int, int>> cells;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const QRect cell(area.x() + area.width() * column / columns, area.y() + area.height() * row / rows,
                       area.width() / columns, area.height() / rows);
      std::pair<int, int> counts{0, 0};
      for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
          const QRgb pixel = picture.pixel(x, y);
          counts.first += qGray(pixel) < 110 ? 1 : 0;
          counts.second += qBlue(pixel) > qRed(pixel) + 60 ? 1 : 0;
        }
      cells.push_back(counts);
    }
  return cells;
}

// How far a cell's counts may differ from before.
int inkTolerance(int before) { return 20 + before / 20; }
int stainTolerance(int before) { return 20 + before / 10; }

bool alike(const std::vector<std::pair<int, int>>& before, const std::vector<std::pair<int, int>>& after) {
  if (after.size() != before.size()) return false;
  for (std::size_t cell = 0; cell < before.size(); ++cell)
    if (std::abs(after[cell].first - before[cell].first) > inkTolerance(before[cell].first) ||
        std::abs(after[cell].second - before[cell].second) > stainTolerance(before[cell].second))
      return false;
  return true;
}

void expectAlike(const std::vector<std::pair<int, int>>& before, const std::vector<std::pair<int, int>>& after,
                 std::string_view collection) {
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t cell = 0; cell < before.size(); ++cell) {
    SCOPED_TRACE(std::string(collection) + ", pane place " + std::to_string(cell));
    EXPECT_NEAR(after[cell].first, before[cell].first, inkTolerance(before[cell].first)) << "ink";
    EXPECT_NEAR(after[cell].second, before[cell].second, stainTolerance(before[cell].second)) << "stain";
  }
}

int differingPixels(const QImage& first, const QImage& second, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += first.pixel(x, y) != second.pixel(x, y) ? 1 : 0;
  return count;
}

QString json(const Value& value) { return QString::fromStdString(encodeJsonText(value)); }
QString number(int value) { return QString::number(value); }

class PaneRestorationPicture : public ::testing::Test {
protected:
  PaneRestorationPicture() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(testing::startWindowManager(windowManager)) << "openbox manages the screen";
  }

  void TearDown() override {
    if (application.state() != QProcess::NotRunning) {
      application.kill();
      application.waitForFinished(stepLimitMs);
    }
    windowManager.terminate();
    windowManager.waitForFinished(stepLimitMs);
  }

  // Two runs whose ions elute 0.3 min apart, with fragment spectra; their group and alignment; a
  // search result; and the two collections, empty.
  void fillStore() {
    testing::TestProcessDelegate delegate;
    delegate.openStore(tessivaneModel());
    ManagedObjectContext& context = delegate.managedObjectContext();
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(80, 0.0, 0.05);
    spec.fragmentSpectra = true;
    for (const auto& [mz, apex] : {std::pair{400.6, 1.0}, std::pair{401.4, 2.0}, std::pair{402.1, 3.0}})
      spec.ions.push_back(testing::SyntheticIon{.mz = mz, .charge = 2, .isotopeIntensities = {1.0, 0.7}, .apexTime = apex,
                                                .timeSigma = 0.4, .height = 20000.0,
                                                .fragments = {{100.6, 0.5}, {101.7, 0.3}, {102.4, 0.8}}});
    Expected<testing::SyntheticRun> run = testing::buildSyntheticRun(context, *delegate.dataLibrary(), spec);
    ASSERT_TRUE(run.has_value()) << run.error().description();
    run->run->setChromatogramName("Plasma run 3");
    for (testing::SyntheticIon& ion : spec.ions) ion.apexTime += 0.3;
    Expected<testing::SyntheticRun> later = testing::buildSyntheticRun(context, *delegate.dataLibrary(), spec);
    ASSERT_TRUE(later.has_value()) << later.error().description();
    later->run->setChromatogramName("Plasma run 4");
    auto* group = context.insertNewObject<ChromatogramGroup>("ChromatogramGroup").value();
    group->setChromatogramGroupName("Plasma runs");
    group->addChromatograms({run->run, later->run});
    auto* alignment = context.insertNewObject<ChromatogramAlignment>("ChromatogramAlignment").value();
    alignment->setReferenceChromatogram(run->run);
    alignment->setAlignedChromatogram(later->run);
    alignment->setChromatogramGroup(group);
    auto* result = context.insertNewObject<DatabaseSearchResult>(DatabaseSearchResult::entityName).value();
    result->setDatabaseSearchResultName("Plasma search");
    auto* protein = context.insertNewObject<ProteinID>(ProteinID::entityName).value();
    protein->setProteinAccession(std::string("P02768"));
    protein->setDatabaseSearchResult(result);
    for (const auto& [sequence, score] : {std::pair{"LVNEVTEFAK", 63.2}, std::pair{"AEFAEVSK", 41.7}}) {
      auto* peptide = context.insertNewObject<PeptideID>(PeptideID::entityName).value();
      peptide->setSequence(std::string(sequence));
      peptide->setScore(score);
      peptide->setMzValue(400.6);
      peptide->setCharge(2);
      peptide->setElutionTime(1.0);
      peptide->setDatabaseSearchResult(result);
      ASSERT_TRUE(protein->mutablePeptideID().insert(peptide).has_value());
    }
    for (std::string_view name : {runCollection, groupCollection})
      context.insertNewObject<DataCollection>(DataCollection::entityName).value()->setName(std::string(name));
    ASSERT_TRUE(context.save().has_value());
    const auto uri = [](const ManagedObject* object) { return Value(Value::Dictionary{{"uri", object->objectID().uriRepresentation()}}); };
    runURI = uri(run->run);
    viewsOfRun = {uri(run->spectra[20]), uri(run->fragmentSpectra[40])};
    groupMembers = {uri(result), uri(group), uri(alignment)};
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!std::filesystem::exists(home.path() / "defaults.json"))
      std::ofstream(home.path() / "defaults.json")
          << R"({"fixDisplayMode": true, "fixLightMode": true, "showIntroductoryWindow": false})";
    environment.insert(QStringLiteral("TESSIVANE_HOME"), QString::fromStdString(home.path().string()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.path().string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));  // openbox alone: Option is Super
    if (const char* suppressions = std::getenv("TESSIVANE_LSAN_SUPPRESSIONS"))
      environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=%1").arg(QString::fromUtf8(suppressions)));
    return environment;
  }

  // The script client's exit code.
  int runClient(const QStringList& arguments) {
    const char* client = std::getenv("TESSIVANE_SCRIPT_CLIENT");
    EXPECT_NE(client, nullptr) << "TESSIVANE_SCRIPT_CLIENT names the script client";
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QString::fromUtf8(client != nullptr ? client : "tessivane-script"), arguments);
    if (!process.waitForFinished(stepLimitMs) || process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
  }

  int callOnCollection(std::string_view collection, const char* selector, const QString& argument) {
    const Value reference = Value::Dictionary{{"key", "sortedDataCollections"}, {"name", std::string(collection)}};
    return runClient({QStringLiteral("call"), QString::fromLatin1(selector), QStringLiteral("--to"), json(reference), argument});
  }

  void startApplication() {
    const char* program = std::getenv("TESSIVANE_APPLICATION");
    ASSERT_NE(program, nullptr) << "TESSIVANE_APPLICATION names the program under test";
    application.setProcessEnvironment(environment());
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(QString::fromUtf8(program), {});
    ASSERT_TRUE(application.waitForStarted(stepLimitMs));
    // The socket is served once the store is loaded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runClient({QStringLiteral("get"), QStringLiteral("sortedChromatograms")}) != 2; },
                                stepLimitMs));
    viewer = testing::waitForWindow(QStringLiteral("^Tessivane$"));
    ASSERT_FALSE(viewer.isEmpty()) << "the viewer opens";
    QTest::qWait(1000);  // the viewer's lists fill from the main queue
    frame = testing::geometryOf(viewer);
    ASSERT_FALSE(frame.isEmpty());
  }

  // Selects the collection (0: the group panes, 1: the run panes, as the list sorts them) and
  // answers the picture once it holds still.
  QImage showCollection(int index) {
    const QImage listed = testing::screenPart(frame);
    // LIBRARY, the five entries, COLLECTIONS and the two collections, 26 points apart.
    const std::vector<std::pair<int, int>> rows = testing::evenlySpacedBands(testing::textBands(listed, 4, 120), 9, 26);
    EXPECT_EQ(rows.size(), 9u) << "the source list's rows";
    if (rows.size() == 9u) {
      EXPECT_TRUE(testing::clickAt(frame.topLeft() + QPoint(40, testing::middleOf(rows[7 + index]))));
    }
    return settledPicture(frame);
  }

  void quit() {
    ASSERT_TRUE(testing::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), viewer}).has_value());
    ASSERT_TRUE(testing::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}).has_value());
    ASSERT_TRUE(application.waitForFinished(stepLimitMs));
    EXPECT_EQ(application.exitCode(), 0);
  }

  // The panes of a collection as the store keeps them, read back as the program reads them.
  std::vector<PaneFacts> storedPanes(std::string_view collectionName) {
    testing::TestProcessDelegate delegate;
    delegate.reopenStore(tessivaneModel());
    ManagedObjectContext& context = delegate.managedObjectContext();
    std::vector<PaneFacts> panes;
    Expected<ObjectList> collections = context.executeFetchRequest(FetchRequest{.entityName = std::string(DataCollection::entityName)});
    EXPECT_TRUE(collections.has_value());
    for (ManagedObject* object : collections.value_or(ObjectList{})) {
      auto* collection = dynamic_cast<DataCollection*>(object);
      if (collection == nullptr || collection->name() != collectionName) continue;
      const std::optional<Data> archive = collection->visibleViewsData();
      EXPECT_TRUE(archive.has_value()) << collectionName << " keeps its panes";
      for (const auto& row :
           ViewControllerArrayTransformer(testing::testPaneEnvironment(&context)).decodedRows(archive.value_or(Data{})))
        for (const auto& manager : row) panes.push_back(factsOf(*manager));
    }
    return panes;
  }

  static PaneFacts factsOf(const DisplayPane_DisplayManager& manager) {
    PaneFacts facts{.managerClass = std::string(manager.archiveTag()), .nib = manager.nibName(), .shownObject = {}, .bounds = {},
                    .xTitle = {}, .yTitle = {}, .mapDataRange = std::nullopt};
    EXPECT_FALSE(manager.couldNotBeRestored()) << facts.managerClass;
    if (const ManagedObject* shown = manager.representedObject().storedObject.get())
      facts.shownObject = shown->entity().name();
    if (const auto* spectrum = dynamic_cast<const Spectrum_DisplayManager*>(&manager)) {
      facts.bounds = spectrum->displayedDataBounds();
      facts.xTitle = spectrum->xAxisDisplayManager().axisLabel();
      facts.yTitle = spectrum->yAxisDisplayManager().axisLabel();
      if (const SpectrumSingle* trace = spectrum->spectrum()) facts.shownObject = trace->entity().name();
    }
    if (const auto* map = dynamic_cast<const Map_DisplayManager*>(&manager)) {
      facts.bounds = map->displayedDataBounds();
      facts.xTitle = map->xAxisDisplayManager().axisLabel();
      facts.yTitle = map->yAxisDisplayManager().axisLabel();
      if (const ChromatogramMap* stored = map->chromatogramMap())
        if (const std::optional<ChromatogramMapDataDictionary> data = stored->mapData(); data && data->xyRange)
          facts.mapDataRange = Rect{data->xyRange->x, data->xyRange->y, data->xyRange->width, data->xyRange->height};
    }
    return facts;
  }

  // The map pane's map area on the screen: the first pane of the run collection, inside its axes.
  QRect mapArea() const {
    const QRect grid = gridArea();
    return QRect(grid.left() + 70, grid.top() + 45, grid.width() / 3 - 120, grid.height() / 2 - 95).translated(frame.topLeft());
  }
  // The panes' grid inside the viewer: right of the source list, between the view buttons and the
  // slider below.
  QRect gridArea() const { return QRect(259, 25, frame.width() - 268, 500); }

  // The screen once the restored panes look as before does, or after a minute. A busy machine can
  // leave the screen still for a second while the panes are being restored, so a settled picture
  // alone may come too early.
  QImage pictureComingBackAs(const QImage& before, QImage shown, int rows, int columns) {
    const auto cells = [&](const QImage& picture) { return inkAndStain(picture, gridArea(), rows, columns); };
    for (int tries = 0; tries < 60 && !alike(cells(before), cells(shown)); ++tries) {
      QTest::qWait(1000);
      shown = settledPicture(frame);
    }
    return shown;
  }

  // Option (Super here) and Command held over a drag along m/z across the map's middle ion.
  bool dragChromatogramOutOfMap(const QImage& shown) {
    const QRect area = mapArea().translated(-frame.topLeft());
    const int y = area.center().y();
    int ion = -1;
    for (int x = area.center().x() - 20; x < area.right() && ion < 0; ++x)
      if (qBlue(shown.pixel(x, y)) > qRed(shown.pixel(x, y)) + 60) ion = x;
    if (ion < 0) return false;
    const QPoint from = frame.topLeft() + QPoint(ion - 4, y);
    return testing::xdotool({QStringLiteral("mousemove"), number(from.x()), number(from.y()), QStringLiteral("keydown"),
                             QStringLiteral("super"), QStringLiteral("keydown"), QStringLiteral("ctrl"),
                             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"), number(from.x() + 4),
                             number(from.y()), QStringLiteral("sleep"), QStringLiteral("0.4"), QStringLiteral("mousemove"),
                             number(from.x() + 9), number(from.y()), QStringLiteral("sleep"), QStringLiteral("0.1"),
                             QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("ctrl"),
                             QStringLiteral("keyup"), QStringLiteral("super")})
        .has_value();
  }

  // Zoom by an Option (Super) drag, pinch by Ctrl and the wheel, pan by the wheel with Shift: each
  // changes the map's picture.
  void navigateMap() {
    const QRect area = mapArea();
    QImage shown = settledPicture(frame);
    const QRect inFrame = area.translated(-frame.topLeft());
    const QPoint from = area.topLeft() + QPoint(area.width() / 5, area.height() / 5);
    const QPoint to = area.topLeft() + QPoint(area.width() * 4 / 5, area.height() * 4 / 5);
    ASSERT_TRUE(testing::xdotool({QStringLiteral("mousemove"), number(from.x()), number(from.y()), QStringLiteral("keydown"),
                                  QStringLiteral("super"), QStringLiteral("mousedown"), QStringLiteral("1"),
                                  QStringLiteral("mousemove"), number((from.x() + to.x()) / 2), number((from.y() + to.y()) / 2),
                                  QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousemove"), number(to.x()),
                                  number(to.y()), QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"),
                                  QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("super")})
                    .has_value());
    QImage zoomed = settledPicture(frame);
    EXPECT_GT(differingPixels(shown, zoomed, inFrame), 200) << "the Option drag zooms the map";
    const QPoint middle = area.center();
    ASSERT_TRUE(testing::xdotool({QStringLiteral("mousemove"), number(middle.x()), number(middle.y()), QStringLiteral("keydown"),
                                  QStringLiteral("ctrl"), QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
                                  QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("4"), QStringLiteral("keyup"),
                                  QStringLiteral("ctrl")})
                    .has_value());
    QImage pinched = settledPicture(frame);
    EXPECT_GT(differingPixels(zoomed, pinched, inFrame), 200) << "Ctrl and the wheel pinch the map";
    ASSERT_TRUE(testing::xdotool({QStringLiteral("mousemove"), number(middle.x()), number(middle.y()), QStringLiteral("keydown"),
                                  QStringLiteral("shift"), QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
                                  QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("5"), QStringLiteral("keyup"),
                                  QStringLiteral("shift")})
                    .has_value());
    const QImage panned = settledPicture(frame);
    EXPECT_GT(differingPixels(pinched, panned, inFrame), 200) << "the wheel with Shift pans the map";
  }

  testing::TemporaryFolder home{"tessivane-restoration-home"};
  testing::TemporaryFolder runtime{"tessivane-restoration-run"};
  QProcess windowManager;
  QProcess application;
  QString viewer;
  QRect frame;
  Value runURI;
  Value::Array viewsOfRun;
  Value::Array groupMembers;
};

TEST_F(PaneRestorationPicture, EachPaneComesBackAsItWasAndTheMapWhereItWasTaken) {
  // The kinds that read archives, as the program registers them.
  registerStoredArchiveTypes();
  registerDrawingArchiveTypes();
  Axis_DisplayManager::registerArchiveType(ArchiveRegistry::shared());
  ExtensibleText::registerArchiveType(ArchiveRegistry::shared());
  registerPaneKinds(PaneKindRegistry::shared());
  fillStore();
  ASSERT_FALSE(HasFatalFailure());

  startApplication();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(callOnCollection(runCollection, "addInObjects:", QStringLiteral("objects=") + json(Value::Array{runURI})), 0);
  for (const Value& view : viewsOfRun) ASSERT_EQ(callOnCollection(runCollection, "addView:", QStringLiteral("of=") + json(view)), 0);
  ASSERT_EQ(callOnCollection(groupCollection, "addInObjects:", QStringLiteral("objects=") + json(groupMembers)), 0);
  const QImage runPanes = showCollection(1);
  ASSERT_TRUE(dragChromatogramOutOfMap(runPanes));
  navigateMap();
  ASSERT_FALSE(HasFatalFailure());
  const QImage runsBefore = settledPicture(frame);
  testing::saveScreenshot(runsBefore, "pane-restoration-runs-before");
  const QImage groupsBefore = showCollection(0);
  testing::saveScreenshot(groupsBefore, "pane-restoration-groups-before");
  quit();
  ASSERT_FALSE(HasFatalFailure());

  const std::vector<PaneFacts> runsKept = storedPanes(runCollection);
  const std::vector<PaneFacts> groupsKept = storedPanes(groupCollection);
  ASSERT_EQ(runsKept.size(), 4u) << "map, spectrum, fragment spectrum and chromatogram";
  ASSERT_EQ(groupsKept.size(), 3u) << "search result, group and alignment";
  EXPECT_EQ(runsKept[3].nib, "ChromSpectrumView");
  EXPECT_EQ(runsKept[3].shownObject, "ChromatogramSpectrum");
  EXPECT_EQ(runsKept[3].xTitle, "Time [min]");
  EXPECT_EQ(runsKept[2].nib, "FragSpectrumView");
  // The map shows less than its run after the zoom and pinch, and its stored data cover the range
  // the wheel took it to.
  const PaneFacts& map = runsKept[0];
  EXPECT_EQ(map.xTitle, "Mass to Charge m/z");
  EXPECT_LT(map.bounds.width, 2.0);
  ASSERT_TRUE(map.mapDataRange.has_value());
  // (The stored range is single precision: well below a cell of the map.)
  EXPECT_NEAR(map.mapDataRange->x, map.bounds.x, map.bounds.width / 1000.0) << "the strip that came into view was extracted";
  EXPECT_NEAR(map.mapDataRange->maxX(), map.bounds.maxX(), map.bounds.width / 1000.0);

  startApplication();
  ASSERT_FALSE(HasFatalFailure());
  const QImage runsAfter = pictureComingBackAs(runsBefore, showCollection(1), 2, 3);
  testing::saveScreenshot(runsAfter, "pane-restoration-runs-after");
  const QImage groupsAfter = pictureComingBackAs(groupsBefore, showCollection(0), 1, 3);
  testing::saveScreenshot(groupsAfter, "pane-restoration-groups-after");
  quit();
  ASSERT_FALSE(HasFatalFailure());

  expectAlike(inkAndStain(runsBefore, gridArea(), 2, 3), inkAndStain(runsAfter, gridArea(), 2, 3), runCollection);
  expectAlike(inkAndStain(groupsBefore, gridArea(), 1, 3), inkAndStain(groupsAfter, gridArea(), 1, 3), groupCollection);
  const std::vector<PaneFacts> runsAgain = storedPanes(runCollection);
  const std::vector<PaneFacts> groupsAgain = storedPanes(groupCollection);
  ASSERT_EQ(runsAgain.size(), runsKept.size());
  ASSERT_EQ(groupsAgain.size(), groupsKept.size());
  for (std::size_t pane = 0; pane < runsKept.size(); ++pane) expectSame(runsKept[pane], runsAgain[pane]);
  for (std::size_t pane = 0; pane < groupsKept.size(); ++pane) expectSame(groupsKept[pane], groupsAgain[pane]);
}

}  // namespace pane_restoration_picture
}  // namespace
}  // namespace tessivane
