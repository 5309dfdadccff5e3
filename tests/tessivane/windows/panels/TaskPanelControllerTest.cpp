// The task panel on a store: tabs that size the window and carry their tool tips, objects taken from
// the active pane by its kind (and the alerts when there is none), launches that alert and start
// nothing without their objects or with a field that holds no number, the comparison and the
// significance written into the panel, and the simulation with its progress, its errors as one
// alert and its termination reason.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>

#include <memory>
#include <string>
#include <vector>

#include "operations/precursors/PrecursorSelectionOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "stored/ChromatogramMap.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/PeptideID.h"
#include "stored/SpectrumView.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "support/stored/RunStoreTest.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/ui/UserDefaultsController.h"
#include "tessivane/windows/panels/TaskPanelController.h"
#include "tessivane/windows/panels/TaskPanelFakes.h"

namespace tessivane {
namespace {

// Takes the place of the progress window. present() gets each update and keeps what a test can
// read back afterwards: a count of the show updates and the latest message text. Updates of other
// kinds leave both fields as they are.
class CountingProgress final : public ProgressManager {
public:
  int shown = 0;
  std::string message;

protected:
  void present(const ProgressUpdate& update, const ProgressState&) override {
    if (update.kind == ProgressUpdate::Kind::show) ++shown;
    if (update.kind == ProgressUpdate::Kind::messageText) message = update.text;
  }
};

// Everything the controller would reach outside itself is handed over in its Environment, so a
// test can swap the active pane between calls and read alerts from a vector instead of closing
// message boxes.
class TaskPanelControllerTest : public testing::RunStoreTest {
protected:
  // The base class is set up first. The defaults and the pane kinds are registered before the
  // controller is built, because it gets pointers to both and its fields show default values from
  // the start.
  void SetUp() override {
    RunStoreTest::SetUp();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    testing::registerTaskTestPaneKinds(kinds);
    // The lambdas capture the fixture, so the controller must not outlive it. activePane is looked
    // up at each call, which lets a test replace the pane after construction. makeProgressWindow
    // hands out the one shared object, so a test can compare it with the one the simulation holds.
    controller = std::make_unique<TaskPanelController>(TaskPanelController::Environment{
        .context = &context(),
        .defaults = &UserDefaults::standard(),
        .defaultsController = &defaultsController,
        .kinds = &kinds,
        .activePane = [this] { return activePane.get(); },
        .presentAlert = [this](const AlertRequest& alert, QWidget*) { alerts.push_back(alert); },
        .delegate = &delegate_,
        .makeProgressWindow = [this] { return progress; },
        .mainQueue = &MainQueue::shared(),
    });
  }
  // The controller goes first, so the removals below don't reach a live panel. The standard
  // defaults are shared by the whole process: a charge of 3 typed in one test would otherwise
  // still be set when the next one expects the registered value.
  void TearDown() override {
    controller.reset();
    // Controls without a key, told by an empty defaultsKey, have nothing stored and are skipped.
    for (TaskTab tab : allTaskTabs())
      for (const TaskControl& control : taskTabDescription(tab).controls)
        if (!control.defaultsKey.empty()) (void)UserDefaults::standard().removeObjectForKey(control.defaultsKey);
    (void)UserDefaults::standard().removeObjectForKey(displayInfoMessagesKey);
    // Undoes the install made by the simulation test. The installed object is process-wide too and
    // would otherwise stay in place for later tests.
    PrecursorSelectionFiles::install(nullptr);
  }

  // Replaces the pane that the environment's activePane lambda returns. The kind and the shown
  // object are given separately, so a test can pair a kind with an object that doesn't belong to
  // it.
  void showPane(std::string kind, ManagedObject* shown) {
    activePane = testing::taskTestPane(testing::testPaneEnvironment(&context()), std::move(kind), shown);
  }
  // The cast gives null when the tag belongs to another sort of control, and callers use the
  // result unchecked, so pass only tags of line edits.
  QLineEdit* field(TaskTab tab, int tag) const { return qobject_cast<QLineEdit*>(controller->control(tab, tag)); }
  QString nameIn(TaskTab tab, int tag) const { return field(tab, tag)->text(); }
  // Answers "none" for an empty list, since back() on an empty vector is undefined. A failed
  // comparison then prints a readable text.
  std::string lastAlert() const { return alerts.empty() ? std::string("none") : alerts.back().messageText; }

