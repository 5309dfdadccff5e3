// The windows of data collections: proxies that arrange their own panes, the content with its view
// box, side panes and style switch, the window controller's answers (undo manager, sheets of
// script-started operations, print and copy), the windows manager's viewer and zoom windows, and the
// touch strip of a viewer window with its view toggles.
#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSplitter>

#include "platform/core/UndoManager.h"
#include "platform/ops/MainQueue.h"
#include "stored/IonGroup.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/TouchStripCustomizationDialog.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionListViewController.h"
#include "tessivane/windows/collection/DataCollectionProxy.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"
#include "tessivane/windows/collection/DataCollectionWindow.h"
#include "tessivane/windows/collection/DataCollectionWindowController.h"
#include "tessivane/windows/collection/DataCollectionWindowsManager.h"
#include "tessivane/windows/collection/LibraryWindowViewController.h"
#include "tessivane/windows/collection/rules/CollectionSplitRules.h"
#include "tessivane/windows/collection/rules/WindowTouchBar.h"
#include "tessivane/windows/library/DataPropertiesViewController.h"
#include "tessivane/windows/library/UtilityViewController.h"
#include "tessivane/windows/library/ViewBox.h"

namespace tessivane {
namespace {

using namespace testing;

using Notes = std::vector<std::vector<std::string>>;

// Turns an arrangement into rows of note strings, so expectations can be written as nested lists.
// The cast is to a reference, so a pane of another type throws std::bad_cast instead of being
// skipped; call it only on arrangements that hold note panes alone.
Notes notesOf(const PaneArrangement& arrangement) {
  Notes rows;
  for (const auto& row : arrangement.visibleViewControllers()) {
    rows.emplace_back();
    for (const auto& manager : row) rows.back().push_back(dynamic_cast<NotePane_DisplayManager&>(*manager).note());
  }
  return rows;
}

// Supplies the collection windows with an environment whose callbacks write to or read from this
// fixture. They capture `this` and look at the members when called, so a test can change
// `scriptRuns` or `closesPanels` between steps and the next call sees the new value.
class DataCollectionWindowTest : public PaneTestWorld {
protected:
  // The base class runs first because the pane installation below uses the `paneEnvironment` it
  // provides. The returned token is kept in a member so that TearDown can end the installation.
  void SetUp() override {
    PaneTestWorld::SetUp();
    panesToken = ArrangedCollectionPanes::install(paneEnvironment);
    environment.autosave = [this] { ++autosaves; };
    environment.applicationUndoManager = [this]() -> UndoManager& { return applicationUndo; };
    environment.isScriptInitiatedOperation = [this] { return scriptRuns; };
    environment.closesScriptInitiatedPanels = [this] { return closesPanels; };
    // Nothing is timed here: the call is recorded with its delay and context, and a test decides
    // when it runs through `runDelayed`. That lets a five-second rule be checked without waiting.
    environment.performAfterDelay = [this](double seconds, QObject* context, std::function<void()> action) {
      delayed.push_back(Delayed{seconds, context, std::move(action)});
    };
  }

  // Adds a note pane through the proxy's normal entry point. Without `object` the pane shows a new
  // string model holding the note; with it the pane shows that stored object and the note is only
  // a label. `position` is {column, row}; left out, the arrangement chooses the place. If no note
  // pane comes back, the test is marked as failed and null is returned.
  std::shared_ptr<NotePane_DisplayManager> addNote(DataCollectionProxy& proxy, const std::string& note,
                                                   std::optional<Value::Array> position = std::nullopt,
                                                   ManagedObject* object = nullptr) {
    Value::Dictionary context = notePaneContext();
    if (position) context["position"] = Value(*position);
    const RepresentedObject shown = object != nullptr ? RepresentedObject{.storedObject = object}
                                                      : RepresentedObject{.model = std::make_shared<std::string>(note)};
    auto manager = std::dynamic_pointer_cast<NotePane_DisplayManager>(proxy.addViewControllerForDataObject(shown, context));
    EXPECT_NE(manager, nullptr);
    if (manager != nullptr) manager->setNote(note);
    return manager;
  }

  // The reverse of SetUp: the pane installation is cancelled before the base class takes its world
  // down.
  void TearDown() override {
    panesToken.cancel();
    PaneTestWorld::TearDown();
  }

  // Runs the delayed calls whose context is still there.
  void runDelayed() {
    // The list is emptied before the first action runs. An action that schedules another call
    // therefore appends to the fresh list and does not disturb the one being walked.
    for (Delayed& call : std::exchange(delayed, {}))
      if (call.context != nullptr) call.action();
  }

