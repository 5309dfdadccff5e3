// Tests of the library window: the source list first in the split view with its buttons, the
// entries' lists and the collections shown in the view box, the lists following the library's
// changes from any thread, drops onto collections and the Object Store, the window's restorable
// state and where undo goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSplitter>
#include <cstdlib>
#include <memory>
#include <thread>

#include "foundations/StoreStartup.h"
#include "platform/core/UndoManager.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/DataLibraryChanged.h"
#include "stored/IonGroup.h"
#include "stored/TessivaneModel.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/TestPaneEnvironment.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionWindow.h"
#include "tessivane/windows/library/LibraryListViewController.h"
#include "tessivane/windows/library/LibraryWindowController.h"
#include "tessivane/windows/library/TableOfContentView.h"
#include "tessivane/windows/library/ViewBox.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;

// Each test gets its own store, defaults and counters from this fixture. A controller lives in the
// test's body and goes away when the body returns, before TearDown and before the members its
// environment refers to. Keep it that way: a controller stored in a fixture member would have to
// be declared after everything it uses.
class LibraryWindowControllerTest : public ::testing::Test {
protected:
  // The steps depend on each other: the home variable is set before the stack is made, the stack
  // is moved into the fixture before its store is loaded, and only then is its context handed to
  // the panes. A fatal assertion here makes GoogleTest skip the test's body, so the tests can take
  // a loaded store for granted.
  void SetUp() override {
    ::setenv("TESSIVANE_HOME", home.path().c_str(), 1);
    Expected<StoreStack> made = makeStoreStack(tessivaneModel());
    ASSERT_TRUE(made) << made.error().description();
    stack = std::move(*made);
    ASSERT_TRUE(loadStoreUnlessLoaded(*stack.container));
    paneEnvironment = testing::testPaneEnvironment(&context());
    // The subscription is held for the whole test and cancelled in TearDown, while the store and
    // the environment given here still exist.
    panes = ArrangedCollectionPanes::install(paneEnvironment);
  }
  void TearDown() override { panes.cancel(); }

  ManagedObjectContext& context() { return stack.container->viewContext(); }

  // ASSERT cannot be used in a function that returns a value, so a failed insertion is recorded
  // with EXPECT and gives null. The object belongs to the context and is not saved yet; tests that
  // need it in the store call save themselves.
  DataCollection* addCollection(std::string name) {
    Expected<DataCollection*> collection = context().insertNewObject<DataCollection>("DataCollection");
    EXPECT_TRUE(collection) << collection.error().description();
    if (collection) (*collection)->setName(std::move(name));
    return collection ? *collection : nullptr;
  }
  Chromatogram* addChromatogram(std::string name) {
    Expected<Chromatogram*> chromatogram = context().insertNewObject<Chromatogram>("Chromatogram");
    EXPECT_TRUE(chromatogram) << chromatogram.error().description();
    if (chromatogram) (*chromatogram)->setChromatogramName(std::move(name));
    return chromatogram ? *chromatogram : nullptr;
  }
  // The flag decides where the group turns up: with true it is listed under the Object Store
  // entry, which the drop test reads as the path {0, 4}.
  IonGroup* addIonGroup(std::string name, bool inObjectStore) {
    Expected<IonGroup*> group = context().insertNewObject<IonGroup>("IonGroup");
    EXPECT_TRUE(group) << group.error().description();
    if (!group) return nullptr;
    (*group)->setIonGroupName(std::move(name));
    (*group)->setObjectStoreMember(inObjectStore);
    return *group;
  }

  // Every call builds a fresh window over the same store, defaults and menu, so a second call in
  // one test acts as a restart of the application. The callbacks capture the fixture and count or
  // record what the window asks for, which lets the tests check requests that leave no trace in
  // the window itself.
  std::unique_ptr<LibraryWindowController> makeController() {
    CollectionWindowEnvironment environment;
    environment.autosave = [this] { ++autosaves; };
    environment.applicationUndoManager = [this]() -> UndoManager& { return applicationUndo; };
    environment.userDefaults = &defaults;
    LibraryWindowViewController::Environment library;
    library.tableOfContent.context = &context();
    library.tableOfContent.mainQueue = &MainQueue::shared();
    library.tableOfContent.dataLibrary = stack.dataLibrary.get();
    library.tableOfContent.userDefaults = &defaults;
    library.tableOfContent.applicationUndoManager = environment.applicationUndoManager;
    library.tableOfContent.autosave = environment.autosave;
    library.invalidateRestorableState = [this] { ++invalidations; };
    library.performMenuAction = [this](std::string_view selector) { menuActions.emplace_back(selector); };
    // One selector is offered and no other. That is how the context menu test gets an enabled
    // Import for the Chromatograms and a disabled one for the entry at {0, 2}.
    library.offersMenuAction = [](std::string_view selector) { return selector == "importDataFiles:"; };
    return std::make_unique<LibraryWindowController>(std::move(environment), std::move(library), menu);
  }

