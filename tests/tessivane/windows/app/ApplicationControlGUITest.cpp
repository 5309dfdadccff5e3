// Tests of the GUI half of the application's delegate: the viewer at start and from the Window
// menu, its frame restored from and written to the window state, the restoration of windows it
// does not make, quitting, the end of the program after the alerts before it, questions as modal
// alerts, and the display kinds it registers.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

#include "foundations/ErrorDomains.h"
#include "operations/precursors/PrecursorSelectionFiles.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/UserInteraction.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/ops/Operation.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/ApplicationControl.h"
#include "tessivane/application/IncompatibleStoreQuestion.h"
#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/kinds/PaneKinds.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DataEntryController.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/WindowStateStore.h"
#include "tessivane/windows/app/ApplicationControlGUI.h"
#include "tessivane/windows/app/ApplicationExportActions.h"
#include "tessivane/windows/collection/DataCollectionWindowsManager.h"
#include "tessivane/windows/panels/TaskPanelController.h"
#include "tessivane/windows/app/IntroWindowController.h"
#include "tessivane/windows/app/PreferenceWindowController.h"
#include "tessivane/windows/library/LibraryWindowController.h"
#include "tessivane/windows/panels/IsotopeDistributionWindows.h"
#include "tessivane/windows/panels/ResidueLibraryController.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Runs the desktop application's two halves, ApplicationControlGUI and ApplicationControl, in one
// process and checks what its menus, windows, alerts and quitting do. startUp joins the halves and
// replaces their effects on the outside world with recorders: opened addresses, exit codes,
// delayed tasks and, unless real alerts are asked for, alerts. A test then acts as the user would,
// through the main menu, a window or an alert's button, and reads the recorders, the stored
// context or the written window state. Tests that need no delegate make the GUI half alone, so
// control may be null at the end.
class ApplicationControlGUITest : public ::testing::Test {
protected:
  // The members are constructed before this body runs, so home has its path although it is
  // declared further down. The variable is set before either half exists, and the last argument,
  // 1, replaces the value that an earlier test left.
  ApplicationControlGUITest() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  ~ApplicationControlGUITest() override {
    if (control) {
      // The start-up operations are waited for while both halves still live, so that neither is
      // destroyed under an operation still at work. Tests that made no control have nothing to
      // wait for.
      if (auto operation = control->storeOperation()) (void)operation->waitUntilFinished();
      if (auto operation = control->tidekeeperLaunchOperation()) (void)operation->waitUntilFinished();
    }
    // Left to the members' own order, control would go before gui, and the recorders, declared
    // last, before both. Resetting here takes gui first and keeps the recorders alive, to which
    // the service functions still point through this.
    gui.reset();
    control.reset();
  }

  // Starts both halves, with alerts shown as real sheets unless a test says otherwise, and waits
  // for the viewer.
  void startUp(bool realAlerts = false) {
    ApplicationControlGUI::Services services = ApplicationControlGUI::defaultServices();
    if (!realAlerts) {
      services.presentAlert = [this](const AlertRequest& alert, QWidget*, ApplicationShell::AlertCompletion completion) {
        alerts.push_back(alert.messageText);
        alertStyles.push_back(alert.style);
        alertCompletions.push_back(std::move(completion));
      };
    }
    services.openUrl = [this](const QUrl& url) { openedUrls.push_back(url); };
    services.exit = [this](int code) { exitCodes.push_back(code); };
    services.releaseTimer = releaseTimer;
    // The GUI half comes first because ApplicationControl takes a reference to it; the pointer
    // back is set next, before init starts the work that needs both.
    gui = std::make_unique<ApplicationControlGUI>(services);
    control = std::make_unique<ApplicationControl>(*gui, tessivaneModel(), defaults, MainQueue::shared());
    gui->setApplicationControl(control.get());
    // Both replacements are in place before init: starts of the deletion program are only counted,
    // and the polls of a pending quit run when a test says so.
    control->setDeletionProgramLauncher([this] { ++deletionProgramLaunches; });
    control->setTerminationPollScheduler(&terminationPolls);
    control->init();
    // Waiting by qWaitFor keeps the event loop turning, which the window needs in order to show. A
    // failed ASSERT returns without a value, so this function has to stay void.
    ASSERT_TRUE(QTest::qWaitFor([this] { return viewer() != nullptr && viewer()->isVisible(); }, testing::guiWaitLimitMs));
  }