  struct Delayed {
    double seconds;
    // A QPointer turns null when its object is destroyed, which is how `runDelayed` knows to skip
    // a call whose context has gone.
    QPointer<QObject> context;
    std::function<void()> action;
  };

  Subscription panesToken;
  CollectionWindowEnvironment environment;
  UndoManager applicationUndo;
  // Counts calls of the environment's autosave; tests compare it before and after an action.
  int autosaves = 0;
  bool scriptRuns = false;
  bool closesPanels = true;
  std::vector<Delayed> delayed;
};

TEST_F(DataCollectionWindowTest, AProxyWithoutAGridPlacesInRowsOfFourAndNegativePositionsAsTheGridDoes) {
  DataCollectionProxy proxy(collection, paneEnvironment);
  // Five notes are one more than a row takes, so the fifth has to start a second row.
  for (const char* note : {"a", "b", "c", "d", "e"}) addNote(proxy, note);
  EXPECT_EQ(notesOf(*proxy.arrangement()), (Notes{{"a", "b", "c", "d"}, {"e"}}));
  EXPECT_EQ(notesOf(*arrangement), (Notes{{"first", "second"}})) << "the collection's own panes stay as they were";

  struct Case {
    Value::Array position;
    Notes expected;
  };
  // Read each position as {column, row} over the rows a-d and e. {1, 1} lands after e and {0, 1}
  // pushes e to the right. Row 7 does not exist, so the pane gets a new last row. A column of -1
  // inserts a new row before row 1, and a row of -1 inserts one at the top. A column that is not a
  // number ends in a new last row, even though row 0 was asked for.
  const Case cases[] = {
      {{Value(1.0), Value(1.0)}, {{"a", "b", "c", "d"}, {"e", "new"}}},
      {{Value(0.0), Value(1.0)}, {{"a", "b", "c", "d"}, {"new", "e"}}},
      {{Value(2.0), Value(7.0)}, {{"a", "b", "c", "d"}, {"e"}, {"new"}}},
      {{Value(-1.0), Value(1.0)}, {{"a", "b", "c", "d"}, {"new"}, {"e"}}},
      {{Value(0.0), Value(-1.0)}, {{"new"}, {"a", "b", "c", "d"}, {"e"}}},
      {{Value(std::nan("")), Value(0.0)}, {{"a", "b", "c", "d"}, {"e"}, {"new"}}},
  };
  for (const Case& test : cases) {
    const auto added = addNote(proxy, "new", test.position);
    EXPECT_EQ(notesOf(*proxy.arrangement()), test.expected);
    // Each expected layout starts from the same five notes, so the added pane must go again. The
    // row it may have had to itself must vanish with it, or the next case would find an empty row.
    proxy.arrangement()->removeViewController(*added);
  }
}

TEST_F(DataCollectionWindowTest, AProxyStoresNothingAndTakesPartInRemovalsWhileItLives) {
  IonGroup* ions = context().insertNewObject<IonGroup>("IonGroup").value();
  // Held by a unique_ptr so that the test can end the proxy's life at a chosen point, before the
  // fixture is torn down.
  auto proxy = std::make_unique<DataCollectionProxy>(collection, paneEnvironment);
  EXPECT_EQ(proxy->realObject(), collection);
  EXPECT_EQ(proxy->realObjectID(), collection->objectID());
  EXPECT_FALSE(proxy->visibleViewsData().has_value());
  EXPECT_FALSE(proxy->hiddenViewsData().has_value());
  // Changes made in a proxy are undone separately from those made in the collection's own
  // arrangement.
  EXPECT_NE(&proxy->undoManager(), &arrangement->undoManager());
  // Asks again on each call, so the same lambda shows the registration both while the proxy lives
  // and after it is gone.
  const auto proxies = [this] { return PaneArrangement::proxiesOf(*collection); };
  ASSERT_EQ(proxies(), (std::vector<PaneArrangement*>{proxy->arrangement().get()}));

  // The same stored object is shown in the collection's own arrangement and in the proxy, so each
  // removal below can be checked on both sides.
  const auto collectionPane = arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = ions}, notePaneContext());
  ASSERT_NE(collectionPane, nullptr);
  addNote(*proxy, "ions", std::nullopt, ions);
  // The second argument decides whether the removal is passed on. With false only the proxy loses
  // its pane, and the collection's pane still has a location.
  proxy->removeAllViewsForDataObject(*ions, false);
  EXPECT_TRUE(proxy->arrangement()->visibleViewControllers().empty());
  EXPECT_NE(arrangement->viewControllerLocation(collectionPane.get()).x, PaneGeometry::notFoundLocation) << "not forwarded";