  // Reads the names as the view would show them, through the display role and in row order. The
  // path {1} is the COLLECTIONS group, and its children are the collections; {0} is the LIBRARY
  // group with the fixed entries.
  static std::vector<std::string> collectionNames(const TableOfContentController& model) {
    std::vector<std::string> names;
    const QModelIndex group = model.indexOfPath({1});
    for (int row = 0; row < model.rowCount(group); ++row)
      names.push_back(model.data(model.index(row, 0, group), Qt::DisplayRole).toString().toStdString());
    return names;
  }

  // The list of an entry with its rows read (the entry fetches on the main queue).
  LibraryListViewController& shownList(LibraryWindowController& controller, const TableOfContentPath& path,
                                       std::string_view identifier, std::size_t rows) {
    // Selecting the path is what makes the window present the list, so this comes before the
    // lookup by identifier. The rows arrive later, from the main queue, and qWaitFor runs the
    // event loop until the count equals the expected number; too many rows fail just as too few
    // do.
    EXPECT_TRUE(controller.tableOfContentController().setSelectionPath(path));
    LibraryListViewController* list = controller.windowContentViewController().listViewControllerOf(identifier);
    EXPECT_NE(list, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->libraryListTableController().count() == rows; }, testing::guiWaitLimitMs))
        << identifier << " shows " << list->libraryListTableController().count() << " rows";
    return *list;
  }

  // The drag keeps only the address of the data, so the caller's QMimeData must outlive the
  // result. The mask offers copy, link and move together, which leaves the choice to the window:
  // what validateDrop returns then depends on the data and the target row, not on a narrow offer.
  static DragInfo dragOf(const QMimeData& data) {
    DragInfo drag;
    drag.mimeData = &data;
    drag.sourceOperationMask = DragOperation::copy | DragOperation::link | DragOperation::move;
    return drag;
  }

  // The folder is declared first because the defaults below take their path from it. Members are
  // destroyed in reverse order, so the store and the defaults are gone before the folder is.
  testing::TemporaryFolder home{"tessivane-library-window"};
  StoreStack stack;
  Subscription panes;
  UserDefaults defaults{home.path() / "defaults.json"};
  // Handed out by reference through the environment, so the undo test can tell this manager from a
  // collection's own by comparing addresses.
  UndoManager applicationUndo;
  MainMenu menu;
  int autosaves = 0;
  int invalidations = 0;
  std::vector<std::string> menuActions;
  // What the test's panes get.
  PaneEnvironment paneEnvironment;
};

