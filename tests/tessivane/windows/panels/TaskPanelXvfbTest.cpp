// The task panel on a real X server over a store with a synthetic run and two ion groups in a data
// collection, and a search with its decoy search: each tab is shown with its objects taken from a
// test pane; the simulation runs on the default queue with the real progress window and writes its
// results file; the comparison and the significance write into the panel. The tabs are kept as
// pictures (task-panel-precursor.png, task-panel-comparison.png, task-panel-search.png).
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTextEdit>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "operations/precursors/PrecursorSelectionOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/PeptideID.h"
#include "stored/SpectrumView.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/ui/UserDefaultsController.h"
#include "tessivane/windows/panels/TaskPanelController.h"
#include "tessivane/windows/panels/TaskPanelFakes.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"

namespace tessivane {
namespace {
// A namespace of its own: the unity build joins this file with the other picture tests.
namespace task_panel_picture {

// The real progress window, with a count of the times it was shown.
class WatchedProgressWindow final : public ProgressManager {
public:
  // Atomic, so the test may read the count whichever thread present() runs on.
  std::atomic<int> shown{0};

protected:
  // Passes the kinds of update named below to one call of the window each and drops the others.
  // The state argument is left unnamed because the update alone carries what these calls need.
  void present(const ProgressUpdate& update, const ProgressState&) override {
    using Kind = ProgressUpdate::Kind;
    switch (update.kind) {
      case Kind::messageText:
        window_->setMessageText(update.text);
        break;
      case Kind::maximumIndicatorValue:
        window_->setMaximumIndicatorValue(update.number);
        break;
      case Kind::incrementIndicator:
        window_->incrementProgressbarBy(update.number);
        break;
      case Kind::show:
        // Counted here and not in the window, so the test can tell that the panel asked for the
        // window even if it has closed again by then.
        ++shown;
        window_->showWindow();
        break;
      case Kind::close:
        window_->closeWindow();
        break;
      default:
        break;
    }
  }

private:
  std::shared_ptr<ProgressWindowManager> window_ = ProgressWindowManager::make();
};

// Builds one controller over the store's context. The controller gets plain pointers to fixture
// members and callbacks that capture this, so it must not outlive the fixture.
class TaskPanelOnScreen : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    // Comes first because the controller below is given the address of context().
    SyntheticRunStoreTest::SetUp();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    testing::registerTaskTestPaneKinds(kinds);
    // install() is static, so the scripted file answers for whatever asks through
    // PrecursorSelectionFiles until TearDown() clears it.
    PrecursorSelectionFiles::install(files);
    controller = std::make_unique<TaskPanelController>(TaskPanelController::Environment{
        .context = &context(),
        .defaults = &UserDefaults::standard(),
        .defaultsController = &defaultsController,
        .kinds = &kinds,
        .activePane = [this] { return activePane.get(); },
        .presentAlert = [this](const AlertRequest& alert, QWidget*) { alerts.push_back(alert.messageText); },
        .delegate = &delegate_,
        .makeProgressWindow = [this] { return progress; },
        .mainQueue = &MainQueue::shared(),
    });
  }
  void TearDown() override {
    // Destroyed while the kinds, the defaults controller and the pane it points to are still
    // alive, and before the scripted files are taken away.
    controller.reset();
    PrecursorSelectionFiles::install(nullptr);
  }

  // Window 0 is the whole screen, so the picture holds whatever else is shown there besides the
  // panel.
  void keepPicture(const char* name) {
    QTest::qWait(300);  // let the window manager map and paint the panel
    testing::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), name);
  }
  // Acts as a click on the tab's button with the given tag: the control is passed as the sender,
  // which is how one action can serve two buttons. The kind must be one of taskTestPaneKinds,
  // since the registered tests match on that exact name.
  void pickFrom(const char* kind, ManagedObject* shown, void (TaskPanelController::*action)(QWidget*), TaskTab tab,
                int buttonTag) {
    // Set before the action runs, because the controller asks for the active pane during the
    // action and gets a raw pointer to this member. The assignment also lets go of the pane picked
    // before.
    activePane = testing::taskTestPane(testing::testPaneEnvironment(&context()), kind, shown);
    (controller.get()->*action)(controller->control(tab, buttonTag));
  }
  // The pairs are m/z and time, in that order. The group is made in the store's context and
  // returned as a plain pointer.
  IonGroup* ionGroup(const char* name, const std::vector<std::pair<double, double>>& ions) {
    auto* group = *context().insertNewObject<IonGroup>("IonGroup");
    group->setIonGroupName(std::string(name));
    ChromatographicIonSet set;
    for (auto [mz, time] : ions) set.push_back(std::make_shared<ChromatographicIon>(mz, 2, time));
    group->setIonSet(std::move(set));
    return group;
  }
  // Makes one PeptideID per score and ties it to the search from the identification's side, so
  // five scores give a search with five identified peptides.
  DatabaseSearchResult* search(const char* name, const std::vector<double>& scores) {
    auto* result = *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    result->setDatabaseSearchResultName(std::string(name));
    for (double score : scores) {
      auto* identification = *context().insertNewObject<PeptideID>("PeptideID");
      identification->setScore(score);
      identification->setDatabaseSearchResult(result);
    }
    return result;
  }

  // Declared before files, whose initializer reads folder.path(); members are initialized in the
  // order of declaration.
  testing::TemporaryFolder folder{"task-panel-picture"};
  std::shared_ptr<testing::ScriptedResultsFile> files =
      std::make_shared<testing::ScriptedResultsFile>(folder.path() / "synthetic run-Precursors.txt");
  PaneKindRegistry kinds;
  UserDefaultsController defaultsController{UserDefaults::standard()};
  std::shared_ptr<DisplayPane_DisplayManager> activePane;
  // The same object is handed out whenever the controller asks for a progress window, so its count
  // runs on over the whole test.
  std::shared_ptr<WatchedProgressWindow> progress = std::make_shared<WatchedProgressWindow>();
  // Message texts in the order they were presented; no dialog opens that would block the test.
  std::vector<std::string> alerts;
  std::unique_ptr<TaskPanelController> controller;
};