  addNote(*proxy, "ions", std::nullopt, ions);
  // Now the removal starts at the collection with forwarding on, and the pane in the proxy goes
  // too.
  arrangement->removeAllViewsForDataObject(*ions, true);
  EXPECT_TRUE(proxy->arrangement()->visibleViewControllers().empty()) << "the collection forwards to its proxies";

  // The previous step took the object off both sides, so both panes are added anew before the
  // opposite direction is tried: a forwarding removal that starts at the proxy.
  const auto again = arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = ions}, notePaneContext());
  addNote(*proxy, "ions", std::nullopt, ions);
  proxy->removeAllViewsForDataObject(*ions, true);
  EXPECT_TRUE(proxy->arrangement()->visibleViewControllers().empty());
  EXPECT_EQ(arrangement->viewControllerLocation(again.get()).x, PaneGeometry::notFoundLocation) << "forwarded first";

  proxy.reset();
  EXPECT_TRUE(proxies().empty());
}

TEST_F(DataCollectionWindowTest, ReplacingTheShownProxyTakesTheFirstOutOfItsCollectionsProxies) {
  DataCollectionViewController content(environment, DataCollectionViewController::StyleSwitch::shown);
  auto firstProxy = std::make_shared<DataCollectionProxy>(collection, paneEnvironment);
  content.setRepresentedObject(firstProxy);
  // Kept as an address to compare with. The arrangement belongs to the proxy, so this pointer must
  // not be followed once the content has let the proxy go.
  PaneArrangement* firstArrangement = firstProxy->arrangement().get();
  // Drops the test's own reference. Were it kept, the first proxy would outlive its replacement
  // and stay among the collection's proxies, whatever the content did.
  firstProxy.reset();
  EXPECT_EQ(PaneArrangement::proxiesOf(*collection), (std::vector<PaneArrangement*>{firstArrangement}));
  content.setRepresentedObject(std::make_shared<DataCollectionProxy>(collection, paneEnvironment));
  ASSERT_EQ(PaneArrangement::proxiesOf(*collection).size(), 1u);
  EXPECT_EQ(PaneArrangement::proxiesOf(*collection).front(), content.representedArrangement().get());
  content.setRepresentedObject(collection);
  EXPECT_TRUE(PaneArrangement::proxiesOf(*collection).empty()) << "a plain collection adds none";
  EXPECT_EQ(content.displayedDataCollection(), collection);
}

TEST_F(DataCollectionWindowTest, TheStyleSwitchPresentsTheListOrTheGridAndBothSave) {
  DataCollectionViewController content(environment, DataCollectionViewController::StyleSwitch::shown);
  auto proxy = std::make_shared<DataCollectionProxy>(collection, paneEnvironment);
  content.setRepresentedObject(proxy);
  DataCollectionGraphicsViewController* proxyGrid = content.graphicViewController();
  const auto pane = addNote(*proxy, "one");
  content.view()->resize(800, 500);
  content.view()->show();
  // Adding the pane has already made it the active one; the checks after the switch to the list
  // depend on this starting point.
  ASSERT_EQ(proxyGrid->activeView(), pane->view());

  // Button 0 stands for the list and button 1 for the grid; `selectedStyleSegment` uses the same
  // numbers.
  content.dataViewStyleButton()->button(0)->click();
  EXPECT_EQ(content.style(), DataCollectionViewController::Style::list);
  // Both sides are compared as pointers to the shared base class. The cast performs the base
  // conversion, which may adjust the address, so a reinterpreting cast would not do here.
  EXPECT_EQ(content.dataViewBox()->presentedViewController(), static_cast<PresentedViewController*>(&content.listViewController()));
  EXPECT_EQ(proxyGrid->activeView(), nullptr) << "the list clears the active pane";
  // With no active pane left, the properties pane describes the collection itself.
  EXPECT_EQ(content.utilityViewController().propertiesViewController().representedObject(), collection);
  // Exactly one save in total: showing the proxy and adding the pane have not saved, only the
  // click has.
  EXPECT_EQ(autosaves, 1);

  proxyGrid->setActiveView(pane->view());
  content.dataViewStyleButton()->button(1)->click();
  EXPECT_EQ(content.dataViewBox()->presentedViewController(), static_cast<PresentedViewController*>(proxyGrid));
  EXPECT_EQ(autosaves, 2);

  // Without a switch there is no button to press, so `setupViewBox` alone has to bring up the
  // grid.
  DataCollectionViewController withoutSwitch(environment, DataCollectionViewController::StyleSwitch::none);
  withoutSwitch.setRepresentedObject(std::make_shared<DataCollectionProxy>(collection, paneEnvironment));
  withoutSwitch.setupViewBox();
  EXPECT_EQ(withoutSwitch.style(), DataCollectionViewController::Style::graphics);
  EXPECT_EQ(withoutSwitch.dataViewBox()->presentedViewController(),
            static_cast<PresentedViewController*>(withoutSwitch.graphicViewController()));
}