  QMainWindow* viewer() const {
    // Null before the GUI half or its library window controller exists, which lets startUp ask
    // again and again while it waits.
    return gui && gui->libraryWindowController() ? gui->libraryWindowController()->window() : nullptr;
  }

  void writeWindowState(const std::vector<RestorableWindow>& windows) {
    // Has an effect only before startUp, since the viewer takes its saved frame at the start. The
    // file is the one that the quitting test reads back.
    Data bytes = WindowStateStore::encode(windows);
    std::ofstream(home.path() / "window-state.cbor", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Declared before everything that uses it: the path of defaults is built from it, and it is
  // destroyed last.
  testing::TemporaryFolder home{"tessivane-gui"};
  // Lent to the delegate by startUp, so a value that a test sets here while the program runs is
  // seen by the next command that reads it.
  UserDefaults defaults{home.path() / "defaults.json"};
  std::unique_ptr<ApplicationControlGUI> gui;
  std::unique_ptr<ApplicationControl> control;
  // Waits until the start-up's own operations on both queues are done.
  void waitForStartUpWork() {
    // These two waits block without handling events; the wait after them turns the event loop
    // until both queues are empty. Tests of quitting and autosaving call this first, because an
    // operation left from the start would count as running work and change what they see.
    if (auto operation = control->storeOperation()) (void)operation->waitUntilFinished();
    if (auto operation = control->tidekeeperLaunchOperation()) (void)operation->waitUntilFinished();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return MainQueue::shared().operationCount() == 0 && control->defaultOperationQueue().operationCount() == 0; },
        testing::guiWaitLimitMs));
  }

  std::vector<std::string> alerts;
  std::vector<ReportStyle> alertStyles;
  std::vector<ApplicationShell::AlertCompletion> alertCompletions;
  int deletionProgramLaunches = 0;
  // Handed to control by address, so control has to go first, as the destructor sees to. Each
  // scheduled entry is a pair whose first is the delay asked for; no real time passes.
  testing::RecordingDelayedTaskScheduler terminationPolls;
  std::vector<QUrl> openedUrls;
  std::vector<int> exitCodes;
  // Shared with the services given to the GUI half, so that runAll in a test runs the very tasks
  // the GUI scheduled.
  std::shared_ptr<testing::RecordingDelayedTaskScheduler> releaseTimer =
      std::make_shared<testing::RecordingDelayedTaskScheduler>();
};

TEST_F(ApplicationControlGUITest, ThePreferencesComeFromTheFileMenuAndTheirControllerGoesASecondAfterTheWindowClosed) {
  startUp();
  QAction* item = gui->mainMenu().action(MainMenu::showPreferenceWindowSelector);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  item->trigger();
  PreferenceWindowController* first = gui->preferenceController();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->preferenceWindow()->isVisible());

  first->preferenceWindow()->close();
  // Closing does not let the controller go at once, it only schedules that. The recorder holds the
  // task, which gives the test time to show the window again in between.
  ASSERT_EQ(releaseTimer->scheduled.size(), 1u);
  EXPECT_EQ(releaseTimer->scheduled[0].first, std::chrono::seconds(1));
  item->trigger();  // shown again before the second has passed
  releaseTimer->runAll();
  EXPECT_EQ(gui->preferenceController(), first) << "kept while it shows its window";

  first->preferenceWindow()->close();
  // The release scheduled by the second close now finds the window closed, and the controller
  // goes. From here on first points to a deleted object.
  releaseTimer->runAll();
  EXPECT_EQ(gui->preferenceController(), nullptr);
  item->trigger();
  // Compared with null and not with first, because a new controller may be given the address of
  // the deleted one.
  EXPECT_NE(gui->preferenceController(), nullptr) << "made anew";
}

