// The pane grid of a collection window: placing new panes, moving them, removing them with undo,
// the location records, activation, synchronisation with the view and its layout, and bad input
// refused with the grid left whole.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include <QtWidgets/QApplication>
#include <QtWidgets/QSlider>

#include "platform/settings/UserDefaults.h"
#include "stored/IonGroup.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/windows/library/ContentWindows.h"
#include "tessivane/windows/library/UtilityViewController.h"

namespace tessivane {
namespace {

using namespace testing;

using Notes = std::vector<std::vector<std::string>>;

// Behaves like any NotePane_DisplayManager until its view is made, so the arrangement accepts it
// and the failure comes up while the grid builds its panes.
class ThrowingPane_DisplayManager : public NotePane_DisplayManager {
protected:
  DisplayPane* makeView() override { throw std::runtime_error("the pane cannot be made"); }
};

// Follows the active pane as the main menu controller does.
class ActivePaneRecorder : public ActivePaneFollower {
public:
  void setRepresentedObject(DisplayPane_DisplayManager* manager) override { represented = manager; }
  // Holds a plain pointer to the manager last handed over and keeps nothing alive; null until a
  // first pane is announced.
  DisplayPane_DisplayManager* represented = nullptr;
};

// The base fixture supplies the window, its grid and arrangement, and the managers first and
// second. Each test starts from the single row {"first", "second"}, which the expected rows below
// build on.
class DataCollectionGraphicsViewControllerTest : public PaneTestWorld {
protected:
  // Reads the arrangement, not the widgets: the outer list holds the rows from the top, the inner
  // ones their columns from the left. The cast is to a reference, so a manager of another class
  // throws std::bad_cast instead of being left out unnoticed. An arrangement without panes gives
  // an empty list.
  Notes notes() const {
    Notes rows;
    for (const auto& row : arrangement->visibleViewControllers()) {
      rows.emplace_back();
      for (const auto& manager : row) rows.back().push_back(dynamic_cast<NotePane_DisplayManager&>(*manager).note());
    }
    return rows;
  }

  // Takes the grid's own route for new panes, with the optional place passed in the context as an
  // array of column and row. The note is set on the finished manager because notes() reads it from
  // there.
  std::shared_ptr<NotePane_DisplayManager> addThroughGrid(const std::string& note, std::optional<Value::Array> position = std::nullopt) {
    Value::Dictionary context = notePaneContext();
    if (position) context["position"] = Value(*position);
    auto manager = std::dynamic_pointer_cast<NotePane_DisplayManager>(
        grid->addViewControllerForDataObject(RepresentedObject{.model = std::make_shared<std::string>(note)}, context));
    // An EXPECT and a null check, since gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one. On failure the caller receives null.
    EXPECT_NE(manager, nullptr);
    if (manager != nullptr) manager->setNote(note);
    return manager;
  }

