// Drops onto a collection's list on a real X server under a window manager, with the store stack of
// the application and its run operations: rows dragged by the real pointer (xdotool) from one table
// onto a run's row in the other. An ion group shows its hint below the run's row and, dropped, is
// linked and quantified in the run; a search result asks the retention time question; marker
// fragments onto a run with parallel fragmentation open the number entry. Screenshots
// list-drop-hint, list-drop-retention-question and value-entry-sheet go to the build tree.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "platform/core/ResultIntent.h"
#include "platform/core/UndoManager.h"
#include "platform/ops/MainQueue.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/ions/ChromatographicIon.h"
#include "stored/quantification/LinkActionLaunch.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/ScopedPaneKinds.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/gui/XServerDriver.h"
#include "support/operations/RegisteredRunOperations.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/CollectionPaneKinds.h"
#include "tessivane/displays/kinds/PaneKinds.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/DataEntryController.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/windows/collection/CollectionWindowEnvironment.h"
#include "tessivane/windows/collection/DataCollectionListViewController.h"
#include "tessivane/windows/collection/DataCollectionTableView.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"
#include "tessivane/windows/collection/DataCollectionWindowController.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"

namespace tessivane::testing {
namespace {

constexpr int xdotoolLimitMs = 30'000;

// Runs xdotool to its end; false when it failed.
bool runXdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  return process.waitForFinished(xdotoolLimitMs) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

QStringList pointArguments(QPoint point) { return {QString::number(point.x()), QString::number(point.y())}; }

QImage wholeScreen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

// Three ions eluting in the middle of the run, and the same ions a little off their places.
SyntheticRunSpec threeIonRun() {
  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(40, 0.0, 0.05);
  spec.grid = {500.0, 0.005, 800};
  for (double mz : {501.0, 502.0, 503.0}) spec.ions.push_back(SyntheticIon{.mz = mz, .apexTime = 1.0, .height = 5000.0});
  return spec;
}

class CollectionListDropOnScreen : public SyntheticRunStoreTest {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const char* tool : {"openbox", "xdotool", "xprop"})
      ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
          << tool << " is missing: scripts/setup.sh installs it";
    SyntheticRunStoreTest::SetUp();
    operations_.emplace(delegate_.services());
    registerPaneKinds(kinds_.registry());
    registerCollectionPaneKinds(kinds_.registry());
    paneEnvironment = testPaneEnvironment(&context());
    panes_ = ArrangedCollectionPanes::install(paneEnvironment);
    LinkActionLaunch::setProgressDisplayFactory(delegate_.services(), [] { return ProgressWindowManager::make(); });
    ASSERT_TRUE(startWindowManager(windowManager_)) << "openbox manages the screen";
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
  }
  void TearDown() override {
    window_.reset();
    QApplication::processEvents();
    panes_.cancel();
    LinkActionLaunch::setProgressDisplayFactory(delegate_.services(), nullptr);
    operations_.reset();
    windowManager_.terminate();
    windowManager_.waitForFinished(xdotoolLimitMs);
  }