TEST_F(ApplicationControlGUITest, TheTaskPanelComesFromTheWindowMenuAndIsKeptToTheEnd) {
  startUp();
  QAction* item = gui->mainMenu().action(MainMenu::showTasksPanelSelector);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QStringLiteral("Tasks"));
  EXPECT_TRUE(gui->mainMenu().windowMenu()->actions().contains(item));
  item->trigger();
  TaskPanelController* panel = &gui->taskPanelController();
  EXPECT_TRUE(panel->window()->isVisible());
  EXPECT_EQ(panel->selectedTab(), TaskTab::precursorSelection);
  panel->window()->close();
  item->trigger();
  // The same address after closing shows that this controller is kept, unlike the preferences'
  // one, which is released after its window closes.
  EXPECT_EQ(&gui->taskPanelController(), panel);
  EXPECT_TRUE(panel->window()->isVisible());
  // The simulation's save panel and the opener of its results are the desktop's.
  EXPECT_NE(PrecursorSelectionFiles::installed(), nullptr);
  // Only the GUI half goes here, while control lives on, so it is the GUI's own end that takes the
  // installed object away. The destructor's later reset of the empty pointer does nothing.
  gui.reset();
  EXPECT_EQ(PrecursorSelectionFiles::installed(), nullptr);
}

TEST_F(ApplicationControlGUITest, TheIntroductionShowsOverTheViewerAtTheEndOfTheStartAndGoesWhenClosed) {
  startUp();
  // startUp stops after init, so the test ends the launch itself; the introduction is expected
  // only after that.
  control->applicationDidFinishLaunching();
  IntroWindowController* intro = gui->introductoryWindowController();
  ASSERT_NE(intro, nullptr);
  EXPECT_TRUE(intro->window()->isVisible());
  intro->closeWindow();
  // The controller may go in a later turn of the event loop, so the test waits for it and uses
  // intro no more.
  EXPECT_TRUE(QTest::qWaitFor([this] { return gui->introductoryWindowController() == nullptr; }, testing::guiWaitLimitMs));
}

TEST_F(ApplicationControlGUITest, TheViewerShowsAtStartAndComesBackFromTheWindowMenu) {
  startUp();
  EXPECT_EQ(viewer()->menuBar()->actions().size(), 5);  // File, Edit, View, Window, Help
  viewer()->close();
  EXPECT_FALSE(viewer()->isVisible());
  gui->mainMenu().action(MainMenu::showTessivaneViewerSelector)->trigger();
  EXPECT_TRUE(viewer()->isVisible());
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ApplicationControlGUITest, EveryDisplayKindIsKnownOnceTheGUIIsMade) {
  gui = std::make_unique<ApplicationControlGUI>(ApplicationControlGUI::defaultServices());
  PaneKindRegistry expected;
  // The expected tags come from the registering function itself, filled into a registry of the
  // test's own, so a kind added there is covered without a change here.
  registerPaneKinds(expected);
  // Without this an empty registry would pass, since the loop below would check nothing.
  ASSERT_FALSE(expected.tags().empty());
  for (const std::string& tag : expected.tags()) EXPECT_NE(PaneKindRegistry::shared().kind(tag), nullptr) << tag;
}

// Once the store is open the displays the GUI makes follow the store's main context.
TEST_F(ApplicationControlGUITest, TheDisplaysFollowTheStoresMainContext) {
  startUp();
  EXPECT_EQ(gui->paneEnvironment().mainContext, &control->managedObjectContext());
  if (auto operation = control->storeOperation()) ignoreResult(operation->waitUntilFinished(), "the test only waits");
  if (auto operation = control->tidekeeperLaunchOperation())
    ignoreResult(operation->waitUntilFinished(), "the test only waits");
}

TEST_F(ApplicationControlGUITest, PanesReachTheIsotopeDistributionWindowsThroughTheWindowServicesOfTheirEnvironment) {
  startUp();
  WindowServices* services = gui->paneEnvironment().windowServices;
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(services, gui->dataCollectionWindowsManager());
  auto* windows = dynamic_cast<IsotopeDistributionWindows*>(services->isotopeDistributionWindows());
  ASSERT_NE(windows, nullptr);
  EXPECT_TRUE(windows->windowControllers().empty());
  if (auto operation = control->storeOperation()) ignoreResult(operation->waitUntilFinished(), "the test only waits");
  if (auto operation = control->tidekeeperLaunchOperation())
    ignoreResult(operation->waitUntilFinished(), "the test only waits");
}