TEST_F(TaskPanelOnScreen, EachTabRunsItsTaskOnTheStore) {
  // Stops at once on another platform plugin, such as offscreen, where the pictures would not show
  // a real desktop.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(60, 0.0, 0.05);
  spec.ions = {testing::peptideIon(800.4, 2, 1.0, 0.3, 400000.0), testing::peptideIon(802.0, 2, 2.0, 0.3, 300000.0)};
  testing::SyntheticRun run = savedRun(spec);
  ASSERT_NE(run.run, nullptr);
  run.run->setChromatogramName(std::string("synthetic run"));
  auto* collection = *context().insertNewObject<DataCollection>("DataCollection");
  collection->setName(std::string("tasks"));
  IonGroup* reference = ionGroup("reference ions", {{400.7, 1.0}, {401.5, 2.0}, {402.2, 2.5}});
  // The ion at 400.72 and 1.1 is close enough to the reference ion at 400.7 and 1.0 to count as
  // the same one, so the comparison must leave 401.5 and 402.2.
  IonGroup* compare = ionGroup("compare ions", {{400.72, 1.1}});
  for (ManagedObject* member : std::vector<ManagedObject*>{run.run, reference, compare})
    EXPECT_TRUE(collection->addObjectToDataCollection(member)) << member->objectID().uriRepresentation();
  auto* view = *context().insertNewObject<SpectrumView>("SpectrumView");
  // The pane shows a view and not the run itself, so the panel has to find the way from the view's
  // spectrum to the run named above.
  view->setSpectrum(run.spectra[20]);
  save();

  controller->showWindow();
  // The precursor selection on the run of the spectrum pane.
  pickFrom("Spectrum_DisplayManager", view, &TaskPanelController::selectActiveChromatogram,
           TaskTab::precursorSelection, 10);
  EXPECT_EQ(qobject_cast<QLineEdit*>(controller->control(TaskTab::precursorSelection, 9))->text(),
            QStringLiteral("synthetic run"));
  controller->launchPrecursorSelectionTask();
  // The copy keeps the operation alive for the wait and for reading its result, whatever the
  // controller does with its own.
  std::shared_ptr<PrecursorSelectionOperation> simulation = controller->precursorSelection();
  ASSERT_NE(simulation, nullptr);
  // Waits with events being processed. A blocking wait would hold up the main thread, where the
  // progress window and the completion need their turn.
  ASSERT_TRUE(QTest::qWaitFor([&] { return simulation->isFinished(); }, testing::guiWaitLimitMs));
  QTest::qWait(100);  // the completion on the main queue
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(alerts.empty()) << alerts.front();
  EXPECT_GE(progress->shown.load(), 1);
  EXPECT_FALSE(simulation->selectedPrecursors().empty());
  std::ifstream written(folder.path() / "synthetic run-Precursors.txt");
  EXPECT_TRUE(written.good());
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
  keepPicture("task-panel-precursor");

  // The comparison of the two groups.
  controller->activateIonGroupComparisonTabView();
  // Both picks use the same action; tag 2 takes the reference group and tag 4 the group to
  // compare. Swapping them would change the result, which lists reference ions without a match.
  pickFrom("IonGroup_DisplayManager", reference, &TaskPanelController::selectActiveIonGroup,
           TaskTab::ionGroupComparison, 2);
  pickFrom("IonGroup_DisplayManager", compare, &TaskPanelController::selectActiveIonGroup,
           TaskTab::ionGroupComparison, 4);
  controller->launchIonGroupComparisonTask();
  // Read straight after the launch, so the comparison has to finish within the call, unlike the
  // simulation.
  EXPECT_EQ(controller->ionGroupComparisonResult()->toPlainText().trimmed(),
            QStringLiteral("401.5\t2.0\n402.2\t2.5"));
  keepPicture("task-panel-comparison");

  // The significance of a search against its decoy search.
  controller->activateDatabaseSearchTabView();
  // The two searches are made after the last save, so the panel works on objects not yet saved.
  pickFrom("DatabaseSearch_DisplayManager", search("target search", {30, 50, 20, 40, 60}),
           &TaskPanelController::selectActiveDatabaseSearch, TaskTab::databaseSearch, 2);
  pickFrom("DatabaseSearch_DisplayManager", search("decoy search", {25, 35}),
           &TaskPanelController::selectActiveDatabaseSearch, TaskTab::databaseSearch, 4);
  controller->launchDatabaseSearchSignificanceTask();
  const QString report = qobject_cast<QTextEdit*>(controller->control(TaskTab::databaseSearch, 6))->toPlainText();
  // Five is the number of scores in the target search; the two decoy identifications are not
  // counted in. Only this line of the report is checked.
  EXPECT_TRUE(report.contains(QStringLiteral("Number of identified peptides: 5"))) << report.toStdString();
  EXPECT_EQ(controller->window()->size(), QSize(370, 425));
  keepPicture("task-panel-search");
  // Checked again because the alerts of the comparison and the significance have been gathered
  // since the first check.
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

}  // namespace task_panel_picture
}  // namespace
}  // namespace tessivane
