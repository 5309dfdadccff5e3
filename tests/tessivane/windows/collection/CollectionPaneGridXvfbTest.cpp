// The pane grid of a stored collection on a real X server: five coloured panes in rows of two and
// three in a 601 x 403 window, the second of the first row active; a click activates another,
// Delete removes it and Edit > Undo brings it back, active. Pixel probes at the layout rules'
// frames read each pane's colour and the active and inactive backgrounds around it. Then panes
// dragged by their mover with the real pointer (xdotool): onto another's left edge it moves there,
// with Option a copy of its group opens as a new pane; and the View menu makes a sequence pane.
// Screenshots go to the build tree.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <optional>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/Sequence.h"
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
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/PaneControlDrawingSource.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/PaneCreateActions.h"
#include "tessivane/windows/collection/rules/PaneGridLayout.h"

namespace tessivane::testing {
namespace {

constexpr int swatchInset = 8;

// A pane showing its background in a frame around the colour its chromatogram group is named after.
class SwatchPane : public DisplayPane {
protected:
  void paintEvent(QPaintEvent* event) override {
    DisplayPane::paintEvent(event);
    auto* group = displayManager() != nullptr ? displayManager()->representedObject().storedObject.as<ChromatogramGroup>() : nullptr;
    QPainter painter(this);
    painter.fillRect(rect().adjusted(swatchInset, swatchInset, -swatchInset, -swatchInset),
                     QColor(QString::fromStdString(group != nullptr ? group->chromatogramGroupName().value_or("") : "")));
  }
};

class Swatch_DisplayManager : public MemberPane_DisplayManager {
public:
  Swatch_DisplayManager() : MemberPane_DisplayManager("ChromatogramGroup_DisplayManager", "ChromatogramGroupView") {}

protected:
  DisplayPane* makeView() override { return new SwatchPane(); }
};

void registerSwatchKind(PaneKindRegistry& registry) {
  // Groups show their colour; sequences, the View menu's, show none.
  for (const char* tag : {"ChromatogramGroup_DisplayManager", "Sequence_DisplayManager"})
    registry.add(PaneKind{
        .tag = tag,
        .version = 1,
        .makeEmpty = [](const PaneEnvironment& environment) { return makeManager<Swatch_DisplayManager>(environment); },
        .factory = [](const PaneEnvironment& environment, const RepresentedObject& object,
                      const Value::Dictionary&) -> PaneKind::Manager {
          auto manager = makeManager<Swatch_DisplayManager>(environment);
          manager->setRepresentedObject(object);
          return manager;
        }});
}

// Runs xdotool to its end; false when it failed.
bool xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  return process.waitForFinished(guiWaitLimitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList screenPoint(QPoint point) { return {QString::number(point.x()), QString::number(point.y())}; }

class CollectionPaneGridOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    registerPaneKinds(paneKinds_.registry());
    registerSwatchKind(paneKinds_.registry());
    container_ = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
    ASSERT_NE(container_, nullptr);
    paneEnvironment = testPaneEnvironment(&context());
    paneEnvironment.windowServices = &services_;
    panesToken_ = ArrangedCollectionPanes::install(paneEnvironment);
  }
  void TearDown() override {
    window_.reset();
    QApplication::processEvents();
    panesToken_.cancel();
    container_.reset();
  }
  ManagedObjectContext& context() { return container_->viewContext(); }

  // The frames of the layout rules for the grid's rows, in the grid view's coordinates.
  std::vector<std::vector<Rect>> ruleFrames() const {
    std::vector<std::vector<bool>> attached;
    for (const auto& row : window_->arrangement().visibleViewControllers()) attached.emplace_back(row.size(), true);
    const QSize size = window_->gridView()->size();
    const PaneGridLayout::Frames frames = PaneGridLayout::layOut(Size{static_cast<double>(size.width()), static_cast<double>(size.height())},
                                                                 DataCollectionGraphicsView::sliderBandHeight, attached, {});
    std::vector<std::vector<Rect>> rows;
    for (const auto& row : frames.rows) {
      rows.emplace_back();
      for (const std::optional<Rect>& frame : row) rows.back().push_back(frame.value_or(Rect{}));
    }
    return rows;
  }