TEST_F(ApplicationControlGUITest, TheNumberEntryShownIsKeptUntilItIsLetGoOrDeleted) {
  gui = std::make_unique<ApplicationControlGUI>(ApplicationControlGUI::defaultServices());
  EXPECT_EQ(gui->dataEntryWindowController(), nullptr);
  auto first = std::make_unique<DataEntryController>("NumberOfPrecursorsDataEntry");
  gui->setDataEntryWindowController(first.get());
  EXPECT_EQ(gui->dataEntryWindowController(), first.get());
  // The entry is also found by name among the managed controllers, so the setter and that table
  // have to stay in step, when an entry is set and when it is let go.
  EXPECT_EQ(gui->managedWindowControllers().controller("dataEntryWindowController"), first.get());
  gui->setDataEntryWindowController(nullptr);
  EXPECT_EQ(gui->managedWindowControllers().controller("dataEntryWindowController"), nullptr);
  gui->setDataEntryWindowController(first.get());
  // The test owns the entry and the GUI half was given only a plain pointer. After the deletion
  // the getter has to answer null and not the old address.
  first.reset();
  EXPECT_EQ(gui->dataEntryWindowController(), nullptr) << "a deleted entry is not kept";
}

TEST_F(ApplicationControlGUITest, TheExportActionsAreMadeOnceTheDelegateIsSetAndLentToTheDisplaysWithTheResidueLibrary) {
  gui = std::make_unique<ApplicationControlGUI>(ApplicationControlGUI::defaultServices());
  EXPECT_EQ(gui->exportActions(), nullptr);
  // Destroyed before startUp on purpose: assigning a new GUI half to the pointer would build the
  // second one while the first still lived.
  gui.reset();
  startUp();
  ASSERT_NE(gui->exportActions(), nullptr);
  EXPECT_EQ(gui->paneEnvironment().exportActions, gui->exportActions());
  ASSERT_NE(gui->residueLibraryController(), nullptr);
  EXPECT_EQ(gui->paneEnvironment().residueLibraryWindow, gui->residueLibraryController());
  if (auto operation = control->storeOperation()) ignoreResult(operation->waitUntilFinished(), "the test only waits");
  if (auto operation = control->tidekeeperLaunchOperation())
    ignoreResult(operation->waitUntilFinished(), "the test only waits");
}

TEST_F(ApplicationControlGUITest, TheViewersSavedFrameIsRestoredAndOtherWindowsFailWithError21) {
  // Lies wholly on the tests' screen of 800 x 800 (right edge 200 + 500 = 700, bottom 150 + 400 =
  // 550), so it can come back unchanged, without being moved or narrowed.
  const QRect saved(200, 150, 500, 400);
  writeWindowState({RestorableWindow{.identifier = "Viewer", .frame = saved, .state = {}},
                    RestorableWindow{.identifier = "Elsewhere", .frame = QRect(0, 0, 10, 10), .state = {}}});
  startUp();
  EXPECT_EQ(viewer()->geometry(), saved);
  std::optional<Error> failure;
  // The completion is expected to be called before the call returns. Were it not called, failure
  // would stay empty and the ASSERT below would stop the test.
  gui->restoreWindowWithIdentifier("Elsewhere", {}, [&](QWidget* window, std::optional<Error> error) {
    EXPECT_EQ(window, nullptr);
    failure = std::move(error);
  });
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->is(tessivaneErrorDomain, 21));
  EXPECT_EQ(failure->message(), "Error in restoring the application window.");
}

TEST_F(ApplicationControlGUITest, ADamagedWindowStateStartsWithTheViewersOwnFrame) {
  std::ofstream(home.path() / "window-state.cbor") << "damaged";
  startUp();
  // The own frame, 980 wide, held on the tests' screen of 800 x 800 within its border.
  ASSERT_EQ(viewer()->screen()->availableGeometry(), QRect(0, 0, 800, 800));
  // Worked out: 980 does not fit into 800, so the width becomes 800 less a border of 4 on each
  // side, 792, starting at x = 4. The top and the height stay as the initial frame has them.
  EXPECT_EQ(viewer()->geometry(), QRect(4, LibraryWindowController::initialFrame.y(), 792, LibraryWindowController::initialFrame.height()));
}