TEST_F(DataCollectionWindowTest, TheSidePanesOpenAndCloseWhereTheRulesPutTheirDividers) {
  DataCollectionViewController content(environment, DataCollectionViewController::StyleSwitch::none);
  content.setRepresentedObject(std::make_shared<DataCollectionProxy>(collection, paneEnvironment));
  content.setupViewBox();
  // The divider rules work from real widths, so the view needs a size and a finished layout before
  // anything is measured.
  content.view()->resize(1000, 600);
  content.view()->show();
  QApplication::processEvents();  // the layout places the split view
  QSplitter& split = *content.dataCollectionSplitView();
  const auto frame = [](const QWidget* widget) {
    const QRect r = widget->geometry();
    return Rect{double(r.x()), double(r.y()), double(r.width()), double(r.height())};
  };
  // Adds x and width because QRect::right() returns one pixel less than the real edge, for
  // historical reasons in Qt. For x 0 and width 700 this gives 700, where right() would give 699.
  const auto rightEdgeOf = [](const QWidget* widget) { return double(widget->geometry().x() + widget->geometry().width()); };
  QWidget* box = content.dataViewBox();
  QWidget* utility = content.utilityViewController().view();
  QWidget* hidden = content.hiddenViewsPane();

  // Worked out before the pane opens: the rule takes the box's present frame, and opening the
  // assistant changes that frame.
  const double assistantAt = CollectionSplitRules::openedAssistantPosition(frame(box));
  content.openDataCollectionAssistantView();
  EXPECT_NEAR(rightEdgeOf(box), assistantAt, 0.5);  // to the nearest pixel
  EXPECT_TRUE(CollectionSplitRules::isUtilityPaneOpen(utility->width()));

  // Taken only now, since this rule also needs the utility pane's frame as it is with the
  // assistant open.
  const double hiddenAt = CollectionSplitRules::openedHiddenViewsPosition(frame(box), frame(utility));
  content.openHiddenViewsPane();
  EXPECT_NEAR(rightEdgeOf(utility), hiddenAt, 0.5);
  EXPECT_TRUE(CollectionSplitRules::isHiddenViewsPaneOpen(hidden->width()));

  // Closed in the opposite order to opening, so the hidden views go first and the assistant is
  // still open beside them.
  content.closeHiddenViewsPane();
  EXPECT_FALSE(CollectionSplitRules::isHiddenViewsPaneOpen(hidden->width()));
  content.closeDataCollectionAssistantView();
  EXPECT_FALSE(CollectionSplitRules::isUtilityPaneOpen(utility->width()));
  // Closing narrows a pane without taking it out of the splitter, so all three widgets are still
  // there to be opened again.
  EXPECT_EQ(split.count(), 3);
}

// Reduces shown strip items to the short form of their identifiers, in strip order, so
// expectations cover both which items are there and how they are arranged.
std::vector<std::string> shortNames(const std::vector<ShownTouchBarItem>& items) {
  std::vector<std::string> names;
  for (const ShownTouchBarItem& item : items) names.emplace_back(TouchBarIdentifiers::shortName(item.item.identifier));
  return names;
}