  // Each pane's colour at its frame's centre and its background just inside the frame, row by row.
  void expectPanesAtTheirFrames(const QImage& picture) {
    const auto& managers = window_->arrangement().visibleViewControllers();
    const std::vector<std::vector<Rect>> frames = ruleFrames();
    ASSERT_EQ(frames.size(), managers.size());
    for (std::size_t row = 0; row < managers.size(); ++row)
      for (std::size_t column = 0; column < managers[row].size(); ++column) {
        DisplayPane* pane = managers[row][column]->view();
        const Rect& frame = frames[row][column];
        EXPECT_EQ(pane->geometry(), QRect(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
                                          static_cast<int>(frame.height)));
        auto* group = managers[row][column]->representedObject().storedObject.as<ChromatogramGroup>();
        const QPoint centre(static_cast<int>(frame.x + frame.width / 2), static_cast<int>(frame.y + frame.height / 2));
        const QPoint border(static_cast<int>(frame.x) + swatchInset / 2, static_cast<int>(frame.y) + swatchInset / 2);
        const QColor background = pane == window_->grid()->activeView() ? activeBackgroundColor() : inactiveBackgroundColor();
        const auto at = [&](QPoint point) { return picture.pixelColor(window_->gridView()->mapTo(window_.get(), point) * picture.devicePixelRatio()); };
        EXPECT_EQ(at(centre).rgb(), QColor(QString::fromStdString(*group->chromatogramGroupName())).rgb()) << row << ", " << column;
        EXPECT_EQ(at(border).rgb(), background.rgb()) << row << ", " << column;
      }
  }

  // The names of the chromatogram groups the panes show, row by row.
  std::vector<std::vector<std::string>> colours() const {
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : window_->arrangement().visibleViewControllers()) {
      rows.emplace_back();
      for (const auto& manager : row) {
        auto* group = manager->representedObject().storedObject.as<ChromatogramGroup>();
        rows.back().push_back(group != nullptr ? group->chromatogramGroupName().value_or("") : "");
      }
    }
    return rows;
  }

  // The mover icon of pane, in screen coordinates.
  QPoint moverOf(DisplayPane& pane) const {
    for (int y = 0; y < 40; ++y)
      for (int x = pane.width() - 1; x > pane.width() - 100; --x)
        if (pane.paneControls().elementAt(QPointF(x + 0.5, y + 0.5)) == PaneControlDrawingSource::moverKey) return pane.mapToGlobal(QPoint(x - 2, y + 2));
    ADD_FAILURE() << "no mover icon";
    return {};
  }

  // Presses the real pointer on dragged's mover and moves it to the point at (fx, fy) of target's
  // widget rectangle; once the indicator shows, takes the screenshot (when named) and releases.
  // With option the logical Option key is held throughout.
  void dragByTheMover(DisplayPane& dragged, DisplayPane& target, double fx, double fy, bool option, const char* indicatorScreenshot) {
    const QPoint from = moverOf(dragged);
    const QPoint to = target.mapToGlobal(QPoint(static_cast<int>(fx * target.width()), static_cast<int>(fy * target.height())));
    const QString key = ModifierMap::keyNameOfOption() == QStringLiteral("Alt") ? QStringLiteral("alt") : QStringLiteral("super");
    DrawContainer* front = window_->gridView()->frontView();
    bool released = false;
    QTimer whileDragging;
    whileDragging.setInterval(20);
    QObject::connect(&whileDragging, &QTimer::timeout, [&] {
      if (released || front->drawElements().empty()) return;
      released = true;
      front->repaint();
      if (indicatorScreenshot != nullptr) saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), indicatorScreenshot);
      EXPECT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    });
    whileDragging.start();
    QStringList press{QStringLiteral("mousemove")};
    press << screenPoint(from);
    if (option) press << QStringLiteral("keydown") << key;
    press << QStringLiteral("mousedown") << QStringLiteral("1");
    const QPoint halfway = (from + to) / 2;
    press << QStringLiteral("mousemove") << screenPoint(halfway) << QStringLiteral("mousemove") << screenPoint(to - QPoint(1, 0))
          << QStringLiteral("mousemove") << screenPoint(to);
    ASSERT_TRUE(xdotool(press));
    EXPECT_TRUE(QTest::qWaitFor([&] { return released; }, guiWaitLimitMs)) << "the drag showed no indicator";
    if (!released) {
      EXPECT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    }
    if (option) {
      EXPECT_TRUE(xdotool({QStringLiteral("keyup"), key}));
    }
    QApplication::processEvents();
  }

  QImage pictureAfterPaint(const char* screenshot) {
    QTest::qWait(50);  // one paint before the picture
    saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), screenshot);
    return window_->grab().toImage();
  }

  std::unique_ptr<PaneGridTestWindow> window_;

  // What the test's panes get.
  PaneEnvironment paneEnvironment;

private:
  // The hooks this test sets, put back as they were before it (its kinds too).
  ScopedPaneKinds paneKinds_;
  TemporaryFolder folder_;
  std::unique_ptr<PersistentContainer> container_;
  Subscription panesToken_;
  PaneGridTestWindowServices services_;
};