TEST_F(LibraryWindowControllerTest, TheSourceListComesFirstWithItsButtonsAndTheCollectionsInNameOrder) {
  // The names are inserted out of order and picked to pin down the sorting: numbers count by
  // value, so Set 2 comes before Set 10, and capitals come before small letters, so set 1 is last,
  // even after Set 10.
  for (const char* name : {"Set 10", "Set 2", "Set 1", "set 1"}) addCollection(name);
  auto controller = makeController();
  QWidget* window = controller->window();
  EXPECT_EQ(window->objectName(), QStringLiteral("Viewer"));
  EXPECT_EQ(controller->collectionWindow()->menuBar()->actions().size(), 5);  // File, Edit, View, Window, Help
  LibraryWindowViewController& content = controller->windowContentViewController();
  QSplitter* split = content.dataCollectionSplitView();
  // Fatal, since the next checks index into the split view by position.
  ASSERT_EQ(split->count(), 4) << "source list, view box, utility pane, hidden views pane";
  EXPECT_TRUE(split->widget(0)->isAncestorOf(content.tableOfContentView()));
  EXPECT_EQ(split->widget(1), content.dataViewBox());
  EXPECT_THAT(collectionNames(controller->tableOfContentController()), ElementsAre("Set 1", "Set 2", "Set 10", "set 1"));
  // With nothing restored, the first entry of the LIBRARY group is selected.
  EXPECT_EQ(controller->tableOfContentController().selectionPaths(), (std::vector<TableOfContentPath>{{0, 0}}));

  const struct {
    int tag;
    const char* toolTip;
  } buttons[] = {{1, "Adds a new collection"},
                 {2, "Removes the selected collections"},
                 {4, "Toggles the data collections between graphic and list display"}};
  // The first pass runs before displayInfoMessages is set and expects empty tool tips. The texts
  // are compared only after the default is set and resetToolTipRects has been called.
  for (const auto& button : buttons) {
    QWidget* found = findByTag(window, button.tag);
    ASSERT_NE(found, nullptr) << "tag " << button.tag;
    EXPECT_TRUE(found->toolTip().isEmpty()) << "no tool tips without displayInfoMessages";
  }
  ASSERT_TRUE(defaults.setObject("displayInfoMessages", Value(true)));
  content.resetToolTipRects();
  for (const auto& button : buttons) EXPECT_EQ(findByTag(window, button.tag)->toolTip(), QString::fromUtf8(button.toolTip));

  // The add button puts a new collection after the selected one, named apart from the others and
  // open for the user's own name.
  window->show();
  window->activateWindow();
  // The name editor is found through the application's focus widget, which exists only in an
  // active window, so the test waits for activation before it clicks the add button.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  TableOfContentController& model = controller->tableOfContentController();
  // Row 1 holds Set 2, so the new collection must land in row 2, between Set 2 and Set 10. This
  // shows that an added collection goes by the selection and is not sorted in by name.
  ASSERT_TRUE(model.setSelectionPath({1, 1}));
  qobject_cast<QAbstractButton*>(findByTag(window, 1))->click();
  EXPECT_EQ(model.selectionPaths(), (std::vector<TableOfContentPath>{{1, 2}}));
  EXPECT_EQ(model.indexOfPath({1, 2}).data(Qt::EditRole).toString(), QStringLiteral("Data Collection"));
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr) << "the name is asked for";
  EXPECT_TRUE(content.tableOfContentView()->isAncestorOf(editor));
  EXPECT_EQ(editor->selectedText(), QStringLiteral("Data Collection")) << "typing replaces the proposal";
  // The whole proposal is selected, so the first key replaces it and the name becomes Liver alone.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Liver"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();  // the editor hands its text over from the event loop
  EXPECT_EQ(model.indexOfPath({1, 2}).data(Qt::EditRole).toString(), QStringLiteral("Liver"));
  EXPECT_EQ(controller->currentDataCollection()->name(), "Liver") << "drops onto the selected row go to it";

  // One left at the proposal: the next is told apart by its number.
  qobject_cast<QAbstractButton*>(findByTag(window, 1))->click();
  // Escape closes the editor and leaves the proposed name in place, so that name is taken when the
  // button is clicked again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QApplication::processEvents();
  qobject_cast<QAbstractButton*>(findByTag(window, 1))->click();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QApplication::processEvents();
  // Traced: Liver in row 2 is selected, so the first addition goes to row 3 as Data Collection and
  // becomes the selection. The second goes to row 4 and, with the plain name taken, is called Data
  // Collection 2.
  EXPECT_THAT(collectionNames(model), ElementsAre("Set 1", "Set 2", "Liver", "Data Collection", "Data Collection 2", "Set 10", "set 1"));
}