TEST_F(DataCollectionWindowTest, TheStripShowsTheViewerGroupThenTheActivePanesItemsAndFollowsTheStyle) {
  DataCollectionWindowController controller(environment, DataCollectionWindowController::Kind::viewer);
  DataCollectionViewController& content = controller.windowContentViewController();
  auto proxy = std::make_shared<DataCollectionProxy>(collection, paneEnvironment);
  content.setRepresentedObject(proxy);
  content.graphicViewController();
  const auto pane = addNote(*proxy, "one");
  addNote(*proxy, "two");
  content.setupViewBox();
  controller.window()->resize(900, 500);
  controller.window()->show();
  TouchStrip* strip = controller.touchStrip();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(controller.collectionWindow()->toolBarArea(strip), Qt::BottomToolBarArea);
  // The strip takes items from the active pane, so the pane gets the focus and pending events are
  // handled before the layout is read.
  pane->view()->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(shortNames(strip->layout().items), (std::vector<std::string>{"mainWindowGroup", "cutView", "zoomView", "displayPanePopover"}));
  EXPECT_EQ(shortNames(strip->layout().items.front().children),
            (std::vector<std::string>{"toggleListView", "toggleAssistant", "toggleHiddenViews"}));
  // The image shows what a press would lead to, not the present state: the list image while panes
  // are shown, the icon image once the list is up.
  EXPECT_EQ(strip->layout().items.front().children.front().item.image, TouchBarImage::listView) << "the panes are shown";

  // View > Customise Touch Strip... reaches the window, which offers the customisable bars shown.
  ASSERT_TRUE(sendAction(TouchStrip::customizeSelector, nullptr, nullptr, pane->view()));
  // The dialog is looked up as a child of the window, which also shows that the action was
  // answered by this window.
  auto* dialog = controller.window()->findChild<TouchStripCustomizationDialog*>();
  ASSERT_NE(dialog, nullptr);
  QStringList bars;
  for (int index = 0; index < dialog->barChooser()->count(); ++index) bars << dialog->barChooser()->itemText(index);
  EXPECT_EQ(bars, (QStringList{"Viewer Group", "Pane", "Pane Group"}));
  // Bar 1 is "Pane". It offers two items to customise, although the strip also shows
  // `displayPanePopover` after them.
  dialog->chooseBar(1);
  ASSERT_EQ(dialog->itemList()->count(), 2);
  EXPECT_EQ(dialog->itemList()->item(0)->text(), QStringLiteral("Delete View"));
  EXPECT_EQ(dialog->itemList()->item(1)->text(), QStringLiteral("Zoom View"));
  dialog->reject();

  // Null both when the strip has no widget for the identifier and when that widget is not a
  // button, so the one assertion below covers both before the click.
  auto* style = qobject_cast<QAbstractButton*>(strip->itemWidget(TouchBarIdentifiers::toggleListView));
  ASSERT_NE(style, nullptr);
  style->click();
  EXPECT_EQ(content.style(), DataCollectionViewController::Style::list);
  QApplication::processEvents();
  EXPECT_EQ(shortNames(strip->layout().items), (std::vector<std::string>{"mainWindowGroup"})) << "the list has no active pane";
  EXPECT_EQ(strip->layout().items.front().children.front().item.image, TouchBarImage::iconView);

  // A window of the zoom kind has no strip, so code that serves both kinds must expect null here.
  DataCollectionWindowController zoom(environment, DataCollectionWindowController::Kind::zoom);
  EXPECT_EQ(zoom.touchStrip(), nullptr);
}

TEST_F(DataCollectionWindowTest, TheViewTogglesSwitchTheStyleAndOpenOrCloseTheSidePanesByTheirWidths) {
  DataCollectionViewController content(environment, DataCollectionViewController::StyleSwitch::shown);
  content.setRepresentedObject(std::make_shared<DataCollectionProxy>(collection, paneEnvironment));
  content.setupViewBox();
  content.view()->resize(1000, 600);
  content.view()->show();
  QApplication::processEvents();

  ASSERT_EQ(content.selectedStyleSegment(), 1);
  ASSERT_TRUE(sendAction(DataCollectionViewController::toggleStyleOfViewSelector, &content, nullptr));
  EXPECT_EQ(content.selectedStyleSegment(), 0);
  EXPECT_EQ(content.dataViewBox()->presentedViewController(), static_cast<PresentedViewController*>(&content.listViewController()));
  content.toggleStyleOfView(nullptr);
  EXPECT_EQ(content.selectedStyleSegment(), 1);
  // An exclusive button group does not let its checked button be unchecked, so exclusivity is
  // lifted first. Otherwise the state with no selected segment could not be reached.
  content.dataViewStyleButton()->setExclusive(false);
  content.dataViewStyleButton()->button(1)->setChecked(false);
  ASSERT_EQ(content.selectedStyleSegment(), WindowTouchBar::noSegment);
  content.toggleStyleOfView(nullptr);
  EXPECT_EQ(content.selectedStyleSegment(), 0) << "no segment selected: the list";

  QWidget* utility = content.utilityViewController().view();
  QWidget* hidden = content.hiddenViewsPane();
  // Both toggles decide by the pane's present width, so the starting width is pinned: at 0 the
  // first press must open the assistant and the second close it.
  ASSERT_EQ(utility->width(), 0);
  content.toggleAssistantView(nullptr);
  EXPECT_GT(utility->width(), 0);
  content.toggleAssistantView(nullptr);
  EXPECT_EQ(utility->width(), 0);

  QSplitter& split = *content.dataCollectionSplitView();
  // Leaves the hidden views exactly 5 wide, the edge of the rule: 5 still counts as closed. The
  // first toggle must therefore widen the pane, and the second bring it back to 5 or less. The
  // assertion makes sure the splitter really granted that width.
  split.setSizes({690 - split.handleWidth() * 2, 300, 5});
  ASSERT_EQ(hidden->width(), 5);
  content.toggleHiddenViews(nullptr);
  EXPECT_GT(hidden->width(), 5) << "a pane of width 5 counts as closed";
  content.toggleHiddenViews(nullptr);
  EXPECT_LE(hidden->width(), 5);

  // This content never gets a represented object and its view box is never set up. The toggles
  // must cope with that and leave the box presenting nothing.
  DataCollectionViewController showsNothing(environment, DataCollectionViewController::StyleSwitch::shown);
  showsNothing.toggleStyleOfView(nullptr);
  showsNothing.toggleAssistantView(nullptr);
  showsNothing.toggleHiddenViews(nullptr);
  EXPECT_EQ(showsNothing.dataViewBox()->presentedViewController(), nullptr) << "without panes the toggles change nothing shown";
}

