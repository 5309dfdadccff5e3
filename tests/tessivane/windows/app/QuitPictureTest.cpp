// Quit while a long operation runs, on a real X server with the application's delegate and real
// alerts: the alert that tasks are still active shows (kept as a picture), the program goes on,
// and it ends once the operation is done and the alert dismissed, with the change the operation
// left saved in the store.
//
// Only structure is tested: the alert's text, the exit and the store.
#include <future>
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>

#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/ApplicationControl.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/windows/app/ApplicationControlGUI.h"
#include "tessivane/windows/library/LibraryWindowController.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;

class QuitPicture : public ::testing::Test {
protected:
  QuitPicture() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  ~QuitPicture() override {
    release.set_value();
    if (control) {
      if (auto operation = control->storeOperation()) (void)operation->waitUntilFinished();
      if (auto operation = control->tidekeeperLaunchOperation()) (void)operation->waitUntilFinished();
    }
    gui.reset();
    control.reset();
  }

  QMainWindow* viewer() const {
    return gui && gui->libraryWindowController() ? gui->libraryWindowController()->window() : nullptr;
  }

  testing::TemporaryFolder home{"tessivane-quit"};
  UserDefaults defaults{home.path() / "defaults.json"};
  std::unique_ptr<ApplicationControlGUI> gui;
  std::unique_ptr<ApplicationControl> control;
  std::vector<int> exitCodes;
  int deletionProgramLaunches = 0;
  std::promise<void> release;
};

TEST_F(QuitPicture, QuitWaitsForALongOperationAndTheAlert) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  ApplicationControlGUI::Services services = ApplicationControlGUI::defaultServices();
  services.exit = [this](int code) { exitCodes.push_back(code); };
  gui = std::make_unique<ApplicationControlGUI>(services);
  control = std::make_unique<ApplicationControl>(*gui, tessivaneModel(), defaults, MainQueue::shared());
  gui->setApplicationControl(control.get());
  control->setDeletionProgramLauncher([this] { ++deletionProgramLaunches; });
  control->init();
  ASSERT_TRUE(QTest::qWaitFor([this] { return viewer() != nullptr && viewer()->isVisible(); }, testing::guiWaitLimitMs));

  // The long operation leaves a new data collection in the main context when it is done.
  ManagedObjectContext& context = control->managedObjectContext();
  ASSERT_TRUE(control->saveMainContext());
  Expected<std::size_t> before = context.countForFetchRequest(FetchRequest{.entityName = "DataCollection"});
  ASSERT_TRUE(before);
  std::shared_future<void> released = release.get_future().share();
  auto longWork = std::make_shared<BlockOperation>([released] { released.wait(); });
  longWork->setCompletionBlock([&context] {
    MainQueue::shared().post([&context] { (void)context.insertNewObject<DataCollection>("DataCollection"); });
  });
  ASSERT_TRUE(control->defaultOperationQueue().addOperation(longWork));

  gui->mainMenu().action(MainMenu::terminateSelector)->trigger();
  Alert* alert = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (alert = dynamic_cast<Alert*>(SheetQueue::forWindow(viewer()).currentSheet())) != nullptr && alert->isVisible(); },
      testing::guiWaitLimitMs));
  EXPECT_EQ(alert->messageText(), QStringLiteral("Some tasks are still active."));
  EXPECT_EQ(alert->informativeText(), QStringLiteral("The application will terminate when they are completed."));
  QTest::qWait(300);  // the alert's first paint
  testing::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "quit-tasks-active");
  EXPECT_TRUE(exitCodes.empty());
  EXPECT_TRUE(viewer()->isVisible()) << "the program goes on while it waits";

  release.set_value();
  release = std::promise<void>();  // the fixture releases again on its way out
  ASSERT_TRUE(QTest::qWaitFor([&] { return context.hasChanges(); }, testing::guiWaitLimitMs));
  QTest::mouseClick(alert->buttons()[0], Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !exitCodes.empty(); }, testing::guiWaitLimitMs));
  EXPECT_THAT(exitCodes, ElementsAre(0));
  EXPECT_EQ(deletionProgramLaunches, 1);
  EXPECT_FALSE(context.hasChanges());
  Expected<std::size_t> collections = context.countForFetchRequest(FetchRequest{.entityName = "DataCollection"});
  ASSERT_TRUE(collections);
  EXPECT_EQ(*collections, *before + 1) << "the operation's collection is stored";
}

}  // namespace
}  // namespace tessivane