TEST_F(LibraryWindowControllerTest, AnEntryShowsItsListAndACollectionItsOwnView) {
  // Run B is created first, so the order by creation is the opposite of the order by name and the
  // sorting checks below can tell the two apart.
  addChromatogram("Run B");
  addChromatogram("Run A");
  DataCollection* liver = addCollection("Liver");
  ASSERT_TRUE(context().save());
  auto controller = makeController();
  LibraryWindowViewController& content = controller->windowContentViewController();

  LibraryListViewController& runs = shownList(*controller, {0, 1}, "Chromatograms", 2);
  EXPECT_EQ(content.dataViewBox()->presentedViewController(), &runs);
  // The switch between graphic and list display applies to collections only; with a library entry
  // selected it is disabled and there is no current collection.
  EXPECT_FALSE(content.enableDataViewStyleButton());
  EXPECT_EQ(controller->currentDataCollection(), nullptr);
  ASSERT_NE(runs.libraryObjectsTable(), nullptr);
  const QAbstractItemModel* rows = runs.libraryObjectsTable()->model();
  EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Run A")) << "sorted by name at first";
  EXPECT_TRUE(rows->flags(rows->index(0, 0)) & Qt::ItemIsDragEnabled) << "rows drag out";
  // The argument stands for the Option key. The list was ascending by name; the click changes the
  // key to creation and turns the direction, so the newest comes first. Run A was created second
  // and therefore stays in row 0, for another reason than before.
  runs.nameHeaderClicked(true);
  EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Run A"))
      << "Option sorts by creation, the other way: the later run first";
  // Going back to the name keeps the descending direction set by the click before, which puts Run
  // B ahead of Run A.
  runs.nameHeaderClicked(false);
  EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Run B")) << "the name, in the direction shown";
  // Renames Run B through the table's model, as an edit in the cell does. In descending order Run
  // A comes before Run 0, because digits sort below letters, so the renamed run has to move from
  // row 0 to row 1. The move may come later than the edit, hence the wait.
  ASSERT_TRUE(runs.libraryObjectsTable()->model()->setData(rows->index(0, 0), QStringLiteral("Run 0"), Qt::EditRole));
  EXPECT_TRUE(QTest::qWaitFor([&] { return rows->index(0, 0).data().toString() == QStringLiteral("Run A"); }, testing::guiWaitLimitMs))
      << "a renamed run moves to its place";
  EXPECT_EQ(rows->index(1, 0).data().toString(), QStringLiteral("Run 0"));

  EXPECT_FALSE(controller->validateAction(MainMenu::newWindowForTabSelector)) << "no collection selected";
  // Earlier selections may have raised the counter already, so the check compares with the value
  // just before the collection is selected and not with zero.
  const int invalidationsBefore = invalidations;
  ASSERT_TRUE(controller->tableOfContentController().setSelectionPath({1, 0}));
  EXPECT_TRUE(controller->validateAction(MainMenu::newWindowForTabSelector)) << "a window for the selected collection";
  EXPECT_EQ(controller->currentDataCollection(), liver);
  EXPECT_EQ(content.displayedDataCollection(), liver);
  EXPECT_TRUE(content.enableDataViewStyleButton());
  EXPECT_NE(content.dataViewBox()->presentedViewController(), &runs);
  EXPECT_GT(invalidations, invalidationsBefore) << "the window state is written again";
}

TEST_F(LibraryWindowControllerTest, AListFollowsTheLibraryChangedFromAWorkerAndKeepsItsOrder) {
  auto controller = makeController();
  // The list is opened while the library has no runs, so what it shows later has to come from
  // following the library.
  LibraryListViewController& runs = shownList(*controller, {0, 1}, "Chromatograms", 0);
  Chromatogram* later = addChromatogram("Run D");
  Chromatogram* earlier = addChromatogram("Run C");
  ASSERT_TRUE(context().save());
  // The worker gets object IDs and not the objects, which belong to the main thread's context.
  // They are read here, after the save and on the main thread, and are listed in creation order, D
  // before C, so that the expected order cannot simply be the order of arrival.
  const std::vector<ManagedObjectID> ids{later->objectID(), earlier->objectID()};
  std::thread worker([this, ids] { postDataLibraryChanged(stack.dataLibrary.get(), ids, PostingStyle::asSoonAsPossible); });
  // The join blocks the main thread without running its event loop, so posting must not wait for
  // the main thread to handle the change; if it did, the test would hang here. The list catches up
  // during the wait below.
  worker.join();
  // Answers null until both runs are listed. This keeps the wait from reading a row that does not
  // exist yet and from accepting a list with only one of the two.
  const auto firstRow = [&runs] {
    return runs.libraryListTableController().count() == 2 ? runs.libraryListTableController().objectAtArrangedIndex(0).get() : nullptr;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return firstRow() == earlier; }, testing::guiWaitLimitMs))
      << "both runs listed, sorted in by name";
  EXPECT_EQ(runs.libraryListTableController().objectAtArrangedIndex(1).get(), later);
}