TEST_F(DataCollectionWindowTest, TheViewerOffersTheStyleButtonOnlyWhileACollectionIsSelected) {
  LibraryWindowViewController::Environment library;
  library.tableOfContent.context = &context();
  library.tableOfContent.mainQueue = &MainQueue::shared();
  library.tableOfContent.applicationUndoManager = environment.applicationUndoManager;
  // `library` is moved from here, so everything it needs has to be filled in beforehand and it
  // must not be used afterwards.
  LibraryWindowViewController content(environment, std::move(library));
  content.setRepresentedObject(std::make_shared<DataCollectionProxy>(collection, paneEnvironment));
  content.setupViewBox();
  int discards = 0;
  // The subscription is kept in a variable so that it stays in force for the whole test;
  // `discards` then counts each time the bar is dropped.
  Subscription watch = content.observeTouchBar([&discards] { ++discards; });
  // Builds the group afresh on each call and asks for an item for every default identifier. An
  // identifier that yields no item is left out, which is how a missing style toggle shows up in
  // the result.
  const auto groupItems = [&content] {
    const TouchBar& bar = *content.touchBar();
    std::vector<std::string> names;
    const TouchBar group = *content.touchBarMakeItemForIdentifier(bar, TouchBarIdentifiers::mainWindowGroup)->bar;
    for (const std::string& identifier : group.defaultItemIdentifiers)
      if (content.touchBarMakeItemForIdentifier(group, identifier)) names.emplace_back(TouchBarIdentifiers::shortName(identifier));
    return names;
  };
  EXPECT_EQ(groupItems(), (std::vector<std::string>{"toggleAssistant", "toggleHiddenViews"})) << "a library folder is selected";
  // The toggle is refused as well as hidden: while the button is disabled, a direct call leaves
  // the grid segment 1 selected.
  content.toggleStyleOfView(nullptr);
  EXPECT_EQ(content.selectedStyleSegment(), 1) << "nothing changes";

  content.setEnableDataViewStyleButton(true);
  EXPECT_EQ(discards, 1);
  content.setEnableDataViewStyleButton(true);
  EXPECT_EQ(discards, 1) << "only a change drops the bar";
  EXPECT_EQ(groupItems(), (std::vector<std::string>{"toggleListView", "toggleAssistant", "toggleHiddenViews"}));
  content.toggleStyleOfView(nullptr);
  EXPECT_EQ(content.selectedStyleSegment(), 0);
}

TEST_F(DataCollectionWindowTest, TheWindowsUndoManagerIsItsProxysElseTheApplications) {
  DataCollectionWindowController controller(environment, DataCollectionWindowController::Kind::viewer);
  // Nothing is represented yet, so there is no proxy to ask and the environment's application-wide
  // manager is the answer. Compared by address, since the two managers must be different objects.
  EXPECT_EQ(&controller.windowWillReturnUndoManager(), &applicationUndo);
  auto proxy = std::make_shared<DataCollectionProxy>(collection, paneEnvironment);
  controller.windowContentViewController().setRepresentedObject(proxy);
  controller.windowContentViewController().setupViewBox();
  EXPECT_EQ(&controller.windowWillReturnUndoManager(), &proxy->undoManager());
  EXPECT_EQ(controller.windowWillReturnFieldEditor(controller.window()), nullptr);
}

