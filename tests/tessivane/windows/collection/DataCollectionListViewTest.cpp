// The list style of a collection: its two tables follow the collection's objects, add panes from
// their rows, sort by header clicks, drag rows out, make empty groups and delete what the collection
// owns; a failed save after a delete is told and rolled back.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtGui/QFont>
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>

#include "platform/ops/MainQueue.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"
#include "tessivane/displays/framework/CollectionPaneKinds.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/displays/framework/StorePaneRequests.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/DataEntryController.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/windows/collection/DataCollectionListViewController.h"
#include "tessivane/windows/collection/DataCollectionProxy.h"
#include "tessivane/windows/collection/DataCollectionTableView.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"
#include "tessivane/windows/collection/rules/CollectionListDrops.h"
#include "tessivane/windows/library/ViewBox.h"

namespace tessivane {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using Names = std::vector<std::string>;

// Reads the names in arranged order, as the table shows them. A row whose object has left the
// store yields a null pointer, and the cast of null stays null, so such a row appears as "<gone>"
// instead of being skipped, and the number of names equals the number of rows.
Names namesOf(const DataCollectionTableView::Rows& rows) {
  Names names;
  for (std::size_t row = 0; row < rows.count(); ++row) {
    const auto* object = dynamic_cast<const StoredObject*>(rows.objectAtArrangedIndex(row).get());
    names.push_back(object != nullptr ? object->objectName() : std::string("<gone>"));
  }
  return names;
}

// Runs a list controller against the collection of the pane test world, with the services that
// save, ask settings, show alerts or start a deletion program replaced by recorders. The tests
// steer them through the flags below and read the counters and texts afterwards.
class DataCollectionListViewTest : public PaneTestWorld {
protected:
  // The base set-up comes first because the pane environment used here is its work. The pane kinds
  // and the collection panes are in place before the list exists, so rows can open panes as soon
  // as a test shows it.
  void SetUp() override {
    PaneTestWorld::SetUp();
    registerCollectionPaneKinds(PaneKindRegistry::shared());
    panesToken = ArrangedCollectionPanes::install(paneEnvironment);
    list = std::make_unique<DataCollectionListViewController>();
    DataCollectionListViewController::Services& services = list->services();
    // Counts the call before deciding, so a refused save counts too. The refusal returns without
    // touching the context: the pending changes are still there, and taking them back is left to
    // the list.
    services.save = [this](ManagedObjectContext& saved) -> Expected<void> {
      ++saves;
      if (failingSave) return unexpected(Error::io("the disk is full"));
      return saved.save();
    };
    // Only the key for the tips is told apart; whatever other key the list asks for gets the value
    // of postpone.
    services.boolDefault = [this](std::string_view key) { return key == "displayInfoMessages" ? tips : postpone; };
    // Joins both texts with " / ", the form in which the tests compare them.
    services.showAlert = [this](std::string_view message, std::string_view information) {
      alerts.push_back(std::string(message) + " / " + std::string(information));
    };
    // This and the next service only count. A delete that tried to hand work to a separate program
    // would show as a number above 0.
    services.disableSuddenTermination = [this](ManagedObjectContext&) { ++keptAlive; };
    services.launchDeletionProgram = [this](ManagedObjectContext&) { ++launches; };
    list->setPanesAddedHandler([this] { ++panesAdded; });
  }

  // Takes things down in the reverse order of SetUp: the list, which represents the arrangement,
  // goes while the world and its panes still exist.
  void TearDown() override {
    list.reset();
    panesToken.cancel();
    PaneTestWorld::TearDown();
  }

  // Makes a named object and adds it to the collection, without saving. Before show() it becomes
  // part of the first contents of the tables; after show() it tests whether the tables follow a
  // change.
  template <typename T>
  T* member(std::string_view entity, const std::string& name) {
    T* object = context().insertNewObject<T>(entity).value();
    object->setObjectName(name);
    EXPECT_TRUE(collection->addObjectToDataCollection(object));
    return object;
  }
  Chromatogram* run(const std::string& name) { return member<Chromatogram>(Chromatogram::entityName, name); }

  // Shows the list of the collection and waits until both tables hold the rows expected.
  void show(std::size_t libraryRows, std::size_t dataRows) {
    // Saves through the context and not through the list's service, so the saves counter is still
    // 0 when a test begins to act.
    ASSERT_TRUE(context().save().has_value());
    list->setRepresentedObject(arrangement);
    list->view()->resize(800, 500);
    list->view()->show();
    // The tables fill over turns of the event loop, so the counts are waited for. An ASSERT in a
    // helper leaves the helper only; the test itself goes on after the failure has been recorded.
    ASSERT_TRUE(settle([&] { return library().count() == libraryRows && data().count() == dataRows; }))
        << library().count() << " and " << data().count() << " rows";
  }
  // Lets the main queue run and handles Qt events before each look at the condition, because both
  // can bring the awaited change. The result is false when 60 seconds pass without it, so callers
  // have to check it.
  static bool settle(const std::function<bool()>& condition) {
    return MainQueue::shared().runUntil(
        [&] {
          QCoreApplication::processEvents();
          return condition();
        },
        60s);
  }

  DataCollectionTableView::Rows& library() { return list->libraryDataCollectionTableController(); }
  DataCollectionTableView::Rows& data() { return list->dataCollectionTableController(); }
  DataCollectionTableView& libraryTable() { return *list->libraryDataCollectionTable(); }
  DataCollectionTableView& dataTable() { return *list->dataCollectionTable(); }
  // Casts to a reference, so a table with a different model, or none, throws here and not at some
  // later use.
  static ArrayControllerModel& modelOf(DataCollectionTableView& table) {
    return dynamic_cast<ArrayControllerModel&>(*table.model());
  }
  // Finds the column by its identifier, as the two tables do not have the same columns. The row is
  // an arranged one: after sorting or a change of members the same number may mean another object.
  static QModelIndex cell(DataCollectionTableView& table, std::size_t row, std::string_view column) {
    ArrayControllerModel& model = modelOf(table);
    return model.index(static_cast<int>(row), model.columnIndex(column));
  }
  // Gives the count of rows, one past the last, when the object is not listed. Callers that go on
  // to use the result as a row need an object they know to be in the table.
  static std::size_t rowOf(const DataCollectionTableView::Rows& rows, const ManagedObject* object) {
    for (std::size_t row = 0; row < rows.count(); ++row)
      if (rows.objectAtArrangedIndex(row).get() == object) return row;
    return rows.count();
  }