TEST_F(LibraryWindowControllerTest, DropsLinkLibraryObjectsCopyWorkObjectsAndRefuseTheRest) {
  Chromatogram* run = addChromatogram("Run A");
  DataCollection* liver = addCollection("Liver");
  IonGroup* stored = addIonGroup("Run 7", true);
  ASSERT_TRUE(context().save());
  auto controller = makeController();
  LibraryWindowViewController& content = controller->windowContentViewController();
  TableOfContentController& model = controller->tableOfContentController();
  // A plain index, used to the end of the test. Qt promises such an index only as long as the
  // model's rows stay as they are, so a step added here that creates or removes a collection has
  // to fetch it again.
  const QModelIndex collectionRow = model.indexOfPath({1, 0});

  // A run dragged from the Chromatograms list joins the collection (a link).
  LibraryListViewController& runs = shownList(*controller, {0, 1}, "Chromatograms", 1);
  // The data is owned here and must stay alive for as long as drags made from it are in use.
  std::unique_ptr<QMimeData> runDrag = runs.pasteboardWriterForRow(0);
  ASSERT_NE(runDrag, nullptr);
  EXPECT_EQ(content.validateDrop(collectionRow, dragOf(*runDrag)), DragOperation::link);
  const struct {
    TableOfContentPath path;
    const char* row;
  } refusing[] = {{{0}, "LIBRARY"}, {{1}, "COLLECTIONS"}, {{0, 0}, "Spectra"}, {{0, 4}, "Object Store, for a library object"}};
  // The group rows and an ordinary library entry take no drop, and the Object Store turns down a
  // run because it is a library object. The same data was just accepted for the collection, so
  // each refusal comes from the target.
  for (const auto& each : refusing)
    EXPECT_EQ(content.validateDrop(model.indexOfPath(each.path), dragOf(*runDrag)), DragOperation::none) << each.row;
  // Accepting links the run itself, so the original object is a member afterwards, and the
  // collection is marked to have its library objects regenerated.
  ASSERT_TRUE(content.acceptDrop(collectionRow, dragOf(*runDrag)));
  EXPECT_TRUE(liver->isMemberOfDataCollection(run));
  EXPECT_TRUE(liver->requiresLibraryObjectsRegeneration());

  // A work object from the Object Store is copied into the collection.
  LibraryListViewController& workObjects = shownList(*controller, {0, 4}, "Object Store", 1);
  std::unique_ptr<QMimeData> groupDrag = workObjects.pasteboardWriterForRow(0);
  ASSERT_NE(groupDrag, nullptr);
  EXPECT_EQ(content.validateDrop(collectionRow, dragOf(*groupDrag)), DragOperation::copy);
  ASSERT_TRUE(content.acceptDrop(collectionRow, dragOf(*groupDrag)));
  EXPECT_FALSE(liver->isMemberOfDataCollection(stored)) << "a copy joins, not the stored group";
  // The run linked above is a member too, so the members are filtered by type before the copies
  // are counted. The stored group is not among them, and its copy differs in name and is no longer
  // flagged as an Object Store member.
  std::vector<IonGroup*> copies;
  for (ManagedObject* member : liver->members())
    if (auto* group = dynamic_cast<IonGroup*>(member)) copies.push_back(group);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies.front()->objectName(), "Run 7 copy");
  EXPECT_FALSE(copies.front()->objectStoreMember());

  // Onto the Object Store entry, a copy under the name of its original.
  const QModelIndex objectStoreRow = model.indexOfPath({0, 4});
  EXPECT_EQ(content.validateDrop(objectStoreRow, dragOf(*groupDrag)), DragOperation::copy);
  // The same drag data is dropped a second time, now on the entry it came from. Unlike the copy in
  // the collection, this one keeps the plain name, so both rows read Run 7 and the loop below
  // needs no particular order.
  ASSERT_TRUE(content.acceptDrop(objectStoreRow, dragOf(*groupDrag)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workObjects.libraryListTableController().count() == 2; }, testing::guiWaitLimitMs));
  for (std::size_t row = 0; row < 2; ++row)
    EXPECT_EQ(workObjects.libraryListTableController().objectAtArrangedIndex(row).as<IonGroup>()->objectName(), "Run 7");

  // Garbage and references of another store name nothing.
  testing::TemporaryFolder otherHome{"tessivane-other-store"};
  ::setenv("TESSIVANE_HOME", otherHome.path().c_str(), 1);
  // Made while the home variable names the other folder, so this store is separate from the
  // fixture's; the variable is put back at once. The folder is declared before the stack and so
  // outlives it.
  Expected<StoreStack> other = makeStoreStack(tessivaneModel());
  ::setenv("TESSIVANE_HOME", home.path().c_str(), 1);
  ASSERT_TRUE(other) << other.error().description();
  ASSERT_TRUE(loadStoreUnlessLoaded(*other->container));
  Expected<Chromatogram*> foreign = other->container->viewContext().insertNewObject<Chromatogram>("Chromatogram");
  ASSERT_TRUE(foreign);
  ASSERT_TRUE(other->container->viewContext().save());
  // A well-formed reference to a real, saved object, so it can only be refused because its store
  // is not the one behind the window.
  const Data foreignReference = StoredObjectPasteboard::archivedObjectReference(**foreign);
  const struct {
    QByteArray bytes;
    const char* what;
  } refused[] = {{QByteArray("not an archive"), "garbage"},
                 {QByteArray(reinterpret_cast<const char*>(foreignReference.data()), static_cast<qsizetype>(foreignReference.size())),
                  "another store's run"}};
  for (const auto& each : refused) {
    // Each payload is offered under both pasteboard types and to both targets, which makes eight
    // drops in all. Neither the type's name nor the target may let an unreadable or foreign
    // reference through.
    for (std::string_view type : {StoredObjectPasteboard::libraryDataObjectsType, StoredObjectPasteboard::objectStoreObjectsType}) {
      QMimeData data;
      data.setData(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())), each.bytes);
      EXPECT_FALSE(content.acceptDrop(collectionRow, dragOf(data))) << each.what << " as " << type;
      EXPECT_FALSE(content.acceptDrop(objectStoreRow, dragOf(data))) << each.what << " as " << type;
    }
  }
  // Still the linked run and the one copied group: none of the refused drops left a member behind.
  EXPECT_EQ(liver->members().size(), 2u);

  // A run makes no Object Store copy: offered as a work object, it is refused (with a log line).
  const Data runReference = StoredObjectPasteboard::archivedObjectReference(*run);
  QMimeData runAsWorkObject;
  runAsWorkObject.setData(QString::fromUtf8(StoredObjectPasteboard::objectStoreObjectsType.data()),
                          QByteArray(reinterpret_cast<const char*>(runReference.data()), static_cast<qsizetype>(runReference.size())));
  // The declared type alone does not decide: the object behind the reference is a run, so the work
  // object route fails for the Object Store and for the collection, although the collection took
  // the same run when it was offered as a library object.
  EXPECT_FALSE(content.acceptDrop(objectStoreRow, dragOf(runAsWorkObject)));
  EXPECT_FALSE(content.acceptDrop(collectionRow, dragOf(runAsWorkObject)));
  EXPECT_EQ(workObjects.libraryListTableController().count(), 2u);
}