// Quitting from the menu, or by the viewer's close button (the last window closed quits), keeps the
// viewer's frame for the next start.
TEST_F(ApplicationControlGUITest, QuitSavesTheMainContextAndTheViewersFrame) {
  // Each round is a whole run of the program in the same home folder. The end of the loop
  // therefore repeats the destructor's steps and clears the recorders; otherwise the second round
  // would find two exit codes and two launches.
  for (const bool byCloseButton : {false, true}) {
    SCOPED_TRACE(byCloseButton ? "the close button" : "the menu");
    startUp();
    // Gives the context an unsaved change, so that hasChanges being false after quitting proves a
    // save.
    Expected<DataCollection*> collection =
        control->managedObjectContext().insertNewObject<DataCollection>("DataCollection");
    ASSERT_TRUE(collection);
    viewer()->setGeometry(QRect(60, 70, 640, 480));
    // Work left from the start would make Quit show its alert and wait, and no exit code would be
    // there to check below.
    waitForStartUpWork();
    if (byCloseButton) {
      // The window is already closed when quit runs, so its frame must still be found then.
      ASSERT_TRUE(viewer()->close());
      gui->quit();  // the program's answer to its last window closed
    } else {
      gui->mainMenu().action(MainMenu::terminateSelector)->trigger();
    }
    // The exit service only records its code and returns, which is why the test can go on and look
    // at what quitting left behind.
    EXPECT_THAT(exitCodes, ElementsAre(0));
    EXPECT_EQ(deletionProgramLaunches, 1);
    EXPECT_FALSE(control->managedObjectContext().hasChanges());
    std::vector<RestorableWindow> written = WindowStateStore(home.path() / "window-state.cbor").read();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].identifier, "Viewer");
    EXPECT_EQ(written[0].frame, QRect(60, 70, 640, 480));
    if (auto operation = control->storeOperation()) (void)operation->waitUntilFinished();
    if (auto operation = control->tidekeeperLaunchOperation()) (void)operation->waitUntilFinished();
    gui.reset();
    control.reset();
    exitCodes.clear();
    deletionProgramLaunches = 0;
  }
}

// Work still running when Quit is chosen: the alert says so, the program goes on, and it ends at the
// first poll after the work and the alert are done, with what the work changed saved and the
// deletion program started once. Quit again meanwhile changes nothing.
TEST_F(ApplicationControlGUITest, QuitWaitsForRunningWorkWithoutBlocking) {
  startUp();
  waitForStartUpWork();
  // Holds the operation at work until set_value. Sharing the future keeps the lambda copyable. If
  // an ASSERT leaves the test early, the promise's destruction also ends the wait, so the
  // operation does not hang.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto work = std::make_shared<BlockOperation>([released] { released.wait(); });
  ASSERT_TRUE(control->defaultOperationQueue().addOperation(work));
  QAction* quit = gui->mainMenu().action(MainMenu::terminateSelector);
  quit->trigger();
  // The second choice finds a quit already pending: one alert and one scheduled poll are expected,
  // not two of each.
  quit->trigger();
  EXPECT_THAT(alerts, ElementsAre("Some tasks are still active."));
  EXPECT_TRUE(exitCodes.empty());
  EXPECT_TRUE(control->terminationIsPending());
  ASSERT_EQ(terminationPolls.scheduled.size(), 1u);
  EXPECT_EQ(terminationPolls.scheduled[0].first, std::chrono::seconds(2));

  release.set_value();
  ASSERT_TRUE(QTest::qWaitFor([this] { return control->defaultOperationQueue().operationCount() == 0; },
                              testing::guiWaitLimitMs));
  // Changed after Quit was chosen, so a save made only at that moment would miss it; the saving
  // has to happen when the program really ends.
  ASSERT_TRUE(control->managedObjectContext().insertNewObject<DataCollection>("DataCollection"));
  // The queue is empty by now but the alert's completion has not been called, so this poll must
  // leave the program running and a later one must still follow.
  terminationPolls.runAll();
  EXPECT_TRUE(exitCodes.empty()) << "the alert is still open";
  alertCompletions.at(0)(AlertRequest::firstButtonReturn);
  terminationPolls.runAll();
  EXPECT_THAT(exitCodes, ElementsAre(0));
  EXPECT_EQ(deletionProgramLaunches, 1);
  EXPECT_FALSE(control->managedObjectContext().hasChanges());
}