TEST_F(DataCollectionWindowTest, ASheetOfAScriptStartedOperationEndsAfterFiveSecondsOnlyWhileItIsShown) {
  struct Case {
    bool closesPanels;
    bool scriptRuns;
    bool ends;
  };
  // Both conditions are needed. The second case fails because panels are not to be closed, the
  // third because no script is running.
  for (const Case& test : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    closesPanels = test.closesPanels;
    scriptRuns = test.scriptRuns;
    DataCollectionWindowController controller(environment, DataCollectionWindowController::Kind::viewer);
    controller.window()->show();
    int response = 0;
    SheetQueue::forWindow(controller.window()).enqueue(new QDialog, [&response](int code) { response = code; });
    // Checked straight after the sheet is queued: the decision falls when the sheet is shown, and
    // a sheet that is not to be ended schedules nothing at all.
    ASSERT_EQ(delayed.size(), test.ends ? 1u : 0u);
    if (test.ends) {
      EXPECT_DOUBLE_EQ(delayed.front().seconds, 5.0);
    }
    runDelayed();
    // A sheet that was not ended leaves `response` at its starting value of 0. A rejected QDialog
    // also reports 0, so the check on the current sheet below is needed to tell the two apart.
    EXPECT_EQ(response, test.ends ? DataCollectionWindowController::endedSheetResponse : 0);
    EXPECT_EQ(SheetQueue::forWindow(controller.window()).currentSheet() == nullptr, test.ends);
    // Ends the sheet left open by the other cases while `response` still exists. Its callback
    // writes there by reference, and `response` is destroyed before the controller.
    if (QDialog* open = SheetQueue::forWindow(controller.window()).currentSheet()) open->reject();
  }

  // The user ended the sheet; the one shown next is not the one scheduled.
  closesPanels = true;
  scriptRuns = true;
  DataCollectionWindowController controller(environment, DataCollectionWindowController::Kind::viewer);
  controller.window()->show();
  SheetQueue& sheets = SheetQueue::forWindow(controller.window());
  sheets.enqueue(new QDialog, [](int) {});
  // Sets the first sheet's pending call aside, so it can be played after that sheet has gone and
  // another has taken its place.
  std::vector<Delayed> first = std::exchange(delayed, {});
  sheets.currentSheet()->reject();
  // With no script running, the second sheet schedules no call of its own. If it ended below, only
  // the first sheet's late call could be the cause.
  scriptRuns = false;
  sheets.enqueue(new QDialog, [](int) {});
  QDialog* later = sheets.currentSheet();
  ASSERT_NE(later, nullptr);
  delayed = std::move(first);
  runDelayed();
  EXPECT_EQ(sheets.currentSheet(), later) << "the later sheet stays";
  later->reject();
}

TEST_F(DataCollectionWindowTest, PrintingAndCopyingPrepareThePanesAndRestoreThem) {
  DataCollectionWindowController controller(environment, DataCollectionWindowController::Kind::viewer);
  // Clears what an earlier test may have left, so a PDF found after the first copy could only have
  // come from this window.
  QGuiApplication::clipboard()->clear();
  controller.copyWindow();
  const QMimeData* nothing = QGuiApplication::clipboard()->mimeData();
  EXPECT_TRUE(nothing == nullptr || !nothing->hasFormat(QStringLiteral("application/pdf"))) << "nothing shown, nothing copied";

  auto proxy = std::make_shared<DataCollectionProxy>(collection, paneEnvironment);
  controller.windowContentViewController().setRepresentedObject(proxy);
  controller.windowContentViewController().setupViewBox();
  const auto pane = addNote(*proxy, "one");
  controller.window()->resize(700, 500);
  controller.window()->show();
  QApplication::processEvents();
  pane->view()->setBackgroundColor(QColor(Qt::darkRed));  // unlike the text background of a picture
  const QColor background = pane->view()->backgroundColor();

  // Preparation records its changes in the undo manager it is given, so one undo puts the panes
  // back. Here the two halves are run by hand; copying and printing below must do both themselves.
  UndoManager undo;
  controller.prepareWindowForCopyWithUndo(undo);
  EXPECT_NE(pane->view()->backgroundColor(), background);
  undo.undo();
  EXPECT_EQ(pane->view()->backgroundColor(), background);

  controller.copyWindow();
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  // The clipboard carries the same window twice, as a PDF and as a PNG, so the receiving program
  // can choose.
  EXPECT_TRUE(copied->data(QStringLiteral("application/pdf")).startsWith("%PDF"));
  EXPECT_FALSE(copied->data(QStringLiteral("image/png")).isEmpty());
  EXPECT_EQ(pane->view()->backgroundColor(), background);

  // Declared before the printer so that it is destroyed after it; the folder and the PDF in it are
  // removed at that point.
  QTemporaryDir folder;
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(folder.filePath(QStringLiteral("window.pdf")));
  EXPECT_TRUE(controller.printWindowTo(printer));
  // The controller changes the printer passed in: it leaves it in landscape and set to the full
  // page, whatever the caller had chosen.
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_TRUE(printer.fullPage());
  EXPECT_EQ(pane->view()->backgroundColor(), background);
  EXPECT_GT(QFileInfo(folder.filePath(QStringLiteral("window.pdf"))).size(), 0);
}