  DisplayPane* active() const { return grid->activeView(); }
};

TEST_F(DataCollectionGraphicsViewControllerTest, NewPanesFillTheFirstRowUpToThreeAndEachBecomesActive) {
  UtilityViewController utility(ContentWindows::application());
  grid->setUtilityViewController(&utility);
  ActivePaneRecorder menu;
  grid->setMainMenuController(&menu);
  // No place is given, so the pane goes to the front of the first row, which then holds three.
  const auto third = addThroughGrid("third");
  EXPECT_EQ(notes(), (Notes{{"third", "first", "second"}}));
  EXPECT_EQ(active(), third->view());
  // The first row is full, so this pane opens a new row above it rather than becoming a fourth
  // column.
  const auto fourth = addThroughGrid("fourth");
  EXPECT_EQ(notes(), (Notes{{"fourth"}, {"third", "first", "second"}}));
  EXPECT_EQ(active(), fourth->view());
  EXPECT_EQ(paneOf(third).backgroundColor(), inactiveBackgroundColor());
  EXPECT_EQ(paneOf(fourth).backgroundColor(), activeBackgroundColor());
  EXPECT_EQ(utility.representedObject(), fourth.get());
  EXPECT_EQ(menu.represented, fourth.get());
  // Both controllers are locals that end with the test body, before the fixture's grid does. The
  // grid therefore has to let go of them here.
  grid->setUtilityViewController(nullptr);
  grid->setMainMenuController(nullptr);
}

TEST_F(DataCollectionGraphicsViewControllerTest, APositionPlacesTheNewPaneAndAnUnusableOneIsIgnored) {
  struct Case {
    Value::Array position;
    Notes expected;
  };
  const double nan = std::nan("");
  // The pairs are column, then row. Column 1 puts the pane before second, column 9 is cut back to
  // the end of the row, and column -1 opens a row of its own. The two values that are not finite
  // leave the pane at the front of the first row, where one without a place would go.
  const Case cases[] = {
      {{Value(1.0), Value(0.0)}, {{"first", "new", "second"}}},
      {{Value(9.0), Value(0.0)}, {{"first", "second", "new"}}},
      {{Value(-1.0), Value(0.0)}, {{"new"}, {"first", "second"}}},
      {{Value(0.0), Value(1.0)}, {{"new"}, {"first", "second"}}},  // a row at the end: a new first row
      {{Value(nan), Value(0.0)}, {{"new", "first", "second"}}},    // refused: placed as without a place
      {{Value(0.0), Value(INFINITY)}, {{"new", "first", "second"}}},
  };
  for (const Case& c : cases) {
    const auto added = addThroughGrid("new", c.position);
    EXPECT_EQ(notes(), c.expected);
    // Takes the pane out again so that the next case starts from the same two panes. The ASSERT
    // below ends the test if it does not, as the later expectations would mean nothing.
    grid->removeView(paneOf(added));
    ASSERT_EQ(notes(), (Notes{{"first", "second"}}));
  }
}

TEST_F(DataCollectionGraphicsViewControllerTest, AddingByRowAndColumnClampsAndRefusesANilManager) {
  const auto third = addNotePane("third");  // placed by the arrangement, then by the grid
  // A row of notFoundIndex means the last row, and column 7 lies past its end, so third is
  // appended.
  grid->addViewOfViewControllerBeforeColumn(third, 7, PaneGridPlacement::notFoundIndex);
  EXPECT_EQ(notes(), (Notes{{"first", "second", "third"}}));
  EXPECT_EQ(active(), third->view());
  const auto fourth = addNotePane("fourth");
  grid->addViewOfViewControllerBeforeColumn(fourth, 0, PaneGridPlacement::notFoundIndex);
  EXPECT_EQ(notes(), (Notes{{"first", "second", "third"}, {"fourth"}})) << "a full last row gives a new last row";
  // Row -4 is raised to 0. The pane leaves its old row, and that row disappears because nothing
  // else was in it.
  grid->addViewOfViewControllerBeforeRow(fourth, -4);
  EXPECT_EQ(notes(), (Notes{{"fourth"}, {"first", "second", "third"}}));
  grid->addViewOfViewControllerBeforeColumn(nullptr, 0, 0);
  grid->addViewOfViewControllerBeforeRow(nullptr, 0);
  EXPECT_EQ(notes(), (Notes{{"fourth"}, {"first", "second", "third"}}));
}

TEST_F(DataCollectionGraphicsViewControllerTest, MovingAPaneWithinItsRowTakesItOutFirst) {
  addThroughGrid("third");
  ASSERT_EQ(notes(), (Notes{{"third", "first", "second"}}));
  // With third taken out, the row is {first, second} and column 2 is its end. Were the target
  // counted with third still in place, column 2 would be the place before second and the result
  // {first, third, second}.
  EXPECT_TRUE(grid->moveViewFromPosition(Point{0, 0}, Point{2, 0}, false));
  EXPECT_EQ(notes(), (Notes{{"first", "second", "third"}}));
  // Column 5 holds no pane to move. The next call has a pane but a target that is not a number;
  // both return false and leave the rows alone.
  EXPECT_FALSE(grid->moveViewFromPosition(Point{5, 0}, Point{0, 0}, false));
  EXPECT_FALSE(grid->moveViewFromPosition(Point{0, 0}, Point{std::nan(""), 0}, false));
  EXPECT_EQ(notes(), (Notes{{"first", "second", "third"}}));
}

TEST_F(DataCollectionGraphicsViewControllerTest, RemovingAPaneIsUndoneAndRedoneWithItsLinks) {
  std::shared_ptr<Link> link = Link::make(first.get(), second.get());
  // The link has to be registered on an axis first; the link counts checked below would otherwise
  // show nothing about removal and undo.
  ASSERT_TRUE(link->registerForLink(LinkKinds::value(LinkKind::XAxis), true));
  // Makes the pane that is about to go the active one, so the removal has to choose a successor
  // and the undo has to bring the activation back.
  grid->setActiveView(&paneOf(second));
  UndoManager& undo = grid->undoManager();
  grid->removeView(paneOf(second));
  EXPECT_EQ(notes(), (Notes{{"first"}}));
  EXPECT_EQ(active(), &paneOf(first)) << "the pane that took its column, or the row's last";
  EXPECT_EQ(first->numberOfLinks(), 0u);
  EXPECT_EQ(second->parentViewController(), nullptr);
  EXPECT_EQ(undo.undoActionName(), "Remove View");

  undo.undo();
  EXPECT_EQ(notes(), (Notes{{"first", "second"}}));
  EXPECT_EQ(active(), &paneOf(second));
  EXPECT_EQ(second->parentViewController(), grid);
  EXPECT_EQ(first->numberOfLinks(), 1u);
  EXPECT_EQ(second->dataCollection(), collection);
  ASSERT_TRUE(undo.canRedo());

  // Undo, redo and undo again: the redo must itself register an undo, or the last step would leave
  // the row with first alone.
  undo.redo();
  EXPECT_EQ(notes(), (Notes{{"first"}}));
  undo.undo();
  EXPECT_EQ(notes(), (Notes{{"first", "second"}}));
}

TEST_F(DataCollectionGraphicsViewControllerTest, TheLastPaneIsRemovedWithUndoAndComesBackActive) {
  grid->removeView(paneOf(second));
  grid->removeView(paneOf(first));
  EXPECT_EQ(notes(), Notes{});
  EXPECT_EQ(active(), nullptr);
  EXPECT_EQ(first->dataCollection(), nullptr);
  // One undo takes back one removal: first returns, while second, removed earlier, stays out.
  grid->undoManager().undo();
  EXPECT_EQ(notes(), (Notes{{"first"}}));
  EXPECT_EQ(active(), &paneOf(first));
}

TEST_F(DataCollectionGraphicsViewControllerTest, UndoingTheRemovalOfAMiddleRowPutsThePaneAtTheStartOfThatRow) {
  const auto third = addThroughGrid("third", Value::Array{Value(-1.0), Value(0.0)});
  // The last argument asks for a row of the pane's own. Row 9 is past the end, so second leaves
  // the row it shares with first and becomes the last row.
  grid->moveViewFromPosition(Point{1, 1}, Point{0, 9}, true);
  ASSERT_EQ(notes(), (Notes{{"third"}, {"first"}, {"second"}}));
  grid->removeView(paneOf(first));
  EXPECT_EQ(notes(), (Notes{{"third"}, {"second"}}));
  grid->undoManager().undo();
  // The row that first had to itself vanished with it, and row 1 is now the row of second. The
  // undo inserts at column 0 of row 1 and does not restore a separate row.
  EXPECT_EQ(notes(), (Notes{{"third"}, {"first", "second"}}));
}

TEST_F(DataCollectionGraphicsViewControllerTest, RemovingTwiceOrAPaneOfAnotherGridDoesNothing) {
  grid->removeView(paneOf(second));
  grid->removeView(paneOf(second));
  auto stranger = makeManager<NotePane_DisplayManager>(paneEnvironment);
  grid->removeView(*stranger->view());
  EXPECT_EQ(notes(), (Notes{{"first"}}));
  // A single undo brings second back. If the repeated removal or the one of the stranger had
  // registered an action, that action would come first here or be left over below.
  grid->undoManager().undo();
  EXPECT_EQ(notes(), (Notes{{"first", "second"}}));
  EXPECT_FALSE(grid->undoManager().canUndo()) << "the refused removals registered nothing";
}

TEST_F(DataCollectionGraphicsViewControllerTest, LocationRecordsRemovePanesAndMalformedOnesAreRefused) {
  addThroughGrid("third");
  addThroughGrid("fourth");
  ASSERT_EQ(notes(), (Notes{{"fourth"}, {"third", "first", "second"}}));
  for (const std::size_t size : {0, 15, 17}) {
    const std::vector<std::uint8_t> malformed(size, 0);
    grid->removeViewsInViewPositions(malformed, true);
    EXPECT_EQ(notes(), (Notes{{"fourth"}, {"third", "first", "second"}})) << size << " bytes";
  }
  // Against the rows as they stand, {1, 1} is first and {2, 1} is second. Both places must be
  // resolved before the row shrinks: once first is gone, column 2 is empty and second would
  // survive. The other records point at an empty hidden list, a row that does not exist, the
  // not-found marker and a value that is not a number, and remove nothing.
  const Point records[] = {{1, 1}, {2, 1}, {-1, 0}, {0, 7}, {PaneGridPlacement::notFoundLocation, 0}, {std::nan(""), 0}};
  grid->removeViewsInViewPositions(PaneGridPlacement::encodeLocationRecords(records), true);
  EXPECT_EQ(notes(), (Notes{{"fourth"}, {"third"}}));
  EXPECT_EQ(first->dataCollection(), nullptr) << "deleted";
  EXPECT_EQ(second->parentViewController(), nullptr);
  // Unlike removeView, removal by location records with this flag leaves nothing to undo.
  EXPECT_FALSE(grid->undoManager().canUndo());
}

TEST_F(DataCollectionGraphicsViewControllerTest, LocationsOfVisibleHiddenAndStrayPanes) {
  grid->hideView(paneOf(second));
  // Column -1 stands for the hidden list, and the second coordinate is the place in it, here 0.
  // viewAtLocation accepts the same form, so the two calls are inverses for hidden panes too.
  EXPECT_EQ(grid->viewLocation(paneOf(second)), (Point{-1, 0}));
  EXPECT_EQ(grid->viewAtLocation(Point{-1, 0}), &paneOf(second));
  EXPECT_EQ(grid->viewAtLocation(Point{0, 0}), &paneOf(first));
  EXPECT_EQ(grid->viewAtLocation(Point{1, 0}), nullptr);
  EXPECT_EQ(grid->viewAtLocation(Point{-2, 0}), nullptr);
  EXPECT_EQ(paneOf(second).parentWidget(), nullptr) << "hidden panes leave the view";
  auto stranger = makeManager<NotePane_DisplayManager>(paneEnvironment);
  // A pane the grid does not know gets the not-found marker in both coordinates; {0, 0} would be
  // mistaken for the place of first.
  const Point nowhere{PaneGridPlacement::notFoundLocation, PaneGridPlacement::notFoundLocation};
  EXPECT_EQ(grid->viewLocation(*stranger->view()), nowhere);
  EXPECT_EQ(grid->viewControllerForDataObject(nullptr), nullptr);
}

TEST_F(DataCollectionGraphicsViewControllerTest, SynchronisingUnchangedRowsSendsNoChangeNotice) {
  int notices = 0;
  Subscription counting =
      arrangement->observe(std::string(PaneArrangement::visibleViewControllersKey), [&notices](const Change&) { ++notices; });
  grid->synchronizeViewsToViewControllers();
  grid->synchronizeViewsToViewControllers();
  EXPECT_EQ(notices, 0);
  grid->moveViewFromPosition(Point{0, 0}, Point{1, 0}, false);
  // Greater than 0, because a move may send more than one notice. The exact count is kept in
  // afterMove and must not grow when the rows are synchronised again.
  EXPECT_GT(notices, 0);
  const int afterMove = notices;
  grid->synchronizeViewsToViewControllers();
  EXPECT_EQ(notices, afterMove);
}

TEST_F(DataCollectionGraphicsViewControllerTest, PanesThatCannotBeMadeDropTheArrangementWhole) {
  // Makes sure there is archived data to lose; without it the check for its absence below would
  // pass trivially.
  ASSERT_TRUE(collection->visibleViewsData().has_value());
  auto broken = makeManager<ThrowingPane_DisplayManager>(paneEnvironment);
  // The insertion makes the grid build its views, and makeView throws. The exception does not
  // reach the caller; the whole arrangement is given up, first and second included, along with its
  // archive and the pane widgets.
  arrangement->insertViewController(broken, std::nullopt);
  EXPECT_EQ(notes(), Notes{});
  EXPECT_FALSE(collection->visibleViewsData().has_value());
  EXPECT_TRUE(window->gridView()->displayPaneSubviews().empty());
}

TEST_F(DataCollectionGraphicsViewControllerTest, HiddenPanesThatCannotBeMadeDropTheHiddenList) {
  grid->hideView(paneOf(second));
  arrangement->setHiddenViewControllers({second});  // archived
  ASSERT_TRUE(collection->hiddenViewsData().has_value());
  auto broken = makeManager<ThrowingPane_DisplayManager>(paneEnvironment);
  // The failure is confined to the hidden list: second is dropped with the broken pane, while the
  // visible row stays.
  arrangement->setHiddenViewControllers({second, broken});
  EXPECT_TRUE(arrangement->hiddenViewControllers().empty());
  EXPECT_FALSE(collection->hiddenViewsData().has_value());
  EXPECT_EQ(notes(), (Notes{{"first"}}));
}

TEST_F(DataCollectionGraphicsViewControllerTest, ActivationLaterGoesThroughTheTimerWithThePaneAsContext) {
  int delay = 0;
  QObject* context = nullptr;
  std::function<void()> pending;
  // Replaces the timer with a recorder, so the test decides when the delayed action runs and needs
  // no waiting.
  grid->setDelayedCall([&](int milliseconds, QObject* on, std::function<void()> action) {
    delay = milliseconds;
    context = on;
    pending = std::move(action);
  });
  grid->setActiveView(&paneOf(first));
  grid->setActiveViewDelayed(&paneOf(second));
  EXPECT_EQ(delay, 150);
  // The pane itself is the context. A Qt single-shot timer given a context object does not fire
  // once that object is destroyed, which suits an action on the pane.
  EXPECT_EQ(context, &paneOf(second));
  EXPECT_EQ(active(), &paneOf(first));
  pending();
  EXPECT_EQ(active(), &paneOf(second));
}

TEST_F(DataCollectionGraphicsViewControllerTest, APaneWithoutGridControllerIsAdopted) {
  auto orphan = makeManager<NotePane_DisplayManager>(paneEnvironment);
  ASSERT_EQ(orphan->parentViewController(), nullptr);
  // Putting the widget into the grid view is enough: the grid becomes the parent controller of the
  // manager without an explicit call.
  orphan->view()->setParent(window->gridView());
  EXPECT_EQ(orphan->parentViewController(), grid);
  // Reverses the adoption, so that neither the grid view, which as a Qt parent deletes its child
  // widgets, nor the grid stays tied to this local manager.
  orphan->view()->setParent(nullptr);
  orphan->setParentViewController(nullptr);
}

TEST_F(DataCollectionGraphicsViewControllerTest, PanesTakeTheLayoutFramesAndTheFrontViewAndSliderStayOnTop) {
  addThroughGrid("third");
  addThroughGrid("fourth");
  addThroughGrid("fifth");
  window->resize(601, 403);
  // Lets the resize reach the layout before the frames are read.
  QApplication::processEvents();
  ASSERT_EQ(notes(), (Notes{{"fifth", "fourth"}, {"third", "first", "second"}}));
  // The slider takes 21 of the 403 pixels, leaving 382, or 191 for each of the two rows. A third
  // of 601 is rounded up to 201, so the columns start at 0, 201 and 402, and the last one gets the
  // remaining 199.
  EXPECT_EQ(paneOf(first).geometry(), QRect(201, 191, 201, 191));
  EXPECT_EQ(paneOf(second).geometry(), QRect(402, 191, 199, 191));
  EXPECT_EQ(window->gridView()->spectrumSlider()->geometry(), QRect(0, 382, 601, 21));
  // Qt stacks sibling widgets in the order of the children list, the last one on top. The slider
  // must be last and the front view just below it, or panes added later would cover them.
  const QObjectList& stack = window->gridView()->children();
  EXPECT_EQ(stack.back(), window->gridView()->spectrumSlider());
  EXPECT_EQ(stack[stack.size() - 2], window->gridView()->frontView());
}

TEST_F(DataCollectionGraphicsViewControllerTest, ThePanesOfObjectsAboutToBeDeletedGoVisibleAndHidden) {
  IonGroup* ions = context().insertNewObject<IonGroup>("IonGroup").value();
  const auto showing = [&](const std::string& note) {
    auto manager = std::dynamic_pointer_cast<NotePane_DisplayManager>(
        grid->addViewControllerForDataObject(RepresentedObject{.storedObject = ions}, notePaneContext()));
    manager->setNote(note);
    return manager;
  };
  const auto visible = showing("ions");
  const auto hidden = showing("hidden ions");
  grid->hideView(paneOf(hidden));
  EXPECT_EQ(grid->viewControllerForDataObject(ions), visible) << "hidden panes are not searched";
  // The search above skips hidden panes, but deletion must not: a hidden pane left behind would go
  // on representing an object that is gone.
  grid->dataLibraryObjectsWillBeDeleted({ions});
  EXPECT_EQ(notes(), (Notes{{"first", "second"}}));
  EXPECT_TRUE(arrangement->hiddenViewControllers().empty());
  EXPECT_EQ(visible->dataCollection(), nullptr);
  EXPECT_EQ(hidden->dataCollection(), nullptr);
  EXPECT_EQ(grid->viewControllerForDataObject(ions), nullptr);
}

TEST_F(DataCollectionGraphicsViewControllerTest, TheGridKeepsWorkingWhenItsCollectionIsReset) {
  // Leaves the grid without a collection object, while the arrangement keeps its panes. Adding,
  // removing and undoing must work from the arrangement alone.
  context().reset();
  EXPECT_EQ(grid->representedCollection(), nullptr);
  const auto third = addThroughGrid("third");
  EXPECT_EQ(notes(), (Notes{{"third", "first", "second"}}));
  grid->removeView(paneOf(third));
  grid->undoManager().undo();
  EXPECT_EQ(notes(), (Notes{{"third", "first", "second"}}));
}

TEST_F(DataCollectionGraphicsViewControllerTest, TheGridsUndoActionsGoWithIt) {
  grid->removeView(paneOf(second));
  window.reset();
  // The grid ended with its window, so the fixture's pointer is cleared as well. The undo manager
  // is then reached through the arrangement, which is still there.
  grid = nullptr;
  arrangement->undoManager().undo();  // what the grid registered is gone; nothing reaches it
  EXPECT_EQ(second->parentViewController(), nullptr);
}

TEST_F(DataCollectionGraphicsViewControllerTest, TheSliderToolTipFollowsTheInfoMessagesSetting) {
  DataCollectionGraphicsView& view = *window->gridView();
  const QPoint onSlider = view.spectrumSlider()->geometry().center();
  UserDefaults::standard().registerDefaults({{"displayInfoMessages", Value(true)}});
  EXPECT_TRUE(view.toolTipAt(onSlider).startsWith("Click + Drag: Slides the active spectrum\r"));
  EXPECT_TRUE(view.toolTipAt(QPoint(5, 5)).isEmpty());
  // The same view answers differently after the change, so the setting has to be read at every
  // request and not once when the view is made.
  UserDefaults::standard().registerDefaults({{"displayInfoMessages", Value(false)}});
  EXPECT_TRUE(view.toolTipAt(onSlider).isEmpty());
}

}  // namespace
}  // namespace tessivane
