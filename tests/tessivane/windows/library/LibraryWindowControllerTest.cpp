// Tests of the viewer window as it stands: the stored chromatograms and data collections listed by
// name, the list read again when the data library changes, whichever thread says so, and a run
// double-clicked opened through the window services.
#include <cstdlib>
#include <memory>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTreeWidget>

#include "foundations/StoreStartup.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/library/LibraryWindowController.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> namesUnder(const QTreeWidgetItem& node) {
  std::vector<std::string> names;
  for (int index = 0; index < node.childCount(); ++index) names.push_back(node.child(index)->text(0).toStdString());
  return names;
}

// Window services that note what they were asked to open, and open nothing.
class RecordingWindowServices : public WindowServices {
public:
  PaneWindow* paneWindowOf(const QWidget*) const override { return nullptr; }
  PaneWindow* addWindowFor(DataCollection* collection, const RepresentedObject& dataObject,
                           const Value::Dictionary& context) override {
    opened.push_back({collection, dataObject.storedObject.get(), context.empty()});
    return nullptr;
  }
  std::unique_ptr<PaneWindow> makeZoomWindow(DataCollection*, const std::shared_ptr<DisplayPane_DisplayManager>&) override {
    return nullptr;
  }
  struct Opened {
    DataCollection* collection;
    ManagedObject* object;
    bool withoutContext;
  };
  std::vector<Opened> opened;
};

class LibraryWindowControllerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::setenv("TESSIVANE_HOME", home.path().c_str(), 1);
    Expected<StoreStack> made = makeStoreStack(tessivaneModel());
    ASSERT_TRUE(made) << made.error().description();
    stack = std::move(*made);
    ASSERT_TRUE(loadStoreUnlessLoaded(*stack.container));
  }

  ManagedObjectContext& context() { return stack.container->viewContext(); }

  DataCollection* addCollection(std::optional<std::string> name, bool destinedForDeletion = false) {
    Expected<DataCollection*> collection = context().insertNewObject<DataCollection>("DataCollection");
    EXPECT_TRUE(collection) << collection.error().description();
    if (!collection) return nullptr;
    (*collection)->setName(std::move(name));
    (*collection)->setDestinedForDeletion(destinedForDeletion);
    return *collection;
  }

  Chromatogram* addChromatogram(std::string name) {
    Expected<Chromatogram*> chromatogram = context().insertNewObject<Chromatogram>("Chromatogram");
    EXPECT_TRUE(chromatogram) << chromatogram.error().description();
    if (!chromatogram) return nullptr;
    (*chromatogram)->setChromatogramName(std::move(name));
    return *chromatogram;
  }

  testing::TemporaryFolder home{"tessivane-viewer"};
  StoreStack stack;
  MainMenu menu;
};

TEST_F(LibraryWindowControllerTest, ListsStoredObjectsByNameWithoutThoseMarkedForDeletion) {
  addChromatogram("Run B");
  addChromatogram("Run A");
  addCollection("Liver");
  addCollection(std::nullopt);
  addCollection("Going", true);
  LibraryWindowController controller(context(), menu);
  QTreeWidget* list = controller.tableOfContentView();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("CHROMATOGRAMS"));
  EXPECT_THAT(namesUnder(*list->topLevelItem(0)), ElementsAre("Run A", "Run B"));
  EXPECT_THAT(namesUnder(*list->topLevelItem(1)), ElementsAre("Data Collection", "Liver"));
  EXPECT_EQ(controller.window()->menuBar()->actions().size(), 5);  // File, Edit, View, Window, Help
}

TEST_F(LibraryWindowControllerTest, ADataLibraryChangeFromAWorkerReloadsTheList) {
  LibraryWindowController controller(context(), menu);
  QTreeWidgetItem* collections = controller.tableOfContentView()->topLevelItem(1);
  EXPECT_EQ(collections->childCount(), 0);
  addCollection("New");
  std::thread worker([] {
    for (int index = 0; index < 3; ++index) {
      NotificationCenter::defaultCenter().post(std::string(LibraryWindowController::dataLibraryChangedNotification));
    }
  });
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return collections->childCount() == 1; }, testing::guiWaitLimitMs));
  EXPECT_THAT(namesUnder(*collections), ElementsAre("New"));
}

TEST_F(LibraryWindowControllerTest, AReloadQueuedForAControllerThatIsGoneDoesNothing) {
  auto controller = std::make_unique<LibraryWindowController>(context(), menu);
  NotificationCenter::defaultCenter().post(std::string(LibraryWindowController::dataLibraryChangedNotification));
  controller.reset();
  bool drained = false;
  MainQueue::shared().post([&] { MainQueue::shared().post([&] { drained = true; }); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return drained; }, testing::guiWaitLimitMs));
}

TEST_F(LibraryWindowControllerTest, ADoubleClickedRunOrCollectionOpensThroughTheWindowServicesAndHeadingsOpenNothing) {
  Chromatogram* run = addChromatogram("Run A");
  DataCollection* liver = addCollection("Liver");
  ASSERT_TRUE(context().save().has_value());
  RecordingWindowServices services;
  WindowServices::setShared(&services);
  LibraryWindowController controller(context(), menu);
  QTreeWidget* list = controller.tableOfContentView();
  controller.window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
  // A double click as the user makes it: a click, then the second press.
  const auto doubleClick = [list](QTreeWidgetItem* item) {
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  };
  doubleClick(list->topLevelItem(0)->child(0));
  ASSERT_EQ(services.opened.size(), 1u);
  EXPECT_EQ(services.opened.front().collection, nullptr);
  EXPECT_EQ(services.opened.front().object, run);
  EXPECT_TRUE(services.opened.front().withoutContext) << "the display factory chooses the run's display";

  doubleClick(list->topLevelItem(1)->child(0));
  ASSERT_EQ(services.opened.size(), 2u);
  EXPECT_EQ(services.opened.back().collection, liver) << "a collection opens a viewer window of its own";
  EXPECT_EQ(services.opened.back().object, nullptr);
  controller.openObjectOfItem(*list->topLevelItem(0));
  EXPECT_EQ(services.opened.size(), 2u) << "a heading opens nothing";

  WindowServices::setShared(nullptr);
  controller.openObjectOfItem(*list->topLevelItem(0)->child(0));  // without services: a log line
  EXPECT_EQ(services.opened.size(), 2u);
}

}  // namespace
}  // namespace tessivane