// The application-wide commands of the menus: Save, Hide and Show All, the recovery of the store,
// the online site (only a web address opens) and the Debug menu.
TEST_F(ApplicationControlGUITest, TheApplicationsMenuCommandsWork) {
  startUp();
  // Finds the item as a user would have to, present and enabled, before choosing it. An ASSERT
  // that fails in here leaves only the lambda, and the test goes on to its next step.
  auto trigger = [this](std::string_view selector) {
    QAction* action = gui->mainMenu().action(selector);
    ASSERT_NE(action, nullptr) << selector;
    ASSERT_TRUE(action->isEnabled()) << selector;
    action->trigger();
  };
  ASSERT_TRUE(control->managedObjectContext().insertNewObject<DataCollection>("DataCollection"));
  trigger(MainMenu::saveActionSelector);
  EXPECT_FALSE(control->managedObjectContext().hasChanges());

  trigger(MainMenu::hideSelector);
  EXPECT_TRUE(viewer()->isMinimized());
  trigger(MainMenu::unhideAllSelector);
  EXPECT_FALSE(viewer()->isMinimized());

  trigger(MainMenu::recoverFromValidationErrorSelector);
  EXPECT_THAT(alerts, ElementsAre("The Store Appears to be Intact."));
  EXPECT_EQ(alertStyles.back(), ReportStyle::informational) << "good news comes without the warning sign";

  // The address is read from the defaults anew at each choice. Of the three only the last has a
  // web scheme, so three choices leave one opened address.
  for (const char* site : {"javascript:alert(1)", "file:///etc/passwd", "https://tessivane.example/"}) {
    ASSERT_TRUE(defaults.setObject("tessivaneOnlineSite", Value(std::string(site))));
    trigger(MainMenu::showOnlineSiteSelector);
  }
  ASSERT_EQ(openedUrls.size(), 1u);
  EXPECT_EQ(openedUrls[0], QUrl(QStringLiteral("https://tessivane.example/")));

  // For these items the test checks only that they are there, enabled and run to their end; it
  // looks at no result.
  for (std::string_view selector : {MainMenu::countElementsSelector, MainMenu::testEnvironmentForManagedObjectSelector,
                                    MainMenu::testResponderChainSelector})
    trigger(selector);
}

// Autosave waits for launching to end and for both queues to be empty; minimising a window then
// saves.
TEST_F(ApplicationControlGUITest, AutosaveSavesOnlyWhenNothingRuns) {
  startUp();
  waitForStartUpWork();
  ManagedObjectContext& context = control->managedObjectContext();
  ASSERT_TRUE(context.insertNewObject<DataCollection>("DataCollection"));
  // Runs what waits on the main queue, so that a save posted there would have happened before the
  // test checks that none did.
  auto settle = [] { MainQueue::shared().runPendingTasks(); };
  control->autosave();
  settle();
  EXPECT_TRUE(context.hasChanges()) << "still launching";

  // The introduction is shown by default at the end of launching; turning it off first keeps its
  // window out of this test.
  ASSERT_TRUE(defaults.setObject("showIntroductoryWindow", Value(false)));
  control->applicationDidFinishLaunching();
  std::promise<void> release;
  auto work = std::make_shared<BlockOperation>([done = release.get_future().share()] { done.wait(); });
  ASSERT_TRUE(control->defaultOperationQueue().addOperation(work));
  control->autosave();
  settle();
  EXPECT_TRUE(context.hasChanges()) << "an operation runs";
  release.set_value();
  ASSERT_TRUE(QTest::qWaitFor([this] { return control->defaultOperationQueue().operationCount() == 0; },
                              testing::guiWaitLimitMs));

  // Nothing calls autosave here: the change of the window's state has to lead to it. Launching has
  // ended and the queue is empty again, so this time the save goes through.
  viewer()->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !context.hasChanges(); }, testing::guiWaitLimitMs));
}