  Subscription panesToken;
  std::unique_ptr<DataCollectionListViewController> list;
  int saves = 0;
  bool failingSave = false;
  bool tips = true;
  // The answer for every setting other than the tips.
  bool postpone = true;
  int keptAlive = 0;
  int launches = 0;
  int panesAdded = 0;
  std::vector<std::string> alerts;
};

TEST_F(DataCollectionListViewTest, TheTablesListTheLibraryAndTheCreatedObjectsAndFollowTheCollection) {
  Chromatogram* runB = run("Run B");
  run("run a");
  member<DatabaseSearchResult>("DatabaseSearchResult", "Search 1");
  member<ChromatogramGroup>("ChromatogramGroup", "Group");
  member<DatabaseSearchJoin>("DatabaseSearchJoin", "Join");
  show(3, 2);
  // The testers stay attached to the end of the test and abort on a breach of Qt's model rules, so
  // the rows that are added and removed further down are checked as well.
  QAbstractItemModelTester libraryTester(libraryTable().model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester dataTester(dataTable().model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The comparison ignores case: by byte values the capital R of "Run B" would come before the
  // small r of "run a".
  EXPECT_EQ(namesOf(library()), (Names{"run a", "Run B", "Search 1"})) << "by kind, then by name";
  EXPECT_EQ(namesOf(data()), (Names{"Group", "Join"})) << "in the order they were made";

  const std::vector<std::string> libraryColumns{"objectName", "kindOfObject", "objectDescription", "displayButton",
                                                "dataIndependentAcquisition"};
  std::vector<std::string> shown;
  for (const ColumnDescriptor& column : modelOf(libraryTable()).columns()) shown.push_back(column.identifier);
  EXPECT_EQ(shown, libraryColumns);
  EXPECT_EQ(modelOf(dataTable()).columnIndex("dataIndependentAcquisition"), -1)
      << "only the library table has the selector";

  // The acquisition selector shows for runs only; elsewhere the cell is empty text.
  const QModelIndex runMode = cell(libraryTable(), 0, "dataIndependentAcquisition");
  EXPECT_EQ(runMode.data(CellKindRole).toInt(), static_cast<int>(CellKind::popUp));
  EXPECT_EQ(runMode.data().toString(), QStringLiteral("DDA"));
  const QModelIndex searchMode = cell(libraryTable(), 2, "dataIndependentAcquisition");
  EXPECT_EQ(searchMode.data(CellKindRole).toInt(), static_cast<int>(CellKind::text));
  EXPECT_EQ(searchMode.data().toString(), QString());
  // The cell has no selector to offer for a search result, so it must refuse editing as well;
  // otherwise an editor could open on an empty text.
  EXPECT_FALSE(searchMode.flags().testFlag(Qt::ItemIsEditable));

  // "Add View" in bold 9 px in the link colour, with its tip only while tips are on.
  const QModelIndex button = cell(dataTable(), 1, "displayButton");
  EXPECT_EQ(button.data().toString(), QStringLiteral("Add View"));
  EXPECT_EQ(button.data(CellKindRole).toInt(), static_cast<int>(CellKind::button));
  EXPECT_EQ(button.data(Qt::ForegroundRole).value<QColor>(), NamedColors::color(NamedColor::linkColor));
  const QFont font = button.data(Qt::FontRole).value<QFont>();
  EXPECT_TRUE(font.bold());
  EXPECT_EQ(font.pixelSize(), 9);
  EXPECT_EQ(button.data(Qt::ToolTipRole).toString(),
            QStringLiteral("Adds a view to the graphic display of the data collection"));
  EXPECT_FALSE(cell(dataTable(), 1, "objectName").data(Qt::ToolTipRole).isValid());
  // Asks the same index again: the tip depends on the setting at the moment of the request, not on
  // the one in force when the model was built.
  tips = false;
  EXPECT_FALSE(button.data(Qt::ToolTipRole).isValid());

  // Names are edited in place; the rows follow members that come and go.
  ASSERT_TRUE(
      libraryTable().model()->setData(cell(libraryTable(), 1, "objectName"), QStringLiteral("Run B2"), Qt::EditRole));
  // The edit goes through the model into the stored object itself, not into a copy kept by the
  // row. Row 1 is Run B, as the order checked above shows.
  EXPECT_EQ(runB->objectName(), "Run B2");
  // One member is added and another leaves without a call to the list; its observation of the
  // collection has to bring both changes into the table, in sorted order.
  run("Run C");
  ASSERT_TRUE(collection->removeObjectFromDataCollection(runB));
  ASSERT_TRUE(settle([&] {
    return namesOf(library()) == Names{"run a", "Run C", "Search 1"};
  })) << namesOf(library()).size();
}

TEST_F(DataCollectionListViewTest, AddViewAddsAPaneForTheClickedRowOnlyAndSelectsThatRow) {
  run("Run A");
  run("Run B");
  show(2, 0);
  const std::size_t panes = visibleCount();
  library().setSelectionIndexes({0, 1});

  // Row -1 lies before the table and 2 is one past its two rows. The last value is 2 to the power
  // of 40, whose lower 32 bits are 0: if the row were narrowed to an int before the range check,
  // it would pass as row 0 and add a pane.
  for (long long outside : {-1LL, 2LL, 1LL << 40}) libraryTable().addViewOfDataObject(outside);
  EXPECT_EQ(visibleCount(), panes) << "rows outside the table add nothing";
  EXPECT_EQ(library().selectionIndexes(), (DataCollectionTableView::Rows::IndexSet{0, 1}));
  EXPECT_EQ(panesAdded, 0);

  // Goes through the button of the cell, as a click does. Both rows were selected, yet one pane is
  // added, and the selection shrinks to the clicked row.
  modelOf(libraryTable()).performButtonAction(cell(libraryTable(), 1, "displayButton"));
  EXPECT_EQ(visibleCount(), panes + 1);
  EXPECT_EQ(library().selectionIndexes(), (DataCollectionTableView::Rows::IndexSet{1}));
  EXPECT_EQ(panesAdded, 1);

  library().setSelectionIndexes({0, 1});
  EXPECT_TRUE(libraryTable().validateAction(DataCollectionTableView::addViewsForSelectedDataObjectsSelector));
  // Two selected rows add two panes, making three with the earlier one. The handler is told once
  // for the whole action, so panesAdded rises from 1 to 2 and not to 3.
  libraryTable().performAction(DataCollectionTableView::addViewsForSelectedDataObjectsSelector, nullptr);
  EXPECT_EQ(visibleCount(), panes + 3);
  EXPECT_EQ(panesAdded, 2);
  // With nothing selected the action is disabled, so a menu item bound to it cannot be chosen.
  library().setSelectionIndexes({});
  EXPECT_FALSE(libraryTable().validateAction(DataCollectionTableView::addViewsForSelectedDataObjectsSelector));
}

TEST_F(DataCollectionListViewTest, APaneAddedFromTheListOfAProxyShowsTheGridOfItsWindow) {
  run("Run A");
  // Saved by hand, since this test shows a collection view controller of its own and does not call
  // show().
  ASSERT_TRUE(context().save().has_value());
  CollectionWindowEnvironment environment;
  environment.autosave = [] {};
  DataCollectionViewController content(environment, DataCollectionViewController::StyleSwitch::shown);
  // The proxy shows the same collection but has an arrangement of its own, which is why the pane
  // counts at the end differ.
  auto proxy = std::make_shared<DataCollectionProxy>(collection, paneEnvironment);
  content.setRepresentedObject(proxy);
  content.view()->resize(800, 500);
  content.view()->show();
  // The button with id 0 switches to the list style, which the next line confirms before the list
  // is used.
  content.dataViewStyleButton()->button(0)->click();
  ASSERT_EQ(content.style(), DataCollectionViewController::Style::list);
  DataCollectionListViewController& shownList = content.listViewController();
  EXPECT_EQ(shownList.representedCollection(), collection) << "the proxy's list reads its collection";
  ASSERT_TRUE(settle([&] { return shownList.libraryDataCollectionTableController().count() == 1; }));

  // Adding a pane from the list switches the content back to the graphics style, so that the new
  // pane is seen.
  shownList.libraryDataCollectionTable()->addViewOfDataObject(0);
  EXPECT_EQ(content.style(), DataCollectionViewController::Style::graphics);
  // Both sides must be pointers to the same base class, as the address of a base part may differ
  // from that of the whole object.
  EXPECT_EQ(content.dataViewBox()->presentedViewController(),
            static_cast<PresentedViewController*>(content.graphicViewController()));
  EXPECT_EQ(proxy->arrangement()->numberOfVisibleViews(), 1u);
  EXPECT_EQ(arrangement->numberOfVisibleViews(), 2u) << "the collection's own panes stay as they were";
}

TEST_F(DataCollectionListViewTest, HeaderClicksSortByNameOrWithOptionByKindAndCreationTheOtherWay) {
  run("b run");
  member<DatabaseSearchResult>("DatabaseSearchResult", "C search");
  run("A run");
  show(3, 0);
  using Keys = std::vector<DataCollectionTableView::SortKey>;
  // The order a new table starts with. A click puts the key of its column first and keeps the
  // other as the second, which settles ties.
  EXPECT_EQ(libraryTable().sortDescriptors(), (Keys{{"kindOfObject", true}, {"objectName", true}}));
  const int nameColumn = modelOf(libraryTable()).columnIndex("objectName");

  libraryTable().headerClicked(nameColumn, false);
  EXPECT_EQ(libraryTable().sortDescriptors(), (Keys{{"objectName", true}, {"kindOfObject", true}}));
  // Sorted by name without regard to case, so "b run" stands between "A run" and "C search".
  EXPECT_EQ(namesOf(library()), (Names{"A run", "b run", "C search"}));
  EXPECT_EQ(libraryTable().sortDescriptorPrototype("objectName"),
            (DataCollectionTableView::SortKey{"objectName", true}));

  // With the option key both keys are reversed and the kind leads, although the name column was
  // clicked. The search result comes first because its kind sorts after that of the runs, and then
  // the runs follow from b to A.
  libraryTable().headerClicked(nameColumn, true);
  EXPECT_EQ(libraryTable().sortDescriptors(), (Keys{{"kindOfObject", false}, {"objectName", false}}));
  EXPECT_EQ(namesOf(library()), (Names{"C search", "b run", "A run"}));
  // The column remembers the key it was last sorted with, and after an option click that is the
  // kind, not its own name.
  EXPECT_EQ(libraryTable().sortDescriptorPrototype("objectName"),
            (DataCollectionTableView::SortKey{"kindOfObject", false}));

  // A plain click on the kind column restores kind, then name, both ascending. The click on the
  // button column afterwards must leave that order alone.
  libraryTable().headerClicked(modelOf(libraryTable()).columnIndex("kindOfObject"), false);
  EXPECT_EQ(namesOf(library()), (Names{"A run", "b run", "C search"}));
  libraryTable().headerClicked(modelOf(libraryTable()).columnIndex("displayButton"), false);
  EXPECT_EQ(libraryTable().sortDescriptors(), (Keys{{"kindOfObject", true}, {"objectName", true}}))
      << "the button column does not sort";
}

// Follows three kinds of member through the same command. What differs is who owns the object: the
// library, this collection alone, or several collections together.
TEST_F(DataCollectionListViewTest, DeleteRemovesTheRowsDeletesWhatTheCollectionOwnsAndKeepsTheRest) {
  Chromatogram* kept = run("Run A");
  auto* keptGroup = member<ChromatogramGroup>("ChromatogramGroup", "Kept group");
  auto* goneGroup = member<ChromatogramGroup>("ChromatogramGroup", "Gone group");
  auto* join = member<DatabaseSearchJoin>("DatabaseSearchJoin", "Join");
  keptGroup->addChromatogramsObject(kept);
  show(1, 3);
  // Opens a pane showing the run, so the cut has a pane to take away. The count taken next
  // includes it.
  ASSERT_NE(grid->addViewControllerForDataObject(RepresentedObject{.storedObject = kept}, {}), nullptr);
  const std::size_t panes = visibleCount();

  libraryTable().cut();
  EXPECT_EQ(saves, 0) << "an empty selection saves nothing";

  // A run is the library's: it leaves the collection, its panes and the collection's groups.
  library().setSelectionIndexes({0});
  // The run is selected in the library table, so the cut takes its membership, its pane and its
  // place in the kept group, but must leave the stored object alive.
  libraryTable().cut();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(library().count(), 0u);
  EXPECT_FALSE(kept->isDeleted());
  EXPECT_FALSE(collection->isMemberOfDataCollection(kept));
  EXPECT_TRUE(keptGroup->chromatograms().empty());
  EXPECT_EQ(visibleCount(), panes - 1);

  // A group is the collection's own: Edit > Cut deletes it from the store.
  const ManagedObjectHandle gone(goneGroup);
  data().setSelectionIndexes({rowOf(data(), goneGroup)});
  // Enters through the responder chain with the table as the starting point, as a menu command
  // would, so the routing of the action is tested along with the delete.
  EXPECT_TRUE(sendAction("cut:", nullptr, nullptr, &dataTable()));
  EXPECT_EQ(gone.get(), nullptr);
  EXPECT_EQ(namesOf(data()), (Names{"Kept group", "Join"}));
  EXPECT_EQ(launches + keptAlive, 0);

  // Search groups are shared between collections: the row goes, the group stays unmarked.
  data().setSelectionIndexes({rowOf(data(), join)});
  dataTable().cut();
  EXPECT_FALSE(join->isDeleted());
  EXPECT_FALSE(join->destinedForDeletion());
  EXPECT_FALSE(collection->isMemberOfDataCollection(join));
  EXPECT_EQ(namesOf(data()), (Names{"Kept group"}));
  EXPECT_EQ(launches + keptAlive, 0);
  // Each effective cut saved its own result, so nothing is left pending in the context.
  EXPECT_FALSE(context().hasChanges());
}

TEST_F(DataCollectionListViewTest, AFailedSaveAfterADeleteIsToldAndRolledBackWithTheRows) {
  auto* group = member<ChromatogramGroup>("ChromatogramGroup", "Group");
  Chromatogram* chromatogram = run("Run A");
  show(1, 1);
  // Set after show(), which saves through the context directly. From here on the list's saves
  // fail.
  failingSave = true;
  library().setSelectionIndexes({0});
  data().setSelectionIndexes({0});
  // A run that would merely leave the collection and a group that would be deleted: both changes
  // have to be taken back when the save fails.
  libraryTable().cut();
  dataTable().cut();
  ASSERT_EQ(alerts.size(), 2u);
  // A position of 0 from rfind with start 0 means that the text begins with this phrase. The
  // reason given by the save follows, and the next line looks for it.
  EXPECT_EQ(alerts[1].rfind("The objects could not be deleted. / ", 0), 0u) << alerts[1];
  EXPECT_NE(alerts[1].find("the disk is full"), std::string::npos) << alerts[1];
  // Membership, object and rows must all be back as they were. A rollback of the context alone
  // would leave the tables without rows they should still show.
  EXPECT_FALSE(group->isDeleted());
  EXPECT_TRUE(collection->isMemberOfDataCollection(group));
  EXPECT_TRUE(collection->isMemberOfDataCollection(chromatogram));
  EXPECT_EQ(namesOf(data()), (Names{"Group"}));
  EXPECT_EQ(namesOf(library()), (Names{"Run A"}));
  EXPECT_FALSE(context().hasChanges());
  // A few turns of the event loop let postponed reloads run; a row that came back only for a
  // moment would be lost again by then.
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  EXPECT_EQ(namesOf(data()), (Names{"Group"})) << "the rows stay once the lists are read again";
  EXPECT_EQ(namesOf(library()), (Names{"Run A"}));
}

TEST_F(DataCollectionListViewTest, RowsOfObjectsGoneAndADeletedCollectionAreLeftAlone) {
  Chromatogram* chromatogram = run("Run A");
  member<ChromatogramGroup>("ChromatogramGroup", "Group");
  show(1, 1);
  // The run is deleted behind the back of the list and no events are handled afterwards, so the
  // table can still hold a row whose object no longer exists. Adding a view and cutting are tried
  // on that row.
  ASSERT_TRUE(context().deleteObject(chromatogram).has_value());
  ASSERT_TRUE(context().save().has_value());
  const std::size_t panes = visibleCount();
  libraryTable().addViewOfDataObject(0);
  EXPECT_EQ(visibleCount(), panes);
  library().setSelectionIndexes({0});
  libraryTable().cut();
  EXPECT_EQ(saves, 0) << "nothing left to delete";
  // Once events run, the row disappears by itself.
  ASSERT_TRUE(settle([&] { return library().count() == 0; }));
  // Row 0 is now past the end of the empty table, so there is nothing to drag and the answer is
  // null.
  EXPECT_EQ(list->pasteboardWriterForRow(&libraryTable(), 0), nullptr);

  data().setSelectionIndexes({0});
  // Now the collection itself goes while a row is selected. The cut has no collection to work on
  // and must stop before saving; the reload then empties the table.
  ASSERT_TRUE(context().deleteObject(collection).has_value());
  ASSERT_TRUE(context().save().has_value());
  dataTable().cut();
  EXPECT_EQ(saves, 0);
  list->reloadData();
  EXPECT_EQ(data().count(), 0u);
  EXPECT_EQ(list->representedCollection(), nullptr);
}

TEST_F(DataCollectionListViewTest, TheCollectionIsReadAgainByItsIDOnceItsContextLetGoOfIt) {
  run("Run A");
  show(1, 0);
  // Taken while the object is still valid, because reset() lets go of the objects the context
  // holds. The fixture's pointer is cleared for the same reason.
  const ManagedObjectID id = collection->objectID();
  context().reset();
  collection = nullptr;
  // The list keeps enough to fetch the collection again, so it returns another valid object with
  // the same ID and not the one from before the reset.
  DataCollection* again = list->representedCollection();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->objectID(), id);
  list->reloadData();
  ASSERT_TRUE(settle([&] { return namesOf(library()) == Names{"Run A"}; }));
  // Adding to the object that was read again shows whether the observation moved over to it. If
  // the list still watched the former object, the count would stay at 1.
  EXPECT_TRUE(
      again->addObjectToDataCollection(context().insertNewObject<Chromatogram>(Chromatogram::entityName).value()));
  ASSERT_TRUE(settle([&] { return library().count() == 2; })) << "the collection read again is observed";
}

TEST_F(DataCollectionListViewTest, RowsDragAsReferencesAndTheTablesRegisterTheirDropTypes) {
  Chromatogram* chromatogram = run("Run A");
  member<ChromatogramGroup>("ChromatogramGroup", "Group");
  show(1, 1);
  for (DataCollectionTableView* table : {&libraryTable(), &dataTable()})
    EXPECT_TRUE(table->model()->flags(table->model()->index(0, 0)).testFlag(Qt::ItemIsDragEnabled))
        << "else a press and move on a row selects rows instead of dragging it";
  std::unique_ptr<QMimeData> dragged = list->pasteboardWriterForRow(&libraryTable(), 0);
  ASSERT_NE(dragged, nullptr);
  // The order counts as well: the general type for library objects comes first, the type of the
  // class second.
  EXPECT_EQ(dragged->formats(), (QStringList{pasteboardType("LibraryDataObjects"), pasteboardType("Chromatogram")}));
  const QByteArray bytes = dragged->data(pasteboardType("Chromatogram"));
  // Copies the bytes into the store's own data type. Read back in the same context, the reference
  // gives the very same object, so a drag carries a pointer into the store and no copy of the run.
  const Data reference(bytes.begin(), bytes.end());
  EXPECT_EQ(StoredObjectPasteboard::objectForArchivedReference(reference, context()), chromatogram);
  EXPECT_EQ(list->pasteboardWriterForRow(&dataTable(), 0), nullptr) << "a chromatogram group is not dragged";
  // With one row in the table, -1 and 1 are the nearest rows outside it on either side.
  EXPECT_EQ(list->pasteboardWriterForRow(&libraryTable(), -1), nullptr);
  EXPECT_EQ(list->pasteboardWriterForRow(&libraryTable(), 1), nullptr);
  EXPECT_EQ(list->pasteboardWriterForRow(list->view(), 0), nullptr) << "a table of no list";

  // The collection table takes one type more than the library table.
  EXPECT_EQ(list->registeredDraggedTypes(&libraryTable()).size(), 6u);
  const std::vector<QString> collectionTypes = list->registeredDraggedTypes(&dataTable());
  ASSERT_EQ(collectionTypes.size(), 7u);
  EXPECT_EQ(collectionTypes[1], pasteboardType("Chromatogram"));
}

TEST_F(DataCollectionListViewTest, StoredKindsDragWithTheTypesTheirClassWritesEachCarryingTheReference) {
  auto* result = member<DatabaseSearchResult>("DatabaseSearchResult", "Search 1");
  auto* join = member<DatabaseSearchJoin>("DatabaseSearchJoin", "Join");
  show(1, 1);
  struct Case {
    DataCollectionTableView* table;
    ManagedObject* object;
    QStringList types;
  };
  const Case cases[] = {
      // A search result's own type is one the class leaves empty as a writer and fills as a provider.
      {&libraryTable(), result, {pasteboardType("LibraryDataObjects"), pasteboardType("DatabaseSearchResult")}},
      // A search group travels as a work object, not as a library object.
      {&dataTable(), join, {pasteboardType("ObjectStoreObjects"), pasteboardType("DatabaseSearchJoin")}},
  };
  for (const Case& test : cases) {
    std::unique_ptr<QMimeData> dragged = list->pasteboardWriterForRow(test.table, 0);
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->formats(), test.types);
    // Whichever of the types a receiver asks for, it must get the same object, so each is decoded
    // separately.
    for (const QString& type : test.types) {
      const QByteArray bytes = dragged->data(type);
      EXPECT_EQ(StoredObjectPasteboard::objectForArchivedReference(Data(bytes.begin(), bytes.end()), context()),
                test.object)
          << type.toStdString();
    }
  }
}

TEST_F(DataCollectionListViewTest, EmptyGroupsAreMadeUnsavedAndWithoutAStoreTheChromatogramGroupIsRefused) {
  show(0, 0);
  // The View menu's items reach the list along the responder chain.
  EXPECT_TRUE(sendAction("createDatabaseGroupView:", nullptr, nullptr, &dataTable()));
  // The command was sent from the collection table and still reached the controller that makes the
  // group. The new row is there at once, without waiting.
  EXPECT_EQ(namesOf(data()), (Names{"Database Search Group"}));
  EXPECT_EQ(collection->databaseSearchJoins().size(), 1u);
  // Sent from the other table this time; the group nevertheless appears in the collection table,
  // where such groups are listed.
  EXPECT_TRUE(sendAction("createChromatogramGroupView:", nullptr, nullptr, &libraryTable()));
  EXPECT_EQ(collection->chromatogramGroups().size(), 1u);
  EXPECT_EQ(data().count(), 2u);
  EXPECT_TRUE(context().hasChanges()) << "neither is saved";

  // A null context stands for a store that could not be opened. No group may be made then, and the
  // reason is told.
  list->services().storeContext = [] { return nullptr; };
  list->createChromatogramGroupView();
  // Comparing the whole list also shows that the two groups made before raised no alert.
  EXPECT_EQ(alerts, std::vector<std::string>{"No chromatogram group created. / The file required to generate the "
                                             "chromatogram group could not be created."});
  EXPECT_EQ(collection->chromatogramGroups().size(), 1u);
}

TEST_F(DataCollectionListViewTest, TheHelpTheMenuAndColumnsThatFollowTheLibraryTable) {
  run("Run A");
  show(1, 0);
  EXPECT_EQ(dataTable().assistantInfo().size(), 8u);
  library().setSelectionIndexes({0});
  QMenu* menu = libraryTable().contextMenuForEvent();
  ASSERT_NE(menu, nullptr);
  QStringList titles;
  // Separators have no text, so they are written as a dash to keep their place in the comparison.
  for (QAction* action : menu->actions()) titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(titles, (QStringList{"Add Views", "Delete", "-", "Resize Table", "Column Visibility...", "Filter Table...",
                                 "Save Table As Text...", "Order Object Table Columns"}));
  EXPECT_TRUE(menu->actions()[0]->isEnabled());
  // The menu is kept from one request to the next. Items added at each request would double with
  // the second right click.
  EXPECT_EQ(libraryTable().contextMenuForEvent()->actions().size(), titles.size()) << "the items are added once";

  EXPECT_EQ(dataTable().parentTableView(), &libraryTable());
  const int name = modelOf(libraryTable()).columnIndex("objectName");
  // The child table follows the width by the identifier of the column, not by its position, since
  // the tables differ in their columns.
  libraryTable().horizontalHeader()->resizeSection(name, 333);
  EXPECT_EQ(dataTable().horizontalHeader()->sectionSize(modelOf(dataTable()).columnIndex("objectName")), 333);
}

TEST_F(DataCollectionListViewTest, AChildTableStopsFollowingItsParentWhenItGoes) {
  const auto columns = [] {
    return std::vector<ColumnDescriptor>{{.identifier = "objectName", .title = QStringLiteral("Name")},
                                         {.identifier = "kindOfObject", .title = QStringLiteral("Kind")}};
  };
  // The models report no rows because only the headers matter here. They are declared before the
  // tables, so locals being destroyed in reverse order, the parent table ends before its model.
  ArrayControllerModel parentModel([] { return std::size_t{0}; });
  parentModel.setColumns(columns());
  ArrayControllerModel childModel([] { return std::size_t{0}; });
  // The child has only the kind column, at index 0, while the parent has it at index 1. A match by
  // position would therefore pick the wrong column.
  childModel.setColumns({columns()[1]});
  DataCollectionTableView parent;
  parent.setModel(&parentModel);
  auto* child = new DataCollectionTableView;
  child->setModel(&childModel);
  child->setParentTableView(&parent);
  // Column 1 of the parent is the kind, which is column 0 of the child, so that is where the 150
  // must appear.
  parent.horizontalHeader()->resizeSection(1, 150);
  EXPECT_EQ(child->horizontalHeader()->sectionSize(0), 150);
  parent.horizontalHeader()->resizeSection(0, 90);
  EXPECT_EQ(child->horizontalHeader()->sectionSize(0), 150) << "a column without a counterpart changes nothing";
  // The child goes first while its parent lives on. Resizing the parent must then work without it,
  // which requires that the connection ended with the child.
  delete child;
  parent.horizontalHeader()->resizeSection(1, 170);  // reached a freed table while the connection outlived it
  EXPECT_EQ(parent.horizontalHeader()->sectionSize(1), 170);
}

}  // namespace
}  // namespace tessivane