TEST_F(DataCollectionWindowTest, TheManagerOpensTitledViewerWindowsAndLetsThemGoWhenClosed) {
  DataCollectionWindowsManager manager(environment, nullptr, nullptr);
  // An empty name must not give an empty title; the window falls back to "Data Collection".
  collection->setName(std::string());
  // Without an object to show, the window opens in list style. The call further down passes a
  // model and gets the grid with a new, active pane.
  PaneWindow* listed = manager.addWindowFor(paneEnvironment, collection, RepresentedObject{}, {});
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->window()->windowTitle(), QStringLiteral("Data Collection"));
  auto& listedController = dynamic_cast<DataCollectionWindowController&>(*listed);
  EXPECT_EQ(listedController.windowContentViewController().style(), DataCollectionViewController::Style::list);
  EXPECT_EQ(listed->displayedDataCollection(), collection);

  // A very long name goes into the title whole, without being shortened.
  collection->setName(std::string(5000, 'x'));
  PaneWindow* withPane = manager.addWindowFor(
      paneEnvironment, collection, RepresentedObject{.model = std::make_shared<std::string>("z")}, notePaneContext());
  ASSERT_NE(withPane, nullptr);
  EXPECT_EQ(withPane->window()->windowTitle().size(), 5000);
  auto& paneController = dynamic_cast<DataCollectionWindowController&>(*withPane);
  EXPECT_EQ(paneController.windowContentViewController().style(), DataCollectionViewController::Style::graphics);
  ASSERT_NE(withPane->graphicsViewController()->activeView(), nullptr) << "the new pane is active";
  EXPECT_EQ(manager.paneWindowOf(withPane->window()), withPane);
  EXPECT_EQ(notesOf(*arrangement), (Notes{{"first", "second"}})) << "the collection's own arrangement is untouched";

  // Thirty more windows on top of the two above make 32, all showing the same collection.
  for (int index = 0; index < 30; ++index)
    ASSERT_NE(manager.addWindowFor(paneEnvironment, collection, RepresentedObject{}, {}), nullptr);
  EXPECT_EQ(manager.windowControllers().size(), 32u);
  const int savesBefore = autosaves;
  // No events are handled between the two calls, so a deferred deletion cannot have happened and
  // the pointer is still good for the second one. The count must fall by one, from 32 to 31, and
  // one save be made, not two.
  listed->window()->close();
  listed->window()->close();  // twice: nothing more
  EXPECT_EQ(manager.windowControllers().size(), 31u);
  EXPECT_EQ(autosaves, savesBefore + 1) << "a viewer window keeps its controller's save on closing";
  for (DataCollectionWindowController* open : manager.windowControllers()) open->window()->close();
  EXPECT_TRUE(manager.windowControllers().empty());
  QApplication::processEvents();
  // Deferred deletions are not carried out by processEvents when no event loop is running, so they
  // are sent explicitly. Only then are the closed windows gone, and their proxies with them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(PaneArrangement::proxiesOf(*collection).empty()) << "closed windows let go of their proxies";
}

TEST_F(DataCollectionWindowTest, AZoomWindowIsFramelessTakesNoFocusAndShowsThePaneOverAProxy) {
  DataCollectionWindowsManager manager(environment, nullptr, nullptr);
  // The pane is made directly by the environment and belongs to no arrangement yet; the zoom
  // window is what places it.
  auto shown = std::dynamic_pointer_cast<NotePane_DisplayManager>(paneEnvironment.newPaneForDataObject(
      RepresentedObject{.model = std::make_shared<std::string>("zoomed")}, notePaneContext()));
  ASSERT_NE(shown, nullptr);
  // The caller owns a zoom window, unlike the viewer windows, which the manager lists itself. The
  // manager can still find it from its widget while it lives.
  std::unique_ptr<PaneWindow> zoom = manager.makeZoomWindow(collection, shown);
  ASSERT_NE(zoom, nullptr);
  EXPECT_TRUE(zoom->window()->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(zoom->window()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_EQ(zoom->graphicsViewController()->visibleViewControllersArray().front(), shown);
  EXPECT_EQ(manager.paneWindowOf(zoom->window()), zoom.get());
  EXPECT_EQ(zoom->displayedDataCollection(), collection);
  // Remembered before the window goes. After the reset it serves only as a key for the lookup and
  // must not be followed.
  QWidget* window = zoom->window();
  zoom.reset();
  EXPECT_EQ(manager.paneWindowOf(window), nullptr);
  EXPECT_EQ(notesOf(*arrangement), (Notes{{"first", "second"}}));
}

}  // namespace
}  // namespace tessivane