TEST_F(CollectionPaneGridOnScreen, FivePanesAClickADeleteAndAnUndo) {
  auto* collection = *context().insertNewObject<DataCollection>("DataCollection");
  collection->setName("Five panes");
  ASSERT_TRUE(context().save().has_value());
  window_ = std::make_unique<PaneGridTestWindow>(ArrangedCollectionPanes::of(context())->arrangementOf(*collection));
  window_->setGeometry(80, 80, 601, 403);
  DataCollectionGraphicsViewController& grid = *window_->grid();
  for (const char* colour : {"#c03030", "#30a030", "#3050c0", "#e0a000", "#8040a0"}) {
    auto* group = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
    group->setChromatogramGroupName(colour);
    ASSERT_NE(grid.addViewControllerForDataObject(RepresentedObject{.storedObject = group}, {}), nullptr);
  }
  ASSERT_EQ(PaneArrangement::describeVisibleViewControllers(window_->arrangement().visibleViewControllers()), "2 rows, 5 views");
  DisplayPane* second = grid.viewAtLocation(Point{1, 0});
  grid.setActiveView(second);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get(), guiWaitLimitMs));
  expectPanesAtTheirFrames(pictureAfterPaint("pane-grid-five"));

  DisplayPane* clicked = grid.viewAtLocation(Point{2, 1});
  QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, clicked->rect().center());
  EXPECT_EQ(grid.activeView(), clicked);
  EXPECT_EQ(second->backgroundColor(), inactiveBackgroundColor());

  ASSERT_TRUE(sendAction(MainMenu::deleteSelector, nullptr, nullptr, clicked));
  EXPECT_EQ(PaneArrangement::describeVisibleViewControllers(window_->arrangement().visibleViewControllers()), "2 rows, 4 views");
  EXPECT_EQ(grid.activeView(), grid.viewAtLocation(Point{1, 1})) << "the row's new last pane";

  ASSERT_TRUE(sendAction(MainMenu::undoSelector, nullptr, nullptr, window_->gridView()));
  EXPECT_EQ(grid.viewAtLocation(Point{2, 1}), clicked);
  EXPECT_EQ(grid.activeView(), clicked);
  expectPanesAtTheirFrames(pictureAfterPaint("pane-grid-after-undo"));
}

TEST_F(CollectionPaneGridOnScreen, PanesDraggedByTheirMoverMoveOrCopyAndTheViewMenuMakesAPane) {
  auto* collection = *context().insertNewObject<DataCollection>("DataCollection");
  collection->setName("Dragged panes");
  ASSERT_TRUE(context().save().has_value());
  window_ = std::make_unique<PaneGridTestWindow>(ArrangedCollectionPanes::of(context())->arrangementOf(*collection));
  window_->setGeometry(80, 80, 601, 403);
  DataCollectionGraphicsViewController& grid = *window_->grid();
  for (const char* colour : {"#c03030", "#30a030", "#3050c0"}) {
    auto* group = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
    group->setChromatogramGroupName(colour);
    ASSERT_NE(grid.addViewControllerForDataObject(RepresentedObject{.storedObject = group}, {}), nullptr);
  }
  ASSERT_TRUE(context().save().has_value());
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get(), guiWaitLimitMs));
  using Colours = std::vector<std::vector<std::string>>;
  ASSERT_EQ(colours(), (Colours{{"#3050c0", "#30a030", "#c03030"}})) << "each new pane opens the row";

  // The last pane onto the left edge of the middle one: it moves before it.
  dragByTheMover(*grid.viewAtLocation(Point{2, 0}), *grid.viewAtLocation(Point{1, 0}), 0.04, 0.5, false, "pane-drag-indicator");
  EXPECT_EQ(colours(), (Colours{{"#3050c0", "#c03030", "#30a030"}}));
  expectPanesAtTheirFrames(pictureAfterPaint("pane-drag-after-move"));

  // With Option, the first pane onto the upper edge of the last: a copy of its group above.
  dragByTheMover(*grid.viewAtLocation(Point{0, 0}), *grid.viewAtLocation(Point{2, 0}), 0.5, 0.04, true, nullptr);
  ASSERT_EQ(window_->arrangement().visibleViewControllers().size(), 2u);
  EXPECT_EQ(colours(), (Colours{{"#3050c0"}, {"#3050c0", "#c03030", "#30a030"}})) << "a new row above, the original in place";
  expectPanesAtTheirFrames(pictureAfterPaint("pane-drag-after-copy"));

  // The View menu's New Sequence View: a sequence of the collection in a new top row.
  MainMenu menu;
  for (const PaneCreateActions::MenuEntry& entry : PaneCreateActions::menuEntries()) menu.addViewMenuItem(entry.title, entry.selector);
  grid.setActiveView(grid.viewAtLocation(Point{0, 1}));
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), guiWaitLimitMs));
  Q_EMIT menu.viewMenu()->aboutToShow();  // as when the menu opens
  QAction* newSequence = menu.action(PaneCreateActions::createSequenceView);
  ASSERT_TRUE(newSequence->isEnabled());
  newSequence->trigger();
  EXPECT_EQ(collection->sequences().size(), 1u);
  EXPECT_EQ(window_->arrangement().visibleViewControllers().size(), 3u);
  EXPECT_EQ(window_->arrangement().visibleViewControllers().front().front()->representedObject().storedObject.get(),
            static_cast<ManagedObject*>(collection->sequences().front()));
}

}  // namespace
}  // namespace tessivane::testing