TEST_F(ApplicationControlGUITest, TheResponderChainIsLoggedToItsEnd) {
  // Two names give three lines: the first responder, the next one, and a last line with no name
  // that marks the end of the chain. An empty chain gives no lines at all, not even that last one.
  EXPECT_THAT(ApplicationControlGUI::responderChainLines({"LibraryWindow", "QMainWindow"}),
              ElementsAre("First responder class: LibraryWindow", "Next responder class: QMainWindow",
                          "Next responder class: "));
  EXPECT_TRUE(ApplicationControlGUI::responderChainLines({}).empty());
}

TEST_F(ApplicationControlGUITest, CheckingTheStoreEndsWithItsResultAlert) {
  startUp();
  QAction* check = gui->mainMenu().action(MainMenu::cleanDatabaseSelector);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->text(), QStringLiteral("Check Application Store"));
  ASSERT_TRUE(check->isEnabled());
  check->trigger();
  // The check's result arrives while the event loop turns, so the alert is waited for and not
  // expected as soon as the item is chosen.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts.empty(); }, testing::guiWaitLimitMs));
  EXPECT_THAT(alerts, ElementsAre("Application store successfully checked."));
}

TEST_F(ApplicationControlGUITest, TheProgramEndsOnlyOnceTheAlertsBeforeItAreAnswered) {
  startUp(/*realAlerts=*/true);
  std::vector<std::int64_t> answers;
  gui->presentAlert(IncompatibleStoreQuestion::alert(std::nullopt), [&](std::int64_t code) { answers.push_back(code); });
  // Asked for while the question is still open, so the end must be held back; the code 1 has to be
  // kept until then.
  gui->terminate(1);
  auto* alert = dynamic_cast<Alert*>(SheetQueue::forWindow(viewer()).currentSheet());
  ASSERT_NE(alert, nullptr);
  auto* accessory = qobject_cast<QTextBrowser*>(alert->accessoryView());
  ASSERT_NE(accessory, nullptr);
  EXPECT_EQ(accessory->size(), QSize(300, 30));
  EXPECT_FALSE(accessory->toHtml().contains(QStringLiteral("href")));
  EXPECT_TRUE(exitCodes.empty());
  // The second button, index 1, stands for removing the old data. The answer and then the exit are
  // both expected by the time the click returns.
  QTest::mouseClick(alert->buttons()[1], Qt::LeftButton);
  EXPECT_THAT(answers, ElementsAre(IncompatibleStoreQuestion::removeOldDataResponse));
  EXPECT_THAT(exitCodes, ElementsAre(1));
}

// A link of an alert with its own handler ends the alert as its first button would, then hands the
// link on (to open a panel of its own, say); without a handler only web addresses are opened.
TEST_F(ApplicationControlGUITest, AnAlertsOwnLinkEndsItAndGoesToItsHandler) {
  startUp(/*realAlerts=*/true);
  TextAttributes linked;
  linked.link = "tessivane-spectrum-descriptions:";
  AttributedText note("Click ");
  note.append("here", linked);
  std::vector<std::int64_t> answers;
  std::vector<std::string> links;
  AlertRequest request{.style = ReportStyle::critical, .messageText = "No description", .accessoryText = note};
  request.linkActivated = [&](const std::string& link) {
    // Checked inside the handler, because only there can the order be seen: the completion must
    // already have received the first button's code.
    EXPECT_THAT(answers, ElementsAre(AlertRequest::firstButtonReturn)) << "the alert ended first";
    links.push_back(link);
  };
  gui->presentAlert(request, [&](std::int64_t code) { answers.push_back(code); });
  auto* alert = dynamic_cast<Alert*>(SheetQueue::forWindow(viewer()).currentSheet());
  ASSERT_NE(alert, nullptr);
  auto* accessory = qobject_cast<QTextBrowser*>(alert->accessoryView());
  ASSERT_NE(accessory, nullptr);
  // The signal is emitted directly, which spares the test from finding the link's place in the
  // laid out text.
  emit accessory->anchorClicked(QUrl(QStringLiteral("tessivane-spectrum-descriptions:")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !links.empty(); }, testing::guiWaitLimitMs));
  EXPECT_THAT(links, ElementsAre("tessivane-spectrum-descriptions:"));
  EXPECT_EQ(SheetQueue::forWindow(viewer()).currentSheet(), nullptr);
  EXPECT_TRUE(openedUrls.empty());
}