namespace tessivane {
namespace {

// Drops onto the rows: what a drag offers is read back as an existing object of the store.
class CollectionListDropTest : public DataCollectionListViewTest {
protected:
  // A drag of object as its row writes it, or of raw bytes under a type.
  static std::unique_ptr<QMimeData> dragOf(const ManagedObject& object, std::string_view typeName) {
    auto data = std::make_unique<QMimeData>();
    const Data reference = StoredObjectPasteboard::archivedObjectReference(object);
    data->setData(pasteboardType(typeName),
                  QByteArray(reinterpret_cast<const char*>(reference.data()), static_cast<qsizetype>(reference.size())));
    return data;
  }
  // Keeps a pointer to the mime data and no copy, so the data must outlive the result. By default
  // the source allows copy and move, and the list has to choose.
  static DragInfo infoOf(const QMimeData& data, std::uint32_t mask = DragOperation::copy | DragOperation::move) {
    DragInfo info;
    info.mimeData = &data;
    info.sourceOperationMask = mask;
    return info;
  }
  // Gives null both when no sheet is shown and when the current one is not an Alert, such as a
  // data entry. A test that expects another kind of sheet has to ask the queue directly.
  Alert* sheet() { return dynamic_cast<Alert*>(SheetQueue::forWindow(list->view()->window()).currentSheet()); }
  std::size_t rowOfRun(const Chromatogram* chromatogram) { return rowOf(library(), chromatogram); }
};

TEST_F(CollectionListDropTest, TheHintShowsBelowARowThatTakesTheDragAndNothingElseGetsAnOperation) {
  Chromatogram* chromatogram = run("Run A");
  auto* result = member<DatabaseSearchResult>("DatabaseSearchResult", "Search 1");
  show(2, 0);
  const std::unique_ptr<QMimeData> drag = dragOf(*result, "DatabaseSearchResult");
  // Looked up and not assumed, as the sort order of the table decides the row.
  const long long runRow = static_cast<long long>(rowOfRun(chromatogram));

  // The last argument tells whether the pointer is between rows; false means on the row itself.
  // Though copy and move are both offered, the answer is copy, because a drop links and takes
  // nothing from the source.
  EXPECT_EQ(list->validateDrop(&libraryTable(), infoOf(*drag), runRow, false), DragOperation::copy);
  ASSERT_NE(list->dropHint(), nullptr);
  EXPECT_EQ(list->dropHint()->text(), "Assign sequences to fragment spectra and quantify.");
  EXPECT_TRUE(list->dropHint()->windowFlags().testFlag(Qt::ToolTip));
  // The hint is a window of its own with a position on the screen, so the lower edge of the row
  // has to be mapped from the viewport to global coordinates before the two can be compared.
  const QPoint rowBottom = libraryTable().viewport()->mapToGlobal(
      QPoint(0, libraryTable().rowViewportPosition(int(runRow)) + libraryTable().rowHeight(int(runRow))));
  EXPECT_GE(list->dropHint()->geometry().top(), rowBottom.y()) << "below the row";

  EXPECT_EQ(list->validateDrop(&libraryTable(), infoOf(*drag), runRow, true), DragOperation::none) << "between rows";
  EXPECT_EQ(list->validateDrop(&libraryTable(), infoOf(*drag), -1, false), DragOperation::none);
  EXPECT_EQ(list->dropHint(), nullptr) << "closed once the drag is refused";
  // Row 100 counts as the last row of the table, not as none. The last row here is the search
  // result, since runs sort before it.
  EXPECT_EQ(list->validateDrop(&libraryTable(), infoOf(*drag), 100, false), DragOperation::none)
      << "the last row, a search result, takes nothing";
  EXPECT_EQ(list->validateDrop(&dataTable(), infoOf(*drag), 0, false), DragOperation::none) << "an empty table";
  EXPECT_EQ(list->validateDrop(list->view(), infoOf(*drag), 0, false), DragOperation::none) << "a table of no list";

  chromatogram->setParallelFragmentation(true);
  EXPECT_EQ(list->validateDrop(&libraryTable(), infoOf(*drag), runRow, false), DragOperation::none)
      << "a run with parallel fragmentation takes markers only";
  // A drag without data must fail in both steps: accepting cannot rely on an earlier validation,
  // and no alert may appear for it.
  QMimeData empty;
  chromatogram->setParallelFragmentation(false);
  EXPECT_EQ(list->validateDrop(&libraryTable(), infoOf(empty), runRow, false), DragOperation::none);
  EXPECT_FALSE(list->acceptDrop(&libraryTable(), infoOf(empty), runRow, false));
  EXPECT_EQ(sheet(), nullptr);
}

TEST_F(CollectionListDropTest, BadDragDataIsRefusedSilentlyOrWithTheKindsAlertAndNothingIsLinked) {
  Chromatogram* chromatogram = run("Run A");
  chromatogram->setRawFileName("run-a.raw");
  auto* result = member<DatabaseSearchResult>("DatabaseSearchResult", "Search 1");
  show(2, 0);
  const long long runRow = static_cast<long long>(rowOfRun(chromatogram));
  const QString type = pasteboardType("DatabaseSearchResult");
  struct Case {
    std::string name;
    QByteArray bytes;
    std::string alert;  // empty: refused without a word
  };
  const std::string notDelivered =
      "Could not perform the link because the database search result could not be retrieved (fast enough).";
  // A well-formed reference, but to a run. Offered under the type of search results, it decodes to
  // an object of the wrong kind.
  const Data reference = StoredObjectPasteboard::archivedObjectReference(*chromatogram);
  // Three outcomes are told apart. Bytes that cannot be read are refused in silence. No bytes, or
  // 300,000 of them, count as not delivered. A valid reference to the wrong kind gets the shorter
  // text, without the words about speed.
  const Case cases[] = {
      {"garbage", QByteArray("not an archive, \xff\xfe"), ""},
      {"empty", QByteArray(), notDelivered},
      {"a thousand references", QByteArray(1000 * 300, 'x'), notDelivered},
      {"a reference of another kind",
       QByteArray(reinterpret_cast<const char*>(reference.data()), static_cast<qsizetype>(reference.size())),
       "Could not perform the link because the database search result could not be retrieved."},
  };
  for (const Case& test : cases) {
    QMimeData drag;
    drag.setData(type, test.bytes);
    EXPECT_FALSE(list->acceptDrop(&libraryTable(), infoOf(drag), runRow, false)) << test.name;
    if (test.alert.empty()) {
      EXPECT_EQ(sheet(), nullptr) << test.name;
      continue;
    }
    ASSERT_NE(sheet(), nullptr) << test.name;
    EXPECT_EQ(sheet()->messageText().toStdString(), test.alert) << test.name;
    // Answers the sheet so that the next case does not find it still showing; a window shows one
    // sheet at a time and the others wait.
    sheet()->done(Alert::firstButtonReturn);
  }
  EXPECT_EQ(result->chromatogram(), nullptr);
  // An empty queue shows that no case raised a second alert behind the one that was answered.
  EXPECT_EQ(SheetQueue::forWindow(list->view()->window()).waitingCount(), 0u);
}

TEST_F(CollectionListDropTest, ADeletedObjectGetsTheNotFoundAlert) {
  Chromatogram* chromatogram = run("Run A");
  auto* result = member<DatabaseSearchResult>("DatabaseSearchResult", "Search 1");
  show(2, 0);
  // Written while the object exists. The reference stays readable after the deletion, but leads to
  // nothing, which is a different failure from damaged bytes.
  const std::unique_ptr<QMimeData> drag = dragOf(*result, "DatabaseSearchResult");
  ASSERT_TRUE(context().deleteObject(result).has_value());
  EXPECT_FALSE(list->acceptDrop(&libraryTable(), infoOf(*drag), static_cast<long long>(rowOfRun(chromatogram)), false));
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(sheet()->messageText().toStdString(),
            "Could not perform the link because the database search result could not be retrieved.");
  sheet()->done(Alert::firstButtonReturn);
}

TEST_F(CollectionListDropTest, ASearchResultOfAnotherRawFileIsRefusedAndTheSameAsksAboutRetentionTimes) {
  // Quotation marks and a line break in the name must come through to the message unchanged.
  Chromatogram* chromatogram = run("Run \"A\"\nsecond line");
  chromatogram->setRawFileName("run-a.raw");
  auto* result = member<DatabaseSearchResult>("DatabaseSearchResult", "Search 1");
  // The two raw file names differ, and that alone decides: the link is refused before the question
  // about retention times is reached.
  result->setRawFileName("run-b.raw");
  show(2, 0);
  const std::unique_ptr<QMimeData> drag = dragOf(*result, "DatabaseSearchResult");
  const long long runRow = static_cast<long long>(rowOfRun(chromatogram));

  EXPECT_FALSE(list->acceptDrop(&libraryTable(), infoOf(*drag), runRow, false));
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(sheet()->messageText().toStdString(),
            "The database search \"Search 1\" can not be linked to the chromatogram \"Run \"A\"\nsecond line\".");
  sheet()->done(Alert::firstButtonReturn);

  // Equal names now, so the same drag is accepted. The result true means that the drop was taken,
  // although the link still waits for the answer to the question.
  result->setRawFileName("run-a.raw");
  EXPECT_TRUE(list->acceptDrop(&libraryTable(), infoOf(*drag), runRow, false));
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(sheet()->messageText().toStdString(), "Measure retention times locally or keep them static ?");
  ASSERT_EQ(sheet()->buttons().size(), 3u);
  EXPECT_EQ(sheet()->buttons()[2]->text(), "Cancel");
  // The buttons are numbered from firstButtonReturn, so adding 2 presses the third one, Cancel.
  sheet()->done(Alert::firstButtonReturn + 2);
  EXPECT_EQ(result->chromatogram(), nullptr) << "Cancel links nothing";
  EXPECT_EQ(sheet(), nullptr);
}

TEST_F(CollectionListDropTest, ARunDroppedOntoAGroupJoinsItOnceAndTheSummaryCountsTheGroup) {
  Chromatogram* runA = run("Run A");
  Chromatogram* runB = run("Run B");
  auto* group = member<ChromatogramGroup>("ChromatogramGroup", "Group \"1\"");
  group->addChromatogramsObject(runA);
  show(2, 1);
  // The group already holds run A. The three drops therefore leave it with 1, 2 and 2 runs, and
  // the expected text is built from the size after each drop: a run that is already there is
  // accepted, but not counted again.
  for (Chromatogram* dropped : {runA, runB, runB}) {
    const std::unique_ptr<QMimeData> drag = dragOf(*dropped, "Chromatogram");
    EXPECT_EQ(list->validateDrop(&dataTable(), infoOf(*drag), 0, false), DragOperation::copy);
    EXPECT_EQ(list->dropHint()->text(), "Add the chromatogram to the group.");
    EXPECT_TRUE(list->acceptDrop(&dataTable(), infoOf(*drag), 0, false));
    EXPECT_EQ(list->dropHint(), nullptr);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->messageText(), "Chromatograms added to the group.");
    EXPECT_EQ(sheet()->informativeText().toStdString(), "The group \"Group \"1\"\" consists of " +
                                                            std::to_string(group->chromatograms().size()) +
                                                            " chromatograms.");
    sheet()->done(Alert::firstButtonReturn);
  }
  EXPECT_EQ(group->chromatograms().size(), 2u);
}

TEST_F(CollectionListDropTest, ASearchResultWithoutRawFileNameIsExplainedAndNotAskedAbout) {
  // No raw file name is set, so the search cannot be matched with the runs of a group. Validation
  // does not look that far: the hint and the copy operation appear as usual, and the explanation
  // follows the drop.
  auto* result = member<DatabaseSearchResult>("DatabaseSearchResult", "Search 1");
  member<ChromatogramGroup>("ChromatogramGroup", "Group");
  show(1, 1);
  const std::unique_ptr<QMimeData> drag = dragOf(*result, "DatabaseSearchResult");
  EXPECT_EQ(list->validateDrop(&dataTable(), infoOf(*drag), 0, false), DragOperation::copy);
  EXPECT_EQ(list->dropHint()->text(), "Quantify peptides in chromatograms.");
  EXPECT_TRUE(list->acceptDrop(&dataTable(), infoOf(*drag), 0, false));
  ASSERT_NE(sheet(), nullptr);
  // Both texts are joined because the checks below leave open which of the two names the result.
  const std::string told = (sheet()->messageText() + "\n" + sheet()->informativeText()).toStdString();
  EXPECT_NE(told.find("Database search \"Search 1\" could not be linked to the chromatogram group."), std::string::npos)
      << told;
  EXPECT_EQ(told.find("Measure retention times"), std::string::npos);
  sheet()->done(Alert::firstButtonReturn);
  EXPECT_EQ(sheet(), nullptr);
}

TEST_F(CollectionListDropTest, SearchResultsDroppedOntoASearchGroupJoinOrAreReportedAfterTheLastStep) {
  auto* result = member<DatabaseSearchResult>("DatabaseSearchResult", "Search 1");
  auto* join = member<DatabaseSearchJoin>("DatabaseSearchJoin", "Join");
  show(1, 1);
  const std::unique_ptr<QMimeData> drag = dragOf(*result, "DatabaseSearchResult");
  EXPECT_EQ(list->validateDrop(&dataTable(), infoOf(*drag), 0, false), DragOperation::copy);
  EXPECT_EQ(list->dropHint()->text(), "Add the database search result to the group.");
  // This run is made after the list is shown, and only its drag matters; it need not have a row to
  // be offered. Search groups take no runs, so both validation and acceptance refuse it.
  const std::unique_ptr<QMimeData> runDrag = dragOf(*run("Run A"), "Chromatogram");
  EXPECT_EQ(list->validateDrop(&dataTable(), infoOf(*runDrag), 0, false), DragOperation::none);
  EXPECT_FALSE(list->acceptDrop(&dataTable(), infoOf(*runDrag), 0, false));

  // Without raw file name: nothing joins, the report names the result.
  EXPECT_TRUE(list->acceptDrop(&dataTable(), infoOf(*drag), 0, false));
  // The drop returns first and the joining happens in later steps, so the report has to be waited
  // for. Its absence at this point is part of the expectation.
  EXPECT_EQ(sheet(), nullptr) << "the steps run after the drop";
  ASSERT_TRUE(settle([&] { return sheet() != nullptr; }));
  const std::string told = (sheet()->messageText() + "\n" + sheet()->informativeText()).toStdString();
  EXPECT_NE(told.find("Database search \"Search 1\" not joined to the database search group"), std::string::npos)
      << told;
  sheet()->done(Alert::firstButtonReturn);
  EXPECT_TRUE(join->databaseSearchResults().empty());
}

TEST_F(CollectionListDropTest, SeveralRowsDragAsOneItemEachAndEveryItemOfTheDecidingKindIsTaken) {
  Chromatogram* runA = run("Run A");
  Chromatogram* runB = run("Run B");
  auto* result = member<DatabaseSearchResult>("DatabaseSearchResult", "Search 1");
  auto* other = member<DatabaseSearchResult>("DatabaseSearchResult", "Search 2");
  auto* group = member<ChromatogramGroup>("ChromatogramGroup", "Group");
  auto* join = member<DatabaseSearchJoin>("DatabaseSearchJoin", "Join");
  show(4, 2);
  const int rowA = static_cast<int>(rowOfRun(runA));
  const int rowB = static_cast<int>(rowOfRun(runB));
  const int rowResult = static_cast<int>(rowOf(library(), result));
  const int rowOther = static_cast<int>(rowOf(library(), other));
  const int groupRow = static_cast<int>(rowOf(data(), group));
  const int joinRow = static_cast<int>(rowOf(data(), join));

  // The runs and a search result: the runs join the group, the search result plays no part.
  std::unique_ptr<QMimeData> drag = list->pasteboardWriterForRows(&libraryTable(), {rowA, rowResult, rowB, 99});
  ASSERT_NE(drag, nullptr);
  // Several rows travel in one envelope with an item for each row. Row 99 does not exist and is
  // left out without spoiling the others.
  EXPECT_TRUE(drag->hasFormat(pasteboardType("items")));
  EXPECT_EQ(list->validateDrop(&dataTable(), infoOf(*drag), groupRow, false), DragOperation::copy);
  EXPECT_EQ(list->dropHint()->text(), "Add the chromatogram to the group.");
  EXPECT_TRUE(list->acceptDrop(&dataTable(), infoOf(*drag), groupRow, false));
  ASSERT_NE(sheet(), nullptr);
  // Two and not three: a group accepts several kinds, but one kind decides for the whole drop,
  // here the runs.
  EXPECT_EQ(sheet()->informativeText().toStdString(), "The group \"Group\" consists of 2 chromatograms.");
  sheet()->done(Alert::firstButtonReturn);
  EXPECT_EQ(group->chromatograms().size(), 2u);
  EXPECT_EQ(sheet(), nullptr) << "no error";

  // Two search results onto a search group: a step each, one report naming both.
  drag = list->pasteboardWriterForRows(&libraryTable(), {rowResult, rowOther});
  EXPECT_TRUE(list->acceptDrop(&dataTable(), infoOf(*drag), joinRow, false));
  ASSERT_TRUE(settle([&] { return sheet() != nullptr; }));
  const std::string told = (sheet()->messageText() + "\n" + sheet()->informativeText()).toStdString();
  for (const char* name : {"\"Search 1\"", "\"Search 2\""}) EXPECT_NE(told.find(name), std::string::npos) << told;
  sheet()->done(Alert::firstButtonReturn);

  // Onto a run, the first item offering the deciding kind is read: Search 2 of another raw file.
  runA->setRawFileName("run-a.raw");
  // The raw file name now differs from that of run A, so reading Search 2 must end in a refusal
  // that names it.
  other->setRawFileName("run-b.raw");
  // The run in front does not count, as a run takes no runs. Of the two search results Search 2
  // comes first and is the one read; had Search 1 been taken, the message would not carry the name
  // Search 2.
  drag = list->pasteboardWriterForRows(&libraryTable(), {rowB, rowOther, rowResult});
  EXPECT_FALSE(list->acceptDrop(&libraryTable(), infoOf(*drag), rowA, false));
  ASSERT_NE(sheet(), nullptr);
  EXPECT_NE(sheet()->messageText().toStdString().find("\"Search 2\""), std::string::npos);
  sheet()->done(Alert::firstButtonReturn);

  // The row exists, but a chromatogram group does not drag. With no row left that does, the result
  // is null and not an empty drag.
  EXPECT_EQ(list->pasteboardWriterForRows(&dataTable(), {groupRow}), nullptr) << "nothing that drags";
}

TEST_F(CollectionListDropTest, AnEnvelopeOfTooManyOrDamagedItemsIsNotReadAndNothingJoins) {
  run("Run A");
  auto* group = member<ChromatogramGroup>("ChromatogramGroup", "Group");
  show(1, 1);
  const Data reference = StoredObjectPasteboard::archivedObjectReference(*run("Run B"));
  const QByteArray bytes(reinterpret_cast<const char*>(reference.data()), static_cast<qsizetype>(reference.size()));
  // The items are valid one by one; it is their number that makes the envelope unacceptable.
  std::vector<PasteboardItems::Item> thousand(1000, PasteboardItems::Item{{pasteboardType("Chromatogram"), bytes}});
  const QByteArray envelopes[] = {PasteboardItems::envelopeOf(thousand), QByteArray("\x82\xa1\x61", 3)};
  for (const QByteArray& envelope : envelopes) {
    QMimeData drag;
    drag.setData(pasteboardType("items"), envelope);
    // A sound reference lies beside the envelope under its plain type. It must not step in for an
    // envelope that cannot be read, or a run would join the group.
    drag.setData(pasteboardType("Chromatogram"), bytes);
    EXPECT_TRUE(list->acceptDrop(&dataTable(), infoOf(drag), 0, false));
    ASSERT_NE(sheet(), nullptr);
    // The drop is accepted and answered, but the count of 0 tells that nothing joined.
    EXPECT_EQ(sheet()->informativeText().toStdString(), "The group \"Group\" consists of 0 chromatograms.");
    sheet()->done(Alert::firstButtonReturn);
  }
  EXPECT_TRUE(group->chromatograms().empty());
}

// The store's requests, noting the links, quantifications and additions a drop hands on. The
// quantifications of stored objects are noted only; one in a group is answered with refusal when
// set, else with a finished quantification of quantified peptides.
class NotingPaneRequests final : public PaneRequests {
public:
  // Requests that these tests do not look at go straight to the real implementation, so a drop has
  // its normal effect there.
  bool linkPanes(LinkPanesRequest request) const override { return store.linkPanes(std::move(request)); }
  bool linkObjects(LinkObjectsRequest request) const override { return store.linkObjects(std::move(request)); }
  // Notes the request and reports success without doing the work. The word in front records the
  // answer to the retention time question, so the tests can tell that it was passed on.
  Expected<bool> quantifyPeptides(QuantifyPeptidesRequest request) const override {
    noted.push_back(std::string(request.keepRetentionTimesStatic ? "static" : "measured") + " peptides of " +
                    nameOf(request.object) + " in " + nameOf(request.run));
    return true;
  }
  Expected<bool> quantifyIons(QuantifyIonsRequest request) const override {
    noted.push_back("ions of " + nameOf(request.object) + " in " + nameOf(request.run));
    return true;
  }
  bool characterizeMarkers(CharacterizeMarkersRequest request) const override {
    // With a pane as the source the real request runs, as it is the pane that gets asked. Without
    // one the markers are noted with the first run; at() throws if the list of runs is empty.
    if (request.source != nullptr) return store.characterizeMarkers(std::move(request));
    noted.push_back("markers of " + nameOf(request.object) + " in " + nameOf(request.runs.at(0)));
    return true;
  }
  // Noted and carried out as well, because the tests go on to check which runs the group holds.
  bool addRunsToGroup(AddRunsToGroupRequest request) const override {
    noted.push_back("runs");
    return store.addRunsToGroup(std::move(request));
  }
  Expected<bool> quantifyPeptidesInGroup(QuantifyPeptidesInGroupRequest request) const override {
    noted.push_back(std::string(request.keepRetentionTimesStatic ? "static" : "measured") + " peptides of " +
                    nameOf(request.object));
    // The request has been noted by now, so a refused one appears in the list too. The error goes
    // back as the result, and no quantification is started.
    if (refusal) return unexpected(*refusal);
    auto quantification = std::make_shared<Counted>(
        PeptideQuantificationRequest{.proteinContainerID = request.object.get()->objectID()}, quantified);
    // Queued on the main queue, so it ends only when the test lets that queue run. The caller gets
    // the operation through the started callback and can wait for its end there.
    EXPECT_TRUE(MainQueue::shared().addOperation(quantification).has_value());
    if (request.started) request.started(quantification);
    return true;
  }
  Expected<bool> quantifyIonsInGroup(QuantifyIonsInGroupRequest request) const override {
    noted.push_back("ions of " + nameOf(request.object));
    return true;
  }
  bool addResultToSearchGroup(AddResultToSearchGroupRequest request) const override {
    noted.push_back("result");
    return store.addResultToSearchGroup(std::move(request));
  }
  bool addProteinGroupToCollection(AddProteinGroupToCollectionRequest request) const override {
    return store.addProteinGroupToCollection(std::move(request));
  }
  std::shared_ptr<DisplayPane_DisplayManager> openPane(OpenPaneRequest request) const override {
    return store.openPane(std::move(request));
  }