  Chromatogram* namedRun(const char* name) {
    Chromatogram* run = newRun();
    run->setChromatogramName(std::string(name));
    return run;
  }
  // Each pair is m/z and then time. The middle constructor argument is 2 for every ion, so the
  // ions of a test differ in m/z and time alone.
  IonGroup* ionGroup(const char* name, const std::vector<std::pair<double, double>>& ions) {
    auto* group = *context().insertNewObject<IonGroup>("IonGroup");
    group->setIonGroupName(std::string(name));
    ChromatographicIonSet set;
    for (auto [mz, time] : ions) set.push_back(std::make_shared<ChromatographicIon>(mz, 2, time));
    group->setIonSet(std::move(set));
    return group;
  }
  // Inserts one identification per score and links it from its own side through
  // setDatabaseSearchResult. An empty list gives a result without identifications, which is enough
  // for tests that just pick it.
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
  // Plays a click on a pick button: it shows the pane, finds the button by tag on the tab that
  // belongs to the object and passes it as the sender. Earlier alerts stay in the list, so clear
  // them first when the next check must tell an old alert from a new one.
  void pick(TaskObject object, std::string kind, ManagedObject* shown, int buttonTag) {
    showPane(std::move(kind), shown);
    const TaskTab tab = object == TaskObject::chromatogram     ? TaskTab::precursorSelection
                        : object == TaskObject::ionGroup ? TaskTab::ionGroupComparison
                                                         : TaskTab::databaseSearch;
    QWidget* button = controller->control(tab, buttonTag);
    if (object == TaskObject::chromatogram) controller->selectActiveChromatogram(button);
    if (object == TaskObject::ionGroup) controller->selectActiveIonGroup(button);
    if (object == TaskObject::databaseSearch) controller->selectActiveDatabaseSearch(button);
  }