// Answers the next modal alert with the button at index once it shows: from a timer, since the
// alert runs its own event loop. Keeps the texts of the alert in seen, and calls atAnswer first.
void answerNextModalAlert(std::size_t index, std::vector<QString>& seen, std::function<void()> atAnswer = {}) {
  // Made on the heap without a parent because it outlives this function; it deletes itself once it
  // has answered. The list seen is held by reference and has to live until then.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, index, &seen, atAnswer = std::move(atAnswer)] {
    auto* alert = dynamic_cast<Alert*>(QApplication::activeModalWidget());
    // Until the alert is visible and has a button at index, the timer simply tries again 10 ms
    // later, so this may be called before the alert exists.
    if (alert == nullptr || !alert->isVisible() || index >= alert->buttons().size()) return;
    // Stopped before the click, so that it cannot fire again and answer a following alert.
    // deleteLater and not delete, because this lambda and its captures belong to the timer's
    // connection and are still in use.
    timer->stop();
    timer->deleteLater();
    seen.push_back(alert->messageText() + QStringLiteral(" / ") + alert->informativeText());
    if (atAnswer) atAnswer();
    QTest::mouseClick(alert->buttons()[index], Qt::LeftButton);
  });
  timer->start();
}

// Questions of shared code are modal alerts on the main thread: a worker that asks waits for the
// user's answer while the main thread goes on; the main thread asking is answered in the alert's
// own loop.
TEST_F(ApplicationControlGUITest, AQuestionIsAModalAlertAnsweredOnTheMainThreadFromAnyThread) {
  startUp(/*realAlerts=*/true);
  // An answer is an index into buttons. The worker is given 1, Keep, which differs from the
  // unattended answer 2, so its result can only come from the click.
  const Question question{.style = ReportStyle::warning,
                          .messageText = "Quantify again?",
                          .informativeText = "The chromatogram was quantified before.",
                          .buttons = {"Quantify", "Keep", "Cancel"},
                          .unattendedAnswer = 2};
  UserInteraction& interaction = control->services().userInteraction();
  const QString shown = QStringLiteral("Quantify again? / The chromatogram was quantified before.");

  std::vector<QString> seen;
  // launch::async forces a thread of its own; a deferred task would run in get, on the main
  // thread, and test the wrong case.
  std::future<std::size_t> workerAnswer = std::async(std::launch::async, [&] { return interaction.ask(question); });
  bool workerWaitedForTheUser = false;
  answerNextModalAlert(1, seen, [&] {
    // Runs while the alert is open and before the click. A timeout of zero seconds means that ask
    // has not yet returned on the worker.
    workerWaitedForTheUser = workerAnswer.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
  });
  // The main thread has to turn its event loop here, since the alert is shown and answered in it.
  // Calling get straight away would block that loop, and worker and main thread would wait for
  // each other.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return workerAnswer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      testing::guiWaitLimitMs));
  EXPECT_EQ(workerAnswer.get(), 1u);
  EXPECT_TRUE(workerWaitedForTheUser);

  // Set up before ask, which on the main thread does not return until the alert is answered; the
  // timer fires inside the alert's own loop.
  answerNextModalAlert(2, seen);
  EXPECT_EQ(interaction.ask(question), 2u);
  EXPECT_THAT(seen, ElementsAre(shown, shown));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ApplicationControlGUITest, HelpIsDisabledWithoutTheHelpBook) {
  startUp();
  // The expectation below holds only where no help index is installed, so the test makes sure of
  // that first.
  ASSERT_FALSE(fs::exists(ApplicationControlGUI::helpIndexFile()));
  EXPECT_FALSE(gui->mainMenu().action(MainMenu::showHelpSelector)->isEnabled());
}

}  // namespace
}  // namespace tessivane