  // Empty means that quantifications in a group succeed. A test can set it between two drops to
  // see both outcomes.
  std::optional<Error> refusal;
  // Copied into a quantification when it is made, so it has to be set before the drop.
  std::int64_t quantified = 0;
  // Mutable because the request methods are const, yet have to record their calls. The order of
  // the entries is the order of the calls.
  mutable std::vector<std::string> noted;

private:
  // Needs a handle whose object still exists and is a StoredObject; the pointer is followed
  // without a check.
  static std::string nameOf(const ManagedObjectHandle& object) {
    return dynamic_cast<StoredObject&>(*object.get()).objectName();
  }
  // A quantification with nothing to do: main() is empty, so it finishes as soon as it runs and
  // reports the number it was given. The text shown at its end can thus be predicted.
  class Counted final : public PeptideQuantification {
  public:
    Counted(PeptideQuantificationRequest request, std::int64_t count)
        : PeptideQuantification(std::move(request)), count_(count) {}
    std::int64_t numberOfQuantifiedPeptides() const override { return count_; }

  protected:
    void main() override {}

  private:
    std::int64_t count_;
  };
  StorePaneRequests store;
};

TEST_F(CollectionListDropTest, DropsOntoAGroupHandTheirWorkToTheListsRequestsAndASearchTellsItsQuantificationsEnd) {
  Chromatogram* chromatogram = run("Run A");
  auto* group = member<ChromatogramGroup>("ChromatogramGroup", "Runs");
  auto* ions = member<IonGroup>("IonGroup", "Ions");
  auto* proteins = member<ProteinGroup>("ProteinGroup", "Proteins");
  auto* result = member<DatabaseSearchResult>("DatabaseSearchResult", "Search 1");
  result->setRawFileName("run-a.raw");
  NotingPaneRequests requests;
  requests.quantified = 3;
  list->services().paneRequests = &requests;
  show(3, 2);
  // One lookup is enough, as the drops below change what the group holds but not the rows of the
  // table.
  const long long groupRow = static_cast<long long>(rowOf(data(), group));
  // Takes the pasteboard type from the rules the list itself uses, so the kind and its type name
  // cannot drift apart in the test. The object always lands on the row of the group.
  const auto drop = [&](const ManagedObject& object, CollectionListDrops::DraggedKind kind) {
    const std::unique_ptr<QMimeData> drag = dragOf(object, CollectionListDrops::typeNameOf(kind));
    EXPECT_TRUE(list->acceptDrop(&dataTable(), infoOf(*drag), groupRow, false));
  };
  using Kind = CollectionListDrops::DraggedKind;

  drop(*chromatogram, Kind::chromatogram);
  ASSERT_NE(sheet(), nullptr);
  sheet()->done(Alert::firstButtonReturn);
  // The noting requests passed the addition on to the store, so the run is really in the group
  // before the other drops arrive.
  EXPECT_EQ(group->chromatograms(), std::vector<Chromatogram*>{chromatogram});
  drop(*ions, Kind::ionGroup);
  EXPECT_EQ(sheet(), nullptr);
  drop(*proteins, Kind::proteinGroup);
  ASSERT_NE(sheet(), nullptr);
  // The second button keeps the retention times static, which must come back as the word "static"
  // in the notes.
  sheet()->done(Alert::firstButtonReturn + 1);  // Static
  EXPECT_EQ(sheet(), nullptr) << "the protein group's link tells nothing itself";

  drop(*result, Kind::searchResult);
  ASSERT_NE(sheet(), nullptr);
  sheet()->done(Alert::firstButtonReturn);  // Measure
  // The sheet waited for is the report of the finished operation, not the question, which was
  // answered on the line before. Its number 3 is the value set in requests.quantified.
  ASSERT_TRUE(settle([&] { return sheet() != nullptr; })) << "told once the quantification has ended";
  EXPECT_EQ(sheet()->messageText(), "Peptide Quantification Completed");
  EXPECT_EQ(sheet()->informativeText(), "3 peptides quantified.");
  sheet()->done(Alert::firstButtonReturn);

  // From here the same drop is refused by the requests. The question is still asked first, so two
  // sheets follow each other: the question, then the report with the reason.
  requests.refusal = Error::invalidArgument("the group holds no run of the search");
  drop(*result, Kind::searchResult);
  ASSERT_NE(sheet(), nullptr);
  sheet()->done(Alert::firstButtonReturn);
  ASSERT_TRUE(settle([&] { return sheet() != nullptr; }));
  const std::string told = (sheet()->messageText() + "\n" + sheet()->informativeText()).toStdString();
  EXPECT_NE(told.find("the group holds no run of the search"), std::string::npos) << told;
  sheet()->done(Alert::firstButtonReturn);

  // Search 1 is noted twice, once for the drop that succeeded and once for the refused one. The
  // other drops leave one entry each, in the order in which they were made.
  EXPECT_EQ(requests.noted,
            (std::vector<std::string>{"runs", "ions of Ions", "static peptides of Proteins",
                                      "measured peptides of Search 1", "measured peptides of Search 1"}));
}

TEST_F(CollectionListDropTest, DropsOntoARunHandTheirLinksToTheListsRequestsOnceAnswered) {
  Chromatogram* chromatogram = run("Run A");
  chromatogram->setRawFileName("run-a.raw");
  // A second run, with parallel fragmentation, is needed because such a run takes markers while
  // the ordinary one takes the other kinds.
  Chromatogram* parallel = run("Run P");
  parallel->setParallelFragmentation(true);
  auto* result = member<DatabaseSearchResult>("DatabaseSearchResult", "Search 1");
  // The same raw file name as that of Run A. With different names the drop would end in an alert
  // and no request would be made.
  result->setRawFileName("run-a.raw");
  auto* ions = member<IonGroup>("IonGroup", "Ions");
  auto* proteins = member<ProteinGroup>("ProteinGroup", "Proteins");
  auto* markers = member<MolecularMarkerGroup>("MolecularMarkerGroup", "Markers");
  NotingPaneRequests requests;
  list->services().paneRequests = &requests;
  show(4, 2);
  using Kind = CollectionListDrops::DraggedKind;
  struct Case {
    const ManagedObject* dragged;
    Kind kind;
    Chromatogram* onto;
    std::optional<int> answer;  // the retention time question's button, when it is asked
  };
  // The answers are chosen to differ: the second button for the search result gives "static", the
  // first one for the proteins gives "measured". Ions and markers ask nothing and go on at once.
  const Case cases[] = {
      {result, Kind::searchResult, chromatogram, Alert::firstButtonReturn + 1},
      {ions, Kind::ionGroup, chromatogram, std::nullopt},
      {proteins, Kind::proteinGroup, chromatogram, Alert::firstButtonReturn},
      {markers, Kind::markerGroup, parallel, std::nullopt},
  };
  for (const Case& test : cases) {
    const std::unique_ptr<QMimeData> drag = dragOf(*test.dragged, CollectionListDrops::typeNameOf(test.kind));
    EXPECT_TRUE(list->acceptDrop(&libraryTable(), infoOf(*drag), static_cast<long long>(rowOfRun(test.onto)), false));
    // For a kind without a question the loop goes on directly. A sheet that appeared after all
    // would be found by a later case or by the check behind the loop.
    if (!test.answer) continue;
    ASSERT_NE(sheet(), nullptr);
    sheet()->done(*test.answer);
  }
  EXPECT_EQ(sheet(), nullptr);
  // One entry for each case, in order, with both the dragged object and the run it was dropped on,
  // so a swapped target would show.
  EXPECT_EQ(requests.noted,
            (std::vector<std::string>{"static peptides of Search 1 in Run A", "ions of Ions in Run A",
                                      "measured peptides of Proteins in Run A", "markers of Markers in Run P"}));
}

// A marker group's pane that notes the runs it is asked to characterise its markers in.
class NotingMarkerPane final : public DisplayPane_DisplayManager, public ChromatogramLinkingSource {
public:
  // Both forms of linking refuse, as the tests are only about characterising markers.
  Expected<bool> linkToChromatogram(Chromatogram*, bool, bool) override { return false; }
  bool linkToChromatogram(Chromatogram*, bool) override { return false; }
  // Keeps a copy of the runs, because the reference is good for the length of the call only.
  void characterizeMarkersInChromatograms(const std::vector<Chromatogram*>& chromatograms, bool deleting) override {
    asked.emplace_back(chromatograms, deleting);
  }
  std::vector<std::pair<std::vector<Chromatogram*>, bool>> asked;
};

TEST_F(CollectionListDropTest, MarkersDroppedOntoARunOrAGroupAreCharacterisedThroughThePaneShowingThem) {
  Chromatogram* chromatogram = run("Run A");
  // Needed for the drop on the run itself, as markers are for runs with parallel fragmentation.
  chromatogram->setParallelFragmentation(true);
  auto* group = member<ChromatogramGroup>("ChromatogramGroup", "Runs");
  ASSERT_TRUE(group->mutableChromatograms().insert(chromatogram).has_value());
  auto* markers = member<MolecularMarkerGroup>("MolecularMarkerGroup", "Markers");
  auto pane = makeManager<NotingMarkerPane>(paneEnvironment);
  // The pane stands for the dragged marker group. That is how the drop can find it and hand the
  // work to it instead of starting one without a pane.
  pane->setRepresentedObject(RepresentedObject{.storedObject = markers});
  arrangement->insertViewController(pane, std::nullopt);
  // Makes sure the pane has its view before the drops, so that it counts as a pane that shows the
  // markers.
  ASSERT_NE(pane->view(), nullptr);
  show(1, 2);
  const std::unique_ptr<QMimeData> drag =
      dragOf(*markers, CollectionListDrops::typeNameOf(CollectionListDrops::DraggedKind::markerGroup));

  EXPECT_TRUE(list->acceptDrop(&libraryTable(), infoOf(*drag), static_cast<long long>(rowOfRun(chromatogram)), false));
  EXPECT_TRUE(list->acceptDrop(&dataTable(), infoOf(*drag), static_cast<long long>(rowOf(data(), group)), false));
  ASSERT_EQ(pane->asked.size(), 2u) << "the pane widens its tables by the runs";
  EXPECT_EQ(pane->asked[0].first, std::vector<Chromatogram*>{chromatogram});
  // The second drop was onto the group, yet the pane receives the runs in it, here the same single
  // run, and not the group.
  EXPECT_EQ(pane->asked[1].first, std::vector<Chromatogram*>{chromatogram});
  EXPECT_EQ(sheet(), nullptr);
}

TEST_F(CollectionListDropTest, MarkerFragmentsOntoARunWithParallelFragmentationAskForThePrecursorCount) {
  Chromatogram* chromatogram = run("Run A");
  chromatogram->setParallelFragmentation(true);
  auto* fragments = member<MarkerFragmentGroup>("MarkerFragmentGroup", "Fragments");
  std::vector<DataEntryController*> kept;
  // Records what the list hands over to be kept, null included, so both the start and the end of
  // the entry can be read from the list.
  list->services().setDataEntryWindowController = [&kept](DataEntryController* entry) { kept.push_back(entry); };
  show(1, 1);
  const std::unique_ptr<QMimeData> drag = dragOf(*fragments, "MarkerFragmentGroup");
  EXPECT_EQ(list->validateDrop(&libraryTable(), infoOf(*drag), 0, false), DragOperation::copy);
  EXPECT_EQ(list->dropHint()->text(), "Determining precursors for the fragments");
  EXPECT_TRUE(list->acceptDrop(&libraryTable(), infoOf(*drag), 0, false));
  // Asks the queue directly, as sheet() casts to Alert and would give null for a data entry.
  auto* entry = dynamic_cast<DataEntryController*>(SheetQueue::forWindow(list->view()->window()).currentSheet());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->objectName(), "NumberOfPrecursorsDataEntry");
  // The field starts with a proposed number, so the entry can be confirmed without typing.
  EXPECT_EQ(entry->numberField()->text(), "30");
  EXPECT_EQ(entry->numberField()->toolTip(),
            "Enter the maximum number of precursors reported for every retention time.");
  EXPECT_EQ(kept, std::vector<DataEntryController*>{entry}) << "the application keeps the entry while it is shown";
  entry->cancel();
  // Just the addresses are compared; the entry itself is not used any more after cancel(). The
  // null is the call that tells the keeper to let go.
  EXPECT_EQ(kept, (std::vector<DataEntryController*>{entry, nullptr})) << "and lets it go once answered";
  EXPECT_EQ(SheetQueue::forWindow(list->view()->window()).currentSheet(), nullptr) << "Cancel starts nothing";
}

}  // namespace
}  // namespace tessivane