TEST_F(LibraryWindowControllerTest, TheSelectionAndTheStyleSwitchComeBackAndBadStateFallsBack) {
  addCollection("Set 1");
  addCollection("Set 2");
  auto controller = makeController();
  LibraryWindowViewController& content = controller->windowContentViewController();
  ASSERT_TRUE(controller->tableOfContentController().setSelectionPath({1, 1}));
  // Clicks segment 0 so that the encoded state carries a choice made by the user, together with
  // the selected path {1, 1}.
  content.dataViewStyleButton()->button(0)->click();
  const Value::Dictionary saved = content.tableOfContentView()->encodeRestorableState();
  EXPECT_EQ(LibraryWindowState::decode(saved).selection, (TableOfContentPath{1, 1}));
  EXPECT_EQ(*saved.find("dataViewStypeButtonState")->second.boolValue(), true);
  EXPECT_EQ(saved.find("dataViewStyleButtonSelection")->second.integerValue(), 0);

  // A second window over the same store stands in for the next start. The first one is still
  // alive, so the saved dictionary is what carries the selection over.
  auto restarted = makeController();
  LibraryWindowViewController& again = restarted->windowContentViewController();
  again.tableOfContentView()->restoreState(saved);
  EXPECT_EQ(restarted->currentDataCollection()->name(), "Set 2");
  EXPECT_EQ(again.selectedStyleSegment(), 0);

  const struct {
    Value::Dictionary state;
    const char* what;
  } bad[] = {
      {{{"tableOfContentSelection", Value(Value::Array{Value(7), Value(3)})}}, "a row out of range"},
      {{{"tableOfContentSelection", Value("1,1")}}, "a selection of the wrong type"},
      {{{"tableOfContentSelection", Value(Value::Array{Value(0)})}}, "a group row"},
  };
  for (const auto& each : bad) {
    // Restoring must cope with whatever was saved: a path without a row, a value of another type
    // or a group row all end at the first library entry, {0, 0}, and never with an empty
    // selection.
    again.tableOfContentView()->restoreState(each.state);
    EXPECT_EQ(restarted->tableOfContentController().selectionPaths(), (std::vector<TableOfContentPath>{{0, 0}})) << each.what;
  }
  // The switch stands at segment 0 from the state restored before, so passing over the unknown 5
  // leaves it there.
  again.tableOfContentView()->restoreState({{"dataViewStyleButtonSelection", Value(5)}});
  EXPECT_EQ(again.selectedStyleSegment(), 0) << "a segment the switch does not have is passed over";
}

