// The panes of a stored collection on a real X server: a collection with three coloured panes in
// a row, a text pane in a second row and a hidden pane is saved; its arrangement, restored from the
// store, is shown in a test window of the grid, then again after a round trip through the store file (a
// new store stack on the same file). Screenshots go to the build tree; the test checks that the
// same pane colours stand at the same places.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <optional>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "support/gui/ScopedPaneKinds.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/panes/PaneGridTestWindow.h"
#include "support/stored/StoredTestSupport.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/CollectionPaneKinds.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/kinds/PaneKinds.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

namespace tessivane::testing {
namespace {

// A pane filled with the colour its chromatogram group is named after.
class SwatchPane : public DisplayPane {
protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    auto* group = displayManager() != nullptr ? displayManager()->representedObject().storedObject.as<ChromatogramGroup>() : nullptr;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QString::fromStdString(group != nullptr ? group->chromatogramGroupName().value_or("") : "")));
  }
};

class Swatch_DisplayManager : public MemberPane_DisplayManager {
public:
  Swatch_DisplayManager() : MemberPane_DisplayManager("ChromatogramGroup_DisplayManager", "ChromatogramGroupView") {}

protected:
  DisplayPane* makeView() override { return new SwatchPane(); }
};

void registerSwatchKind(PaneKindRegistry& registry) {
  registry.add(PaneKind{
      .tag = "ChromatogramGroup_DisplayManager",
      .version = 1,
      .makeEmpty = [](const PaneEnvironment& environment) { return makeManager<Swatch_DisplayManager>(environment); },
      .factory = [](const PaneEnvironment& environment, const RepresentedObject& object,
                    const Value::Dictionary&) -> PaneKind::Manager {
        auto manager = makeManager<Swatch_DisplayManager>(environment);
        manager->setRepresentedObject(object);
        return manager;
      }});
}

class CollectionPanesOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    registerPaneKinds(paneKinds_.registry());
    registerSwatchKind(paneKinds_.registry());
  }
  void TearDown() override {
    closeStore();
  }

  void openStore() {
    container_ = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
    ASSERT_NE(container_, nullptr);
    paneEnvironment = testPaneEnvironment(&context());
    paneEnvironment.windowServices = &services_;
    panesToken_ = ArrangedCollectionPanes::install(paneEnvironment);
  }
  void closeStore() {
    window_.reset();
    QApplication::processEvents();
    panesToken_.cancel();
    container_.reset();
  }
  ManagedObjectContext& context() { return container_->viewContext(); }
  DataCollection* fetchedCollection() { return dynamic_cast<DataCollection*>(*context().existingObjectWithID(*collectionID_)); }

  // Shows the collection's arrangement in a test window of the grid; its picture and the colours at the
  // centres of its visible panes, row by row.
  std::vector<QRgb> showAndProbe(DataCollection& collection, const char* screenshot) {
    std::shared_ptr<PaneArrangement> arrangement = ArrangedCollectionPanes::of(context())->arrangementOf(collection);
    window_ = std::make_unique<PaneGridTestWindow>(arrangement);
    window_->setGeometry(80, 80, 900, 500);
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get(), guiWaitLimitMs));
    QTest::qWait(50);  // one paint before the picture
    saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), screenshot);
    const QImage picture = window_->grab().toImage();
    std::vector<QRgb> colours;
    for (const auto& row : arrangement->visibleViewControllers())
      for (const auto& manager : row) {
        DisplayPane* pane = manager->view();
        const QPoint centre = pane->mapTo(window_.get(), pane->rect().center());
        colours.push_back(picture.pixel(centre * picture.devicePixelRatio()));
      }
    return colours;
  }

  std::optional<ManagedObjectID> collectionID_;

  // What the test's panes get.
  PaneEnvironment paneEnvironment;

private:
  // The hooks this test sets, put back as they were before it (its kinds too).
  ScopedPaneKinds paneKinds_;
  TemporaryFolder folder_;
  std::unique_ptr<PersistentContainer> container_;
  Subscription panesToken_;
  PaneGridTestWindowServices services_;
  std::unique_ptr<PaneGridTestWindow> window_;
};

TEST_F(CollectionPanesOnScreen, ARestoredArrangementLooksTheSameAfterARoundTripThroughTheStoreFile) {
  openStore();
  auto* collection = *context().insertNewObject<DataCollection>("DataCollection");
  collection->setName("Coloured panes");
  collectionID_ = collection->objectID();
  std::shared_ptr<PaneArrangement> arrangement = ArrangedCollectionPanes::of(context())->arrangementOf(*collection);
  for (const char* colour : {"#c03030", "#30a030", "#3050c0", "#e0a000"}) {
    auto* group = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
    group->setChromatogramGroupName(colour);
    ASSERT_NE(arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = group}, {}), nullptr);
  }
  arrangement->hideViewController(*arrangement->viewControllerAtLocation({3, 0}));  // the amber one
  const Value::Dictionary textBelow{{"typeOfView", Value(std::string("TextView"))},
                                    {"position", Value(Value::Array{Value(0.0), Value(1.0)})}};
  ASSERT_NE(arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = collection}, textBelow), nullptr);
  ASSERT_EQ(PaneArrangement::describeVisibleViewControllers(arrangement->visibleViewControllers()), "2 rows, 4 views");
  arrangement.reset();
  ASSERT_TRUE(context().save().has_value());
  context().reset();
  ArrangedCollectionPanes::of(context())->dropArrangementsWithoutCollection();

  const std::vector<QRgb> before = showAndProbe(*fetchedCollection(), "collection-panes-before");
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(QColor(before[0]), QColor("#c03030"));
  EXPECT_EQ(QColor(before[2]), QColor("#3050c0"));
  EXPECT_EQ(ArrangedCollectionPanes::of(context())->arrangementOf(*fetchedCollection())->numberOfHiddenViews(), 1u);
  ASSERT_TRUE(context().save().has_value());

  closeStore();
  openStore();  // a new store stack on the same file
  DataCollection* again = fetchedCollection();
  ASSERT_NE(again, nullptr);
  const std::vector<QRgb> after = showAndProbe(*again, "collection-panes-after");
  EXPECT_EQ(after, before);
  EXPECT_EQ(ArrangedCollectionPanes::of(context())->arrangementOf(*again)->numberOfHiddenViews(), 1u);
}

}  // namespace
}  // namespace tessivane::testing