  // The collection's window in list style, framed by the window manager, once its tables show rows.
  DataCollectionListViewController& showList(DataCollection* collection, std::size_t rows) {
    environment_.autosave = [] {};
    environment_.applicationUndoManager = [this]() -> UndoManager& { return undo_; };
    environment_.isScriptInitiatedOperation = [] { return false; };
    environment_.closesScriptInitiatedPanels = [] { return true; };
    environment_.performAfterDelay = [](double, QObject*, std::function<void()>) {};
    environment_.setDataEntryWindowController = [this](DataEntryController* entry) { keptEntry_ = entry; };
    window_ = std::make_unique<DataCollectionWindowController>(environment_, DataCollectionWindowController::Kind::viewer,
                                                               &menu_);
    DataCollectionViewController& content = window_->windowContentViewController();
    content.setRepresentedObject(collection);
    content.view();
    content.dataViewStyleButton()->button(static_cast<int>(DataCollectionViewController::Style::list))->setChecked(true);
    content.setupViewBox();
    DataCollectionListViewController& list = content.listViewController();
    QWidget* window = window_->window();
    window->setWindowTitle(QStringLiteral("Drops onto the list"));
    window->setGeometry(80, 80, 1000, 600);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([window] { return window->frameGeometry() != window->geometry(); }, guiWaitLimitMs))
        << "the window manager frames the window";
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return list.libraryDataCollectionTableController().count() + list.dataCollectionTableController().count() ==
                 rows;
        },
        guiWaitLimitMs));
    return list;
  }

  static QPoint rowCentre(DataCollectionTableView& table, int row) {
    const QRect cell = table.visualRect(table.model()->index(row, 0));
    return table.viewport()->mapToGlobal(cell.center());
  }
  // The table that shows object and its row there.
  static std::pair<DataCollectionTableView*, int> rowOf(DataCollectionListViewController& list,
                                                        const ManagedObject* object) {
    for (DataCollectionTableView* table : {list.libraryDataCollectionTable(), list.dataCollectionTable()}) {
      DataCollectionTableView::Rows& rows = table == list.libraryDataCollectionTable()
                                                ? list.libraryDataCollectionTableController()
                                                : list.dataCollectionTableController();
      for (std::size_t row = 0; row < rows.count(); ++row)
        if (rows.objectAtArrangedIndex(row).get() == object) return {table, static_cast<int>(row)};
    }
    ADD_FAILURE() << "no row";
    return {list.libraryDataCollectionTable(), 0};
  }

  // Presses the real pointer on the row of dragged and moves it onto the row of target; while the
  // drag is over it, once the list shows its hint, calls whileOver and releases.
  void dragRow(DataCollectionListViewController& list, const ManagedObject* dragged, const ManagedObject* target,
               const std::function<void(QLabel& hint)>& whileOver) {
    const auto [from, fromRow] = rowOf(list, dragged);
    const auto [onto, ontoRow] = rowOf(list, target);
    const QPoint start = rowCentre(*from, fromRow);
    const QPoint end = rowCentre(*onto, ontoRow);
    bool released = false;
    int nudges = 0;
    QTimer whileDragging;
    whileDragging.setInterval(20);
    QObject::connect(&whileDragging, &QTimer::timeout, [&] {
      if (released) return;
      // The drag takes over the pointer only once it has started: it hears of the target at the
      // pointer's next moves, so the pointer keeps moving by a pixel until the hint shows.
      if (list.dropHint() == nullptr) {
        EXPECT_TRUE(runXdotool(QStringList{QStringLiteral("mousemove")} << pointArguments(end + QPoint(++nudges % 2, 0))));
        return;
      }
      released = true;
      EXPECT_TRUE(QTest::qWaitForWindowExposed(list.dropHint(), guiWaitLimitMs));
      whileOver(*list.dropHint());
      EXPECT_TRUE(runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    });
    whileDragging.start();
    QStringList press{QStringLiteral("mousemove")};
    press << pointArguments(start) << QStringLiteral("mousedown") << QStringLiteral("1");
    for (int step = 1; step <= 4; ++step) press << QStringLiteral("mousemove") << pointArguments(start + (end - start) * step / 4);
    press << QStringLiteral("mousemove") << pointArguments(end + QPoint(1, 0));
    // A heavily loaded X server may lose the start of a real drag: the press is given up and made
    // again a few times before the drag counts as showing no hint.
    constexpr int attempts = 3;
    for (int attempt = 1; attempt <= attempts && !released; ++attempt) {
      ASSERT_TRUE(runXdotool(press));
      if (QTest::qWaitFor([&] { return released; }, guiWaitLimitMs / attempts)) break;
      EXPECT_TRUE(runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
      QApplication::processEvents();
    }
    EXPECT_TRUE(released) << "the drag showed no hint";
    QApplication::processEvents();
  }

  Alert* alertSheet() { return dynamic_cast<Alert*>(SheetQueue::forWindow(window_->window()).currentSheet()); }

  std::optional<RegisteredRunOperations> operations_;
  ScopedPaneKinds kinds_;
  Subscription panes_;
  QProcess windowManager_;
  CollectionWindowEnvironment environment_;
  UndoManager undo_;
  MainMenu menu_;
  std::unique_ptr<DataCollectionWindowController> window_;
  DataEntryController* keptEntry_ = nullptr;
  // What the test's panes get.
  PaneEnvironment paneEnvironment;
};

TEST_F(CollectionListDropOnScreen, AnIonGroupIsQuantifiedASearchResultAsksAndMarkerFragmentsAskForANumber) {
  Chromatogram* run = savedRun(threeIonRun()).run;
  ASSERT_NE(run, nullptr);
  run->setChromatogramName("Run 1");
  run->setRawFileName("run-1.raw");
  Chromatogram* parallel = newRun();
  parallel->setChromatogramName("Run with parallel fragmentation");
  parallel->setParallelFragmentation(true);
  auto* ions = *context().insertNewObject<IonGroup>("IonGroup");
  ions->setIonGroupName("Three ions");
  ChromatographicIonSet set;
  for (double mz : {501.0, 502.0, 503.0}) set.push_back(std::make_shared<ChromatographicIon>(mz + 0.003, 1, 0.9));
  ions->setIonSet(std::move(set));
  auto* search = *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
  search->setDatabaseSearchResultName("Search of run 1");
  search->setRawFileName("run-1.raw");
  auto* fragments = *context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
  fragments->setObjectName("Marker fragments");
  auto* collection = *context().insertNewObject<DataCollection>("DataCollection");
  collection->setName("Drops");
  for (ManagedObject* member : std::initializer_list<ManagedObject*>{run, parallel, search, ions, fragments})
    ASSERT_TRUE(collection->addObjectToDataCollection(member));
  save();

  DataCollectionListViewController& list = showList(collection, 5);

  // The ion group: the hint below the run's row while over it; dropped, it is quantified in the run.
  dragRow(list, ions, run, [&](QLabel& hint) {
    EXPECT_EQ(hint.text(), "Quantify chromatographic ions.");
    const auto [table, runRow] = rowOf(list, run);
    const QRect row = table->visualRect(table->model()->index(runRow, 0));
    const int rowBottom = table->viewport()->mapToGlobal(row.bottomLeft()).y();
    EXPECT_GE(hint.geometry().top(), rowBottom) << "the hint lies below the row";
    EXPECT_LE(hint.geometry().top(), rowBottom + row.height()) << "right below it";
    hint.repaint();
    saveScreenshot(wholeScreen(), "list-drop-hint");
  });
  EXPECT_EQ(list.dropHint(), nullptr) << "the hint closes with the drop";
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        ignoreResult(MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(5)),
                     "served while waiting");
        IonVolumeGroup* volumes = ions->ionVolumeGroupForChromatogram(run);
        return volumes != nullptr && volumes->ionVolumeSet().size() == 3;
      },
      guiWaitLimitMs))
      << "the ions are quantified in the run";
  EXPECT_EQ(ions->chromatogram(), run);
  // The quantities reach the context before the save that follows them on the main queue.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        ignoreResult(MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(5)),
                     "served while waiting");
        return !context().hasChanges();
      },
      guiWaitLimitMs))
      << "the quantities are saved";

  // A search result of the same raw file: the retention time question as a sheet of the window.
  dragRow(list, search, run, [](QLabel& hint) { EXPECT_EQ(hint.text(), "Assign sequences to fragment spectra and quantify."); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return alertSheet() != nullptr && alertSheet()->isVisible(); }, guiWaitLimitMs));
  EXPECT_TRUE(QTest::qWaitForWindowExposed(alertSheet(), guiWaitLimitMs));
  alertSheet()->repaint();
  EXPECT_EQ(alertSheet()->messageText(), "Measure retention times locally or keep them static ?");
  saveScreenshot(wholeScreen(), "list-drop-retention-question");
  alertSheet()->done(Alert::firstButtonReturn + 2);  // Cancel
  EXPECT_EQ(search->chromatogram(), nullptr);

  // Marker fragments onto the run with parallel fragmentation: the number entry as a sheet.
  dragRow(list, fragments, parallel, [](QLabel& hint) { EXPECT_EQ(hint.text(), "Determining precursors for the fragments"); });
  DataEntryController* entry = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        entry = dynamic_cast<DataEntryController*>(SheetQueue::forWindow(window_->window()).currentSheet());
        return entry != nullptr && entry->isVisible();
      },
      guiWaitLimitMs));
  EXPECT_EQ(keptEntry_, entry) << "the application keeps the entry while it is shown";
  EXPECT_EQ(entry->numberField()->text(), "30");
  EXPECT_TRUE(QTest::qWaitForWindowExposed(entry, guiWaitLimitMs));
  entry->repaint();
  saveScreenshot(wholeScreen(), "value-entry-sheet");
  entry->cancel();
  EXPECT_EQ(keptEntry_, nullptr);
}

}  // namespace
}  // namespace tessivane::testing