TEST_F(LibraryWindowControllerTest, CollectionsAndImportingEntriesHaveContextMenus) {
  addCollection("Set 1");
  auto controller = makeController();
  LibraryWindowViewController& content = controller->windowContentViewController();
  TableOfContentController& model = controller->tableOfContentController();
  QWidget parent;
  // Marks disabled items with a suffix, so one comparison covers the titles, their order and
  // whether each can be chosen.
  const auto titles = [](const QMenu* menu) {
    std::vector<std::string> names;
    for (const QAction* action : menu->actions()) names.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
    return names;
  };
  QMenu* collectionMenu = content.contextMenuFor(model.indexOfPath({1, 0}), &parent);
  ASSERT_NE(collectionMenu, nullptr);
  EXPECT_THAT(titles(collectionMenu), ElementsAre("New Collection", "New Collection Window (off)", "Delete"));
  EXPECT_EQ(model.selectionPaths(), (std::vector<TableOfContentPath>{{1, 0}})) << "the row clicked is selected";
  // The first item is New Collection. It takes effect within the call, so the second row is there
  // without a wait.
  collectionMenu->actions().front()->trigger();
  EXPECT_EQ(collectionNames(model).size(), 2u);

  QMenu* runs = content.contextMenuFor(model.indexOfPath({0, 1}), &parent);
  ASSERT_NE(runs, nullptr);
  EXPECT_THAT(titles(runs), ElementsAre("Import"));
  // The window does not import by itself: it passes the selector to performMenuAction, which the
  // fixture records in menuActions.
  runs->actions().front()->trigger();
  EXPECT_THAT(menuActions, ElementsAre("importDataFiles:"));
  QMenu* searches = content.contextMenuFor(model.indexOfPath({0, 2}), &parent);
  ASSERT_NE(searches, nullptr);
  EXPECT_THAT(titles(searches), ElementsAre("Import (off)")) << "no import of searches in this application yet";
  EXPECT_EQ(content.contextMenuFor(model.indexOfPath({0, 4}), &parent), nullptr) << "the Object Store imports nothing";
  EXPECT_EQ(content.contextMenuFor(model.indexOfPath({0}), &parent), nullptr);
}