  // Members are destroyed in reverse order of declaration. The controller holds pointers to the
  // registry and the defaults controller, so it has to stay declared after them.
  PaneKindRegistry kinds;
  UserDefaultsController defaultsController{UserDefaults::standard()};
  // Null stands for no active pane at all.
  std::shared_ptr<DisplayPane_DisplayManager> activePane;
  std::vector<AlertRequest> alerts;
  std::shared_ptr<CountingProgress> progress = std::make_shared<CountingProgress>();
  std::unique_ptr<TaskPanelController> controller;
};

TEST_F(TaskPanelControllerTest, TabsSizeTheWindowFromItsTopEdgeAndCarryToolTipsWhileTheSettingIsOn) {
  QWidget* window = controller->window();
  controller->showWindow();
  // Starts from the size that the precursor tab is expected to have below. Going to the search tab
  // must then change width and height, 322 by 564 to 370 by 425, while the corner stays at 120,
  // 80.
  window->setGeometry(120, 80, 322, 564);
  controller->activateDatabaseSearchTabView();
  EXPECT_EQ(window->geometry(), QRect(120, 80, 370, 425));
  EXPECT_EQ(controller->selectedTab(), TaskTab::databaseSearch);
  EXPECT_EQ(controller->tasksWindow().tabView->currentWidget()->objectName(), QStringLiteral("DatabaseSearch"));
  EXPECT_EQ(controller->control(TaskTab::databaseSearch, 5)->toolTip(),
            QStringLiteral("Tolerated false positive rate in the Database Search after thresholding"));
  // A tab the user clicks sizes the window as well.
  controller->tasksWindow().tabView->setCurrentIndex(1);
  // The size is the tab's own and not a step from the previous one: 370 by 425 becomes 345 by 500,
  // again with the corner unmoved.
  EXPECT_EQ(window->geometry(), QRect(120, 80, 345, 500));

  // Switching the setting off is checked after the next tab activation, which has to remove tips
  // that were set while it was on.
  ASSERT_TRUE(UserDefaults::standard().setObject(displayInfoMessagesKey, Value(false)));
  controller->activatePrecursorSelectionTabView();
  EXPECT_EQ(window->geometry(), QRect(120, 80, 322, 564));
  for (int tag = 1; tag <= 10; ++tag)
    EXPECT_TRUE(controller->control(TaskTab::precursorSelection, tag)->toolTip().isEmpty()) << tag;
  EXPECT_TRUE(controller->tasksWindow().excludedPrecursors->toolTip().isEmpty());
  ASSERT_TRUE(UserDefaults::standard().setObject(displayInfoMessagesKey, Value(true)));
  // The new size must differ from the current 322 by 564, because Qt sends no resize event for an
  // unchanged size.
  window->resize(330, 570);  // tool tips are renewed on resize
  EXPECT_EQ(controller->control(TaskTab::precursorSelection, 6)->toolTip(),
            QStringLiteral("Precursors with this charge state will be preferred to other potential precursors for "
                           "selection."));
  EXPECT_EQ(controller->tasksWindow().excludedPrecursors->toolTip(),
            QStringLiteral("List of precursor m/z values that will never be selected."));
}

TEST_F(TaskPanelControllerTest, ParameterFieldsShowAndEditTheirDefaults) {
  EXPECT_EQ(field(TaskTab::precursorSelection, 1)->text(), QStringLiteral("300"));
  EXPECT_EQ(field(TaskTab::precursorSelection, 5)->text(), QStringLiteral("0.6"));
  EXPECT_EQ(field(TaskTab::databaseSearch, 5)->text(), QStringLiteral("0.01"));
  QLineEdit* charge = field(TaskTab::precursorSelection, 6);
  charge->setText(QStringLiteral("3"));
  // setText() doesn't emit editingFinished, so the signal is sent by hand to stand for the user
  // leaving the field.
  emit charge->editingFinished();
  // The stored value is compared as a 64-bit integer, so keeping the text "3" would not pass.
  EXPECT_EQ(UserDefaults::standard().objectForKey("precursorSelection_preferedChargeState"), Value(std::int64_t{3}));
  // Text that is no number of the field's kind leaves the default as it was.
  charge->setText(QStringLiteral("2.5"));
  // "2.5" is a number but not a whole one, so the charge field refuses it and the 3 stored above
  // remains.
  emit charge->editingFinished();
  EXPECT_EQ(UserDefaults::standard().objectForKey("precursorSelection_preferedChargeState"), Value(std::int64_t{3}));
  // A change made elsewhere is shown, the excluded list too, and the list's edits reach its default.
  ASSERT_TRUE(UserDefaults::standard().setObject("ionGroupComparison_mzTolerance", Value(0.25)));
  EXPECT_EQ(field(TaskTab::ionGroupComparison, 5)->text(), QStringLiteral("0.25"));
  // Unlike the line edits, the list needs no finishing signal: the changed text has to be in the
  // default as soon as this call returns.
  controller->tasksWindow().excludedPrecursors->setPlainText(QStringLiteral("445.12 519.14"));
  EXPECT_EQ(UserDefaults::standard().stringForKey("precursorSelection_excludedPrecursors"), "445.12 519.14");
}

TEST_F(TaskPanelControllerTest, TakesTheObjectOfTheActivePaneByItsKindOrSaysWhyNot) {
  Chromatogram* run = namedRun("run A");
  Spectrum* spectrum = addSpectraAt(run, {1.0}).front();
  auto* view = *context().insertNewObject<SpectrumView>("SpectrumView");
  view->setSpectrum(spectrum);
  auto* loose = *context().insertNewObject<Spectrum>("Spectrum");  // a spectrum of no run
  auto* map = *context().insertNewObject<ChromatogramMap>("ChromatogramMap");
  map->setChromatogram(namedRun("run B"));
  IonGroup* group = ionGroup("group 1", {});

  struct Case {
    const char* what;
    const char* kind;
    ManagedObject* shown;
    const char* name;  // shown in tag 9; nullptr: the alert
  };
  const Case cases[] = {
      {"a spectrum pane gives its run", "Spectrum_DisplayManager", view, "run A"},
      {"a spectrum of no run", "Spectrum_DisplayManager", loose, nullptr},
      {"a map pane gives its run", "ChromatogramMap_DisplayManager", map, "run B"},
      {"a precursor pane gives the run it shows", "Precursor_DisplayManager", run, "run A"},
      {"an ion group pane", "IonGroup_DisplayManager", group, nullptr},
      {"a pane of another kind", "Sequence_DisplayManager", run, nullptr},
  };
  for (const Case& c : cases) {
    alerts.clear();
    // Without this, the name left by the case before could pass for a result: the first case
    // writes "run A", and the second must end with an empty field.
    field(TaskTab::precursorSelection, 9)->clear();
    pick(TaskObject::chromatogram, c.kind, c.shown, 10);
    if (c.name == nullptr) {
      EXPECT_EQ(lastAlert(), "No Active Chromatogram found !") << c.what;
      EXPECT_EQ(alerts.back().informativeText,
                "To pick a chromatogram the active view in the main window has to be related to a chromatogram.");
      EXPECT_TRUE(nameIn(TaskTab::precursorSelection, 9).isEmpty()) << c.what;
    } else {
      EXPECT_TRUE(alerts.empty()) << c.what << ": " << lastAlert();
      EXPECT_EQ(nameIn(TaskTab::precursorSelection, 9).toStdString(), c.name) << c.what;
    }
  }
  // The last successful pick was run A from the precursor pane. The two refused picks after it,
  // and the clearing of the field, must have left the remembered ID alone.
  EXPECT_EQ(controller->taskParameter().at(std::string(activeChromatogramKey)), run->objectID());

  // No pane at all.
  activePane.reset();
  alerts.clear();
  controller->selectActiveIonGroup(controller->control(TaskTab::ionGroupComparison, 2));
  EXPECT_EQ(lastAlert(), "No Active Ion Group found.");
  // The button's tag says which group it is; another sender takes nothing.
  IonGroup* other = ionGroup("group 2", {});
  pick(TaskObject::ionGroup, "IonGroup_DisplayManager", group, 2);
  pick(TaskObject::ionGroup, "IonGroup_DisplayManager", other, 4);
  // The kind matches here but the object doesn't, so the kind alone is not enough. The comparison
  // field must go on showing "group 2".
  pick(TaskObject::ionGroup, "IonGroup_DisplayManager", run, 4);  // a run is no ion group
  EXPECT_EQ(lastAlert(), "No Active Ion Group found.");
  pick(TaskObject::ionGroup, "IonGroup_DisplayManager", group, 7);
  EXPECT_EQ(nameIn(TaskTab::ionGroupComparison, 1), QStringLiteral("group 1"));
  EXPECT_EQ(nameIn(TaskTab::ionGroupComparison, 3), QStringLiteral("group 2"));
  EXPECT_EQ(controller->taskParameter().at(std::string(compareIonGroupKey)), other->objectID());

  DatabaseSearchResult* decoy = search("decoy", {});
  pick(TaskObject::databaseSearch, "DatabaseSearch_DisplayManager", decoy, 4);
  // at() throws when the key is absent, so this also checks that the pick was remembered at all.
  EXPECT_EQ(controller->taskParameter().at(std::string(decoyDatabaseSearchKey)), decoy->objectID());
  pick(TaskObject::databaseSearch, "IonGroup_DisplayManager", group, 2);
  EXPECT_EQ(lastAlert(), "No Active Database Search found.");
  // A refused pick must not leave an entry behind, not even an empty one.
  EXPECT_FALSE(controller->taskParameter().contains(realDatabaseSearchKey));

  // Names come back from the remembered IDs when a tab is shown again; a gone object shows none.
  field(TaskTab::ionGroupComparison, 1)->clear();
  // Renaming after the pick shows that the tab reads the name from the object again: a copy kept
  // from the pick would still say "group 2".
  other->setIonGroupName(std::string("group 2 renamed"));
  controller->activateIonGroupComparisonTabView();
  EXPECT_EQ(nameIn(TaskTab::ionGroupComparison, 1), QStringLiteral("group 1"));
  EXPECT_EQ(nameIn(TaskTab::ionGroupComparison, 3), QStringLiteral("group 2 renamed"));
}

TEST_F(TaskPanelControllerTest, LaunchesWithoutTheirObjectsOrWithAFieldThatHoldsNoNumberStartNothing) {
  IonGroup* reference = ionGroup("reference", {{500.0, 7.0}, {600.0, 3.0}});
  IonGroup* compare = ionGroup("compare", {{500.05, 7.1}});
  QTextEdit* result = controller->ionGroupComparisonResult();

  pick(TaskObject::ionGroup, "IonGroup_DisplayManager", reference, 2);
  // pick() reports through the same list, so it is emptied before each launch to make sure the
  // alert read next comes from the launch.
  alerts.clear();
  controller->launchIonGroupComparisonTask();
  EXPECT_EQ(lastAlert(), "Ion Group Comparison has not been launched.");
  EXPECT_EQ(alerts.back().informativeText, "The reference and comparison ion groups have to be chosen first.");
  EXPECT_EQ(alerts.back().style, ReportStyle::critical);

  // A pick deleted since counts as not chosen.
  pick(TaskObject::ionGroup, "IonGroup_DisplayManager", compare, 4);
  // The panel remembers an ID and not the object, so the deletion shows up when the launch looks
  // the ID up.
  ASSERT_TRUE(context().deleteObject(compare).has_value());
  alerts.clear();
  controller->launchIonGroupComparisonTask();
  EXPECT_EQ(lastAlert(), "Ion Group Comparison has not been launched.");

  // A fresh comparison group takes the place of the deleted one, which leaves the bad tolerance as
  // the one reason for refusal.
  IonGroup* kept = ionGroup("compare again", {{500.05, 7.1}});
  pick(TaskObject::ionGroup, "IonGroup_DisplayManager", kept, 4);
  QLineEdit* tolerance = field(TaskTab::ionGroupComparison, 6);
  tolerance->setText(QStringLiteral("abc"));
  alerts.clear();
  controller->launchIonGroupComparisonTask();
  EXPECT_EQ(lastAlert(), "Ion Group Comparison has not been launched.");
  EXPECT_EQ(alerts.back().informativeText, "The time tolerance \"abc\" is not a number.");
  // Still empty after three refused launches, so none of them wrote a partial result.
  EXPECT_TRUE(result->toPlainText().isEmpty());

  // A search result without its decoy search.
  pick(TaskObject::databaseSearch, "DatabaseSearch_DisplayManager", search("real", {40.0}), 2);
  alerts.clear();
  controller->launchDatabaseSearchSignificanceTask();
  EXPECT_EQ(lastAlert(), "Database Search Significance Level has not been determined.");
  // No chromatogram chosen.
  alerts.clear();
  controller->launchPrecursorSelectionTask();
  EXPECT_EQ(lastAlert(), "Precursor selection has not been launched.");
  // The refusal comes before an operation is created, so there is none to ask for.
  EXPECT_EQ(controller->precursorSelection(), nullptr);
}

TEST_F(TaskPanelControllerTest, TheComparisonUsesTheValueBeingTypedAndTheSignificanceWritesItsReport) {
  controller->showWindow();
  pick(TaskObject::ionGroup, "IonGroup_DisplayManager", ionGroup("reference", {{500.0, 7.0}, {600.0, 3.0}}), 2);
  pick(TaskObject::ionGroup, "IonGroup_DisplayManager", ionGroup("compare", {{500.05, 7.4}}), 4);
  controller->activateIonGroupComparisonTabView();
  // 0.3 is being typed over the time tolerance of 0.5: the ion at 7.4 no longer matches 7.0.
  QLineEdit* tolerance = field(TaskTab::ionGroupComparison, 6);
  // Together with setText() and no editingFinished, this is the state in the middle of typing: the
  // default still holds the old tolerance, and the launch itself has to take over the text.
  tolerance->setFocus();
  tolerance->setText(QStringLiteral("0.3"));
  alerts.clear();
  controller->launchIonGroupComparisonTask();
  EXPECT_TRUE(alerts.empty()) << lastAlert();
  EXPECT_EQ(UserDefaults::standard().doubleForKey("ionGroupComparison_timeTolerance"), 0.3);
  // The times 7.0 and 7.4 lie 0.4 apart, within 0.5 but outside 0.3. So 500.0 is listed as well as
  // 600.0, which has no partner at either tolerance. The rows come in the reverse of the order in
  // which the ions were added.
  EXPECT_EQ(controller->ionGroupComparisonResult()->toPlainText().trimmed(), QStringLiteral("600.0\t3.0\n500.0\t7.0"));

  pick(TaskObject::databaseSearch, "DatabaseSearch_DisplayManager", search("real", {30, 50, 20, 40}), 2);
  pick(TaskObject::databaseSearch, "DatabaseSearch_DisplayManager", search("decoy", {25, 35}), 4);
  controller->launchDatabaseSearchSignificanceTask();
  const QString report = qobject_cast<QTextEdit*>(controller->control(TaskTab::databaseSearch, 6))->toPlainText();
  EXPECT_TRUE(report.contains(QStringLiteral("Number of identified peptides: 4"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("Number of decoy peptides: 2"))) << report.toStdString();
}

TEST_F(TaskPanelControllerTest, TheSimulationRunsOnceAtATimeAndItsErrorComesBackAsOneAlert) {
  testing::TemporaryFolder folder{"task-panel"};
  PrecursorSelectionFiles::install(std::make_shared<testing::ScriptedResultsFile>(folder.path() / "results.txt"));
  Chromatogram* run = namedRun("run without description");  // no spectrum model: the simulation fails
  addSpectraAt(run, {1.0, 2.0});
  save();
  pick(TaskObject::chromatogram, "Precursor_DisplayManager", run, 10);
  alerts.clear();

  controller->launchPrecursorSelectionTask();
  // This copy keeps the operation alive, so that the pointer can be compared after the second
  // launch.
  std::shared_ptr<PrecursorSelectionOperation> simulation = controller->precursorSelection();
  ASSERT_NE(simulation, nullptr);
  EXPECT_EQ(progress->message, "Simulating Dynamic Precursor Selection");
  EXPECT_EQ(simulation->progressManager(), progress);
  // The simulation waits for the main thread's save panel, so it is still running here.
  controller->launchPrecursorSelectionTask();
  EXPECT_EQ(lastAlert(), "Precursor selection has not been launched.");
  EXPECT_EQ(alerts.back().informativeText, "The previous simulation of precursor selection is still running.");
  // The same pointer shows that the refused launch did not replace the running simulation.
  EXPECT_EQ(controller->precursorSelection(), simulation);
  // Two launches were asked for, but one reason is held, so the refused launch must not add its
  // own.
  EXPECT_EQ(delegate_.terminationActivityCounter().activeReasons(),
            std::vector<std::string>{std::string(simulationRunningReason)});

  // The refusal's alert has to go first, or the wait below would end at once on it.
  alerts.clear();
  // Waiting runs the event loop, which lets work queued for the main thread proceed, so the
  // simulation can get past the save panel and report its failure.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.empty(); }, testing::guiWaitLimitMs));
  EXPECT_EQ(lastAlert(), "An error occurred when simulating the precursor selection.");
  EXPECT_EQ(alerts.back().style, ReportStyle::critical);
  EXPECT_TRUE(alerts.back().informativeText.starts_with("Reason: ")) << alerts.back().informativeText;
  // A failed run has to give its reason back too, or the application would go on counting the
  // simulation as active.
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
  EXPECT_EQ(delegate_.lastTerminationEnablingReason(), simulationFinishedReason);
}

}  // namespace
}  // namespace tessivane