TEST_F(LibraryWindowControllerTest, UndoGoesToTheApplicationUnlessACollectionIsShownAndTheSourceListIsNotFocused) {
  addCollection("Set 1");
  auto controller = makeController();
  controller->window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
  EXPECT_EQ(&controller->windowWillReturnUndoManager(), &applicationUndo) << "an entry is selected";
  ASSERT_TRUE(controller->tableOfContentController().setSelectionPath({1, 0}));
  // With a collection selected, the focus decides which undo manager the window returns, so the
  // test moves it to the content first and to the source list afterwards.
  controller->windowContentViewController().view()->setFocus();
  EXPECT_NE(&controller->windowWillReturnUndoManager(), &applicationUndo) << "the collection's own";
  controller->windowContentViewController().tableOfContentView()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->windowContentViewController().tableOfContentView()->hasFocus(); },
                              testing::guiWaitLimitMs));
  EXPECT_EQ(&controller->windowWillReturnUndoManager(), &applicationUndo) << "removals registered there are reached";

  // Edit > Undo brings back a collection that the remove button took away.
  ASSERT_TRUE(defaults.setObject("dataCollectionDeleteWarningSuppression", Value(true)));
  qobject_cast<QAbstractButton*>(findByTag(controller->window(), 2))->click();
  ASSERT_TRUE(collectionNames(controller->tableOfContentController()).empty());
  Q_EMIT menu.editMenu()->aboutToShow();  // as when the menu opens
  // Read only after the menu's signal. Undo must be enabled here because the source list has the
  // focus, so the window returns the application's manager, where the removal was registered.
  ASSERT_TRUE(menu.action(MainMenu::undoSelector)->isEnabled());
  menu.action(MainMenu::undoSelector)->trigger();
  EXPECT_THAT(collectionNames(controller->tableOfContentController()), ElementsAre("Set 1"));
}

TEST_F(LibraryWindowControllerTest, AShownCollectionsLastPaneDeletedFromItsMenuComesBackWithUndo) {
  // Declared before the controller, so the registered pane kinds outlive the window and the panes
  // it shows.
  testing::ScopedPaneKinds kinds;
  testing::registerNotePaneKind(kinds.registry());
  addCollection("Set 1");
  auto controller = makeController();
  LibraryWindowViewController& content = controller->windowContentViewController();
  controller->window()->show();
  controller->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
  ASSERT_TRUE(controller->tableOfContentController().setSelectionPath({1, 0}));
  // Segment 1 is the graphic display; the grid asked for on the next line belongs to it.
  content.dataViewStyleButton()->button(1)->click();
  DataCollectionGraphicsViewController* grid = content.graphicViewController();
  ASSERT_NE(grid, nullptr);
  // The pane is kept to the end of the test, where undo has to bring back this same pane and not a
  // new one with the same content.
  const auto pane = grid->addViewControllerForDataObject(RepresentedObject{.model = std::make_shared<std::string>("map")},
                                                         testing::notePaneContext());
  ASSERT_NE(pane, nullptr);
  grid->setActiveView(pane->view());
  // The removal and its undo are to be tried from a pane that really has the focus, so the test
  // does not go on until the pane reports it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane->view()->hasFocus(); }, testing::guiWaitLimitMs));

  pane->view()->generateContextMenu();
  ASSERT_NE(pane->view()->contextMenu(), nullptr);
  QAction* remove = nullptr;
  for (QAction* item : pane->view()->contextMenu()->actions())
    if (item->text() == QStringLiteral("Delete")) remove = item;
  ASSERT_NE(remove, nullptr);
  // Chosen from the open menu, which holds the focus meanwhile.
  QMenu* paneMenu = pane->view()->contextMenu();
  // popup returns at once, whereas exec would block the test until the menu closed. The wait makes
  // sure the menu is really open, and so holds the focus, when the item is triggered.
  paneMenu->popup(pane->view()->mapToGlobal(pane->view()->rect().center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == paneMenu; }, testing::guiWaitLimitMs));
  // Triggering the action in code does not close the menu as a click would, so it is hidden by
  // hand on the next line.
  remove->trigger();
  paneMenu->hide();
  controller->window()->activateWindow();  // as the window manager does once the menu is gone
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
  EXPECT_TRUE(grid->visibleViewControllersArray().empty());
  // If the focus fell back to the source list once the last pane was gone, the window would return
  // the application's undo manager, and the removal, registered with the collection's own, could
  // not be undone from the menu.
  EXPECT_FALSE(content.tableOfContentView()->hasFocus()) << "the focus stays with the collection, as its undo does";

  Q_EMIT menu.editMenu()->aboutToShow();  // as when the menu opens
  QAction* undo = menu.action(MainMenu::undoSelector);
  ASSERT_TRUE(undo->isEnabled()) << "Undo of the removal is offered";
  undo->trigger();
  ASSERT_EQ(grid->visibleViewControllersArray().size(), 1u);
  EXPECT_EQ(grid->visibleViewControllersArray().front(), pane);
}

}  // namespace
}  // namespace tessivane
