// Tests of the panes of a stored collection: the display factory through the table, storing and
// restoring the arrangement across a reset of the context, the rebuilt layout, damaged archives,
// and the removals that deleted objects and proxies bring.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/archive/KeyedArchiver.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/DataCollection.h"
#include "stored/IonGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/Sequence.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumView.h"
#include "stored/collections/DataCollectionPanes.h"
#include "support/TemporaryFolder.h"
#include "support/stored/StoredTestSupport.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/ViewControllerArrayTransformer.h"
#include "tessivane/displays/framework/CollectionPaneKinds.h"

namespace tessivane::testing {
namespace {

using Manager = PaneArrangement::Manager;

// Gives each test a store in a temporary folder, a registry with the test kinds and one saved
// collection. Tests add panes through add(), which works on the arrangement the context's
// registered ArrangedCollectionPanes holds for `collection`. saveResetAndFetch() then forces the
// panes to be read back from their archives. Stored objects obtained before a reset must not be
// used after it, so tests carry object IDs across.
class CollectionPanes : public ::testing::Test {
protected:
  void SetUp() override {
    registerCollectionPaneKinds(registry_);
    container_ = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
    ASSERT_NE(container_, nullptr);
    // The environment holds plain pointers; the fixture owns both the context's container and the
    // registry, so they last for the whole test.
    paneEnvironment = PaneEnvironment{.mainContext = &context(), .paneKinds = &registry_};
    // Must come before the first use of panes(), which dereferences what
    // ArrangedCollectionPanes::of finds for the context.
    panesToken_ =
        DataCollectionPanes::registerForContext(context(), std::make_shared<ArrangedCollectionPanes>(paneEnvironment));
    collection = *context().insertNewObject<DataCollection>("DataCollection");
    collectionID_ = collection->objectID();
    // Starting from a saved collection lets a later hasChanges() speak of what the test itself
    // did.
    ASSERT_TRUE(context().save().has_value());
  }
  // Runs before the fixture's members are destroyed, so the registration ends while the context
  // still exists.
  void TearDown() override { panesToken_.cancel(); }

  ManagedObjectContext& context() { return container_->viewContext(); }
  ArrangedCollectionPanes& panes() { return *ArrangedCollectionPanes::of(context()); }
  // Looked up afresh on each call from the current `collection`, so after a refetch it gives the
  // arrangement of the new object.
  std::shared_ptr<PaneArrangement> arrangement() { return panes().arrangementOf(*collection); }

  template <typename T>
  T* insert(std::string_view entity) {
    return *context().insertNewObject<T>(entity);
  }
  // Without a view type the dictionary stays empty and the object alone decides the kind of pane.
  // The result is null when no pane can be made. The local `context` hides the fixture's context()
  // in this function.
  Manager add(ManagedObject* object, std::optional<std::string> viewType = std::nullopt) {
    Value::Dictionary context;
    if (viewType) context.emplace("typeOfView", Value(*viewType));
    return arrangement()->addViewControllerForDataObject(RepresentedObject{.storedObject = object}, context);
  }
  // Saves, resets the context and fetches the collection again.
  void saveResetAndFetch() {
    ASSERT_TRUE(context().save().has_value());
    // The order matters: saving writes the archives, the reset invalidates the loaded objects, and
    // the arrangements left without a collection are dropped before the collection is fetched
    // under its ID.
    context().reset();
    panes().dropArrangementsWithoutCollection();
    collection = dynamic_cast<DataCollection*>(*context().existingObjectWithID(*collectionID_));
    ASSERT_NE(collection, nullptr);
  }
  // Each pane as the member it shows, row by row.
  std::vector<std::vector<ManagedObject*>> shownRows() {
    std::vector<std::vector<ManagedObject*>> rows;
    // After a reset, the first access to the arrangement is what unpacks the archives, so tests
    // that look at the log capture stderr around this call.
    for (const auto& row : arrangement()->visibleViewControllers()) {
      rows.emplace_back();
      for (const Manager& manager : row) rows.back().push_back(manager->representedObject().storedObject.get());
    }
    return rows;
  }
  std::vector<ManagedObject*> shownHidden() {
    std::vector<ManagedObject*> hidden;
    for (const Manager& manager : arrangement()->hiddenViewControllers()) hidden.push_back(manager->representedObject().storedObject.get());
    return hidden;
  }
  // Stores the archives as they are, with no arrangement about that archives its own lists, and
  // fetches the collection again.
  void storeArchives(std::optional<Data> visible, std::optional<Data> hidden) {
    // This first round gets rid of an arrangement in use. Calling arrangement() before the second
    // round would bring one back, whose own lists could replace the data set here.
    saveResetAndFetch();
    collection->setVisibleViewsData(std::move(visible));
    collection->setHiddenViewsData(std::move(hidden));
    saveResetAndFetch();
  }

  // Replaced by each saveResetAndFetch(); a copy of the pointer taken earlier is stale afterwards.
  DataCollection* collection = nullptr;
  PaneKindRegistry registry_;
  PaneEnvironment paneEnvironment;

private:
  TemporaryFolder folder_;
  std::unique_ptr<PersistentContainer> container_;
  Subscription panesToken_;
  // Outlives a reset, unlike the pointer, and is what the collection is fetched by.
  std::optional<ManagedObjectID> collectionID_;
};

TEST_F(CollectionPanes, TheFactoryMakesThePaneOfTheTableRowAndTheCollectionTakesTheObject) {
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  auto* ions = insert<IonGroup>("IonGroup");
  auto* normalised = insert<NormIonGroup>("NormIonGroup");
  auto* proteins = insert<ProteinGroup>("ProteinGroup");
  auto* otherProteins = insert<ProteinGroup>("ProteinGroup");
  struct Case {
    ManagedObject* object;
    std::optional<std::string> viewType;
    std::string_view nib;  // empty: no pane
    // The collection's relationship that must contain the object once its pane is added; an empty
    // key skips that check.
    std::string_view joins;
  };
  const Case cases[] = {
      {chromatogram, "PrecursorView", "PrecursorView", "chromatograms"},
      {ions, std::nullopt, "IonGroupView", "ionGroups"},
      {normalised, std::nullopt, "NormGroupView", "normIonGroups"},
      {proteins, "ProteinGroupPeptideView", "ProteinGroupPeptideView", ""},
      {otherProteins, std::nullopt, "ProteinGroupView", "proteinGroups"},
  };
  for (const Case& c : cases) {
    Manager manager = add(c.object, c.viewType);
    ASSERT_NE(manager, nullptr) << c.nib;
    EXPECT_EQ(manager->nibName(), c.nib);
    EXPECT_EQ(manager->dataCollection(), collection) << c.nib;
    if (!c.joins.empty()) {
      EXPECT_TRUE(collection->mutableSetValueForKey(c.joins)->contains(c.object)) << c.nib;
    }
  }

  // No display: a chromatogram as a spectrum, a search result whose kind is not built, nothing.
  auto* other = insert<Chromatogram>("Chromatogram");
  EXPECT_EQ(add(other, "SpectrumView"), nullptr);
  EXPECT_EQ(add(insert<ManagedObject>("DatabaseSearchResult"), std::nullopt), nullptr);
  EXPECT_EQ(add(nullptr), nullptr);
  // A refused object must not stay behind as a member, and the count remains at the five panes
  // added by the loop.
  EXPECT_FALSE(collection->isMemberOfDataCollection(other));
  EXPECT_EQ(arrangement()->numberOfVisibleViews(), 5u);

  // A spectrum pane: the spectrum and the new spectrum view join; the inverse gives the spectrum.
  auto* spectrum = insert<Spectrum>("Spectrum");
  // The pane represents the SpectrumView its factory made, not the spectrum handed in, so both
  // have to be looked for in the collection.
  Manager spectrumPane = add(spectrum);
  auto* view = spectrumPane->representedObject().storedObject.as<SpectrumView>();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(collection->mutableSetValueForKey("spectra")->contains(spectrum));
  EXPECT_TRUE(collection->mutableSpectrumViews().contains(view));
  // The entry is filled in beforehand to show whether the call writes to it. A spectrum pane is
  // what a spectrum gives by default, so its view type is not recorded.
  Value::Dictionary recreation{{"typeOfView", Value(std::string("left alone"))}};
  EXPECT_EQ(arrangement()->dataObjectForViewController(spectrumPane.get(), &recreation).storedObject.get(), spectrum);
  EXPECT_EQ(*recreation.at("typeOfView").stringValue(), "left alone");
  // {0, 0} is the first pane added, the chromatogram's. Its type has to be recorded: a
  // chromatogram without a view type gives a map pane, so the object alone would not bring this
  // one back.
  EXPECT_EQ(arrangement()->dataObjectForViewController(arrangement()->viewControllerAtLocation({0, 0}).get(), &recreation).storedObject.get(),
            chromatogram);
  EXPECT_EQ(*recreation.at("typeOfView").stringValue(), "PrecursorView");
}

TEST_F(CollectionPanes, RowsAndHiddenListComeBackAfterASaveAndAReset) {
  std::vector<ManagedObject*> groups;
  for (int index = 0; index < 6; ++index) groups.push_back(insert<ChromatogramGroup>("ChromatogramGroup"));
  for (ManagedObject* group : groups) add(group);  // rows of 4: [0 1 2 3] [4 5]
  auto layout = arrangement();
  // A location is column, then row. {1, 0} hides group 1 and leaves [0 2 3] [4 5]; {0, 1} then
  // hides group 4 and leaves [0 2 3] [5].
  layout->hideViewController(*layout->viewControllerAtLocation({1, 0}));
  layout->hideViewController(*layout->viewControllerAtLocation({0, 1}));
  const std::vector<std::vector<ManagedObject*>> rows{{groups[0], groups[2], groups[3]}, {groups[5]}};
  // The hidden list keeps the order of hiding.
  const std::vector<ManagedObject*> hidden{groups[1], groups[4]};
  ASSERT_EQ(shownRows(), rows);
  ASSERT_EQ(shownHidden(), hidden);
  // The objects are made anew by the fetch: compared by ID.
  const auto idsOf = [](const std::vector<ManagedObject*>& objects) {
    std::vector<ManagedObjectID> ids;
    for (ManagedObject* object : objects) ids.push_back(object->objectID());
    return ids;
  };
  const auto rowIDs = [&idsOf](const std::vector<std::vector<ManagedObject*>>& shown) {
    std::vector<std::vector<ManagedObjectID>> ids;
    for (const auto& row : shown) ids.push_back(idsOf(row));
    return ids;
  };
  // The IDs are collected before the reset, while the objects can still be asked for them.
  const auto storedRows = rowIDs(rows);
  const auto storedHidden = idsOf(hidden);
  EXPECT_EQ(collection->numberOfVisibleViews(), 4u);
  EXPECT_EQ(PaneArrangement::describeVisibleViewControllers(layout->visibleViewControllers()), "2 rows, 4 views");
  // A weak pointer watches the pane without keeping it alive.
  const std::weak_ptr<DisplayPane_DisplayManager> before = layout->viewControllerAtLocation({0, 0});
  // The test's own share of the arrangement has to go as well, or the panes would survive the
  // reset and the check for expiry below would fail.
  layout.reset();

  saveResetAndFetch();
  EXPECT_TRUE(before.expired());  // the reset let go of the arrangement: what follows is restored
  EXPECT_EQ(rowIDs(shownRows()), storedRows);
  EXPECT_EQ(idsOf(shownHidden()), storedHidden);
  EXPECT_EQ(collection->numberOfHiddenViews(), 2u);
  EXPECT_FALSE(collection->hasChanges());  // everything came back: nothing to save
  // A restored pane must refer to the newly fetched collection, not to the one from before the
  // reset.
  EXPECT_EQ(arrangement()->visibleViewControllers()[0][0]->dataCollection(), collection);
}

TEST_F(CollectionPanes, ARowWhoseOnlyPaneLostItsObjectIsDroppedAndTheReducedLayoutSaved) {
  auto* kept = insert<ChromatogramGroup>("ChromatogramGroup");
  auto* alsoKept = insert<Sequence>("Sequence");
  auto* lost = insert<IonGroup>("IonGroup");
  add(kept);
  add(alsoKept);
  // [kept, alsoKept] [lost]: the ion group's pane moves to a row of its own.
  Manager lostPane = add(lost);
  // Taking the pane out first leaves one row, so {0, 1} lies just past it and opens a second row.
  // `lostPane` keeps the manager alive in between.
  arrangement()->removeViewController(*lostPane);
  arrangement()->insertViewController(lostPane, Point{0, 1});
  ASSERT_EQ(arrangement()->visibleViewControllers().size(), 2u);
  // Saved while the ion group still exists, so that the archive names it; the deletion that
  // follows goes straight to the context, and the arrangement is not told.
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(context().deleteObject(lost).has_value());  // behind the panes' back
  const ManagedObjectID alsoKeptID = alsoKept->objectID();

  saveResetAndFetch();
  ::testing::internal::CaptureStderr();
  // This call restores the layout, hence the capture around it. The second row held nothing but
  // the lost pane and disappears, while the first keeps its two.
  ASSERT_EQ(shownRows().size(), 1u);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shownRows()[0].size(), 2u);
  EXPECT_EQ(shownRows()[0][1]->objectID(), alsoKeptID);
  EXPECT_TRUE(collection->hasChanges());  // the reduced layout is archived for the next save
  saveResetAndFetch();
  // The second round reads the reduced layout back. Nothing is left to drop, so the collection
  // stays unchanged.
  EXPECT_EQ(shownRows().size(), 1u);
  EXPECT_FALSE(collection->hasChanges());
  // A pane whose object is gone is not a damaged archive and must not be logged as one.
  EXPECT_EQ(log.find("First level"), std::string::npos) << log;
}

TEST_F(CollectionPanes, NothingRestoredRebuildsThePanesFromTheMembersThreeToARow) {
  auto* spectrum = insert<Spectrum>("Spectrum");
  auto* view = insert<SpectrumView>("SpectrumView");
  // This view can be shown again; `emptyView` gets no spectrum, and the rebuilding below removes
  // it.
  view->setSpectrum(spectrum);
  auto* emptyView = insert<SpectrumView>("SpectrumView");
  auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
  // The members join the collection directly, without panes. The element type is spelled out
  // because the three pointers have different classes.
  for (ManagedObject* member : std::initializer_list<ManagedObject*>{view, emptyView, group})
    ASSERT_TRUE(collection->addObjectToDataCollection(member));
  const ManagedObjectID viewID = view->objectID();
  storeArchives(Data{0x01, 0x02, 0x03}, std::nullopt);  // stored, but no pane comes back

  ::testing::internal::CaptureStderr();
  const auto rows = arrangement()->visibleViewControllers();
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(rows.size(), 1u);
  // Three members give two panes, since the view without a spectrum gets none.
  ASSERT_EQ(rows[0].size(), 2u);
  EXPECT_EQ(rows[0][0]->nibName(), "SpectrumView");
  // The rebuilt pane shows the view that was already stored. A different ID would mean a second
  // view had been made for the spectrum.
  EXPECT_EQ(rows[0][0]->representedObject().storedObject.get()->objectID(), viewID);
  EXPECT_EQ(rows[0][1]->nibName(), "ChromatogramGroupView");
  EXPECT_NE(log.find("First level error when unpacking visible view controllers. Reason: "), std::string::npos) << log;
  // The rebuilt layout differs from the stored one, so it has to count as a change for the next
  // save.
  EXPECT_TRUE(collection->hasChanges());
  EXPECT_EQ(collection->spectrumViews().size(), 1u);  // the view without spectrum went

  // Seven rebuilt panes: rows of 3, 3 and 1.
  for (int index = 0; index < 5; ++index) ASSERT_TRUE(collection->addObjectToDataCollection(insert<Sequence>("Sequence")));
  // The five sequences join the spectrum view and the group, which makes seven. Rebuilt rows hold
  // three panes, whereas panes added one by one fill rows of four.
  storeArchives(Data{0xff}, std::nullopt);
  std::vector<std::size_t> lengths;
  for (const auto& row : arrangement()->visibleViewControllers()) lengths.push_back(row.size());
  EXPECT_EQ(lengths, (std::vector<std::size_t>{3, 3, 1}));
}

TEST_F(CollectionPanes, DamagedArchivesCostOnlyWhatTheyHold) {
  auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
  auto* sequence = insert<Sequence>("Sequence");
  add(group);
  // Leaves one visible pane, the group's, and one hidden, the sequence's. The counts in the cases
  // below start from these two members.
  arrangement()->hideViewController(*add(sequence));
  // Saving writes both archives; the copies taken next serve as the undamaged halves of the cases.
  ASSERT_TRUE(context().save().has_value());
  const Data goodVisible = *collection->visibleViewsData();
  const Data goodHidden = *collection->hiddenViewsData();
  const ViewControllerArrayTransformer transformer(paneEnvironment);

  ArchiveValue nested = ArchiveValue(ArchiveValue::Array{});
  // Each pass wraps the value in one more array, giving 201 levels in the end.
  for (int level = 0; level < 200; ++level) nested = ArchiveValue(ArchiveValue::Array{nested});
  const Data deep = KeyedArchiver::archivedData(nested);
  // The outer list is sound and its second row can be read. Only the first is damaged, so one
  // visible pane must remain and the log names the second level.
  const Data rowsWithADamagedOne = KeyedArchiver::archivedData(
      ArchiveValue(ArchiveValue::Array{ArchiveValue(Data{0x01}), ArchiveValue(transformer.encodedList({arrangement()->viewControllerAtLocation({0, 0})}))}));
  // An array header claiming 2^32 items, with none behind it.
  const Data hugeArray{0x9b, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
  struct Case {
    const char* what;
    std::optional<Data> visible;
    std::optional<Data> hidden;
    std::size_t visibleLeft;  // 2: the members' rebuilt panes
    std::size_t hiddenLeft;
    const char* logged;  // nullptr: nothing
  };
  // An unreadable visible archive makes both members come back as visible panes, hence 2, while a
  // good hidden archive still restores its own pane, hence 1. A damaged hidden archive costs just
  // the hidden list. Empty or missing data means an arrangement without panes and is not damage,
  // so nothing is rebuilt although the collection has members.
  const Case cases[] = {
      {"garbage hidden", goodVisible, Data{0xde, 0xad}, 1, 0, "Error when unarchiving hidden view controllers. Reason: "},
      {"wrong shape: integers", KeyedArchiver::archivedData(ArchiveValue(ArchiveValue::Array{ArchiveValue(std::int64_t{3})})), goodHidden, 2, 1,
       "First level error when unpacking visible view controllers. Reason: "},
      {"a row that is no list of managers", rowsWithADamagedOne, goodHidden, 1, 1,
       "Second level error when unpacking visible view controllers. Reason: "},
      {"nested too deep", deep, goodHidden, 2, 1, "First level error"},
      {"a huge count", hugeArray, hugeArray, 2, 0, "First level error"},
      {"empty", Data{}, Data{}, 0, 0, nullptr},
      {"both missing", std::nullopt, std::nullopt, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    // Each case stores both archives anew, so what an earlier case rebuilt does not carry over.
    storeArchives(c.visible, c.hidden);
    ::testing::internal::CaptureStderr();
    // Both lists are asked for inside the capture, since unpacking either one can log.
    const std::size_t visible = arrangement()->numberOfVisibleViews();
    const std::size_t hidden = arrangement()->numberOfHiddenViews();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(hidden, c.hiddenLeft) << c.what;
    if (c.logged != nullptr) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
    }
    EXPECT_EQ(visible, c.visibleLeft) << c.what;
  }
}

TEST_F(CollectionPanes, UnknownKindsOtherVersionsAndUndecodableManagersAreNotRestored) {
  auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
  Manager pane = add(group);
  // Taken from a working pane as the counterpart to the bad archives: the same registry and
  // environment must restore it.
  const Data good = registry_.encode(*pane);
  KeyedArchiver unknown;
  unknown.encodeString("class", "Lost_DisplayManager");
  unknown.encodeInteger("version", 1);
  KeyedArchiver otherVersion;
  otherVersion.encodeString("class", "ChromatogramGroup_DisplayManager");
  // The kind is registered with version 1, so a known class name alone is not enough.
  otherVersion.encodeInteger("version", 7);
  KeyedArchiver undecodable;
  undecodable.encodeString("class", "ChromatogramGroup_DisplayManager");
  undecodable.encodeInteger("version", 1);
  // Class and version match a registered row here; what is wrong lies in the manager's own state.
  undecodable.encodeString("member", "not a URL");
  for (const Data& bad : {unknown.encodedData(), otherVersion.encodedData(), undecodable.encodedData(), Data{0x00}}) {
    ::testing::internal::CaptureStderr();
    // Decoding bad data still returns a manager, with the flag set, and not null. Callers can
    // therefore ask each result the same question.
    EXPECT_TRUE(registry_.decode(paneEnvironment, bad)->couldNotBeRestored());
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Counting line breaks checks that each bad manager is reported exactly once.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  }
  EXPECT_FALSE(registry_.decode(paneEnvironment, good)->couldNotBeRestored());

  // [[a, b], [], [c]] is stored as two rows, and a row of only unrestorable managers goes.
  const ViewControllerArrayTransformer transformer(paneEnvironment);
  Manager b = add(insert<ChromatogramGroup>("ChromatogramGroup"));
  Manager c = add(insert<ChromatogramGroup>("ChromatogramGroup"));
  // Three rows go in and two come out, because the empty one in the middle is not kept.
  EXPECT_EQ(transformer.decodedRows(transformer.encodedRows({{pane, b}, {}, {c}})).size(), 2u);
  EXPECT_TRUE(transformer.decodedRows({}).empty());
  ASSERT_TRUE(context().deleteObject(c->representedObject().storedObject.get()).has_value());
  ASSERT_TRUE(context().save().has_value());
  // The object of `c` has been deleted, so its row has nothing to restore and is dropped; the row
  // of `pane` and `b` remains.
  EXPECT_EQ(transformer.decodedRows(transformer.encodedRows({{pane, b}, {c}})).size(), 1u);
}

TEST_F(CollectionPanes, DeletedObjectsTakeTheirPanesHereAndInTheProxies) {
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  auto* spectrum = insert<Spectrum>("Spectrum");
  auto* other = insert<ChromatogramGroup>("ChromatogramGroup");
  // Without a view type a chromatogram gets a map pane, whose represented object is the new
  // ChromatogramMap.
  Manager mapPane = add(chromatogram);
  Manager spectrumPane = add(spectrum);
  Manager otherPane = add(other);
  auto* map = mapPane->representedObject().storedObject.as<ChromatogramMap>();
  ASSERT_NE(map, nullptr);
  // The shown object comes first, then the chromatogram behind it. The map pane thus counts as
  // showing the chromatogram although it represents the map.
  EXPECT_EQ(PaneArrangement::dataObjectsForViewController(mapPane.get()), (std::vector<ManagedObject*>{map, chromatogram}));
  arrangement()->hideViewController(*otherPane);

  // Two proxies show the chromatogram as well.
  auto proxy = std::make_shared<PaneArrangement>(collection, paneEnvironment, PaneArrangement::Role::proxy);
  auto secondProxy = std::make_shared<PaneArrangement>(collection, paneEnvironment, PaneArrangement::Role::proxy);
  // The proxy gets a ready-made pane and no particular place. The kind's name need not fit the
  // member, since the test pane shows whatever object it is given.
  proxy->insertViewController(
      memberPane(paneEnvironment, "ChromatogramGroup_DisplayManager", "ChromatogramGroupView", chromatogram),
      std::nullopt);
  secondProxy->insertViewController(
      memberPane(paneEnvironment, "ChromatogramGroup_DisplayManager", "ChromatogramGroupView", chromatogram),
      std::nullopt);
  EXPECT_EQ(PaneArrangement::proxiesOf(*collection).size(), 2u);

  // A spectrum of the run, shown by a pane of its own: its pane goes with the run.
  auto* ofTheRun = insert<Spectrum>("Spectrum");
  // The link to the chromatogram is what makes this spectrum's pane go with it; `spectrum` has no
  // such link and keeps its pane.
  ofTheRun->setChromatogramDerived(chromatogram);
  Manager runSpectrumPane = add(ofTheRun);
  // The loaded panes of an object, here and in the proxies.
  Manager proxyPane = proxy->visibleViewControllers()[0][0];
  // Calling view() loads a pane, and viewsForDataObject() lists loaded panes alone. The second
  // proxy's pane shows the chromatogram too but is left unloaded, so it is absent from the
  // expected list.
  mapPane->view();
  proxyPane->view();
  EXPECT_EQ(arrangement()->viewsForDataObject(*chromatogram), (std::vector<DisplayPane*>{mapPane->view(), proxyPane->view()}));

  // Told ahead of the deletion, while the chromatogram can still be compared with what the panes
  // show.
  collection->dataLibraryObjectsWillBeDeleted({chromatogram});
  // Three panes were visible: the map's, the spectrum's and that of the run's spectrum. The first
  // and the last go, which leaves 1; the hidden pane of `other` is untouched.
  EXPECT_EQ(arrangement()->numberOfVisibleViews(), 1u);  // the spectrum's pane: a spectrum without run
  EXPECT_TRUE(PaneGeometry::isNotFound(arrangement()->viewControllerLocation(runSpectrumPane.get())));
  EXPECT_EQ(arrangement()->numberOfHiddenViews(), 1u);
  EXPECT_EQ(proxy->numberOfVisibleViews(), 0u);
  EXPECT_EQ(secondProxy->numberOfVisibleViews(), 0u);
  EXPECT_FALSE(collection->isMemberOfDataCollection(chromatogram));
  EXPECT_TRUE(PaneGeometry::isNotFound(arrangement()->viewControllerLocation(mapPane.get())));

  // Twice, or a pane in neither list, changes nothing.
  arrangement()->removeViewController(*spectrumPane);
  // The test's own pointers keep these managers alive after their removal, so they can still be
  // passed by reference.
  arrangement()->removeViewController(*spectrumPane);
  arrangement()->removeViewController(*mapPane);
  EXPECT_EQ(arrangement()->numberOfVisibleViews(), 0u);
  EXPECT_EQ(arrangement()->numberOfHiddenViews(), 1u);
  EXPECT_TRUE(arrangement()->viewsForDataObject(*other).empty());  // not loaded

  // Deleting the collection while two proxies show it.
  proxy->insertViewController(
      memberPane(paneEnvironment, "ChromatogramGroup_DisplayManager", "ChromatogramGroupView", other), std::nullopt);
  secondProxy->insertViewController(
      memberPane(paneEnvironment, "ChromatogramGroup_DisplayManager", "ChromatogramGroupView", other), std::nullopt);
  // Empties the proxies before the collection itself goes; the collection is deleted next, with
  // both proxies still in existence.
  collection->dataLibraryObjectsWillBeDeleted({other});
  ASSERT_TRUE(context().deleteObject(collection).has_value());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_EQ(proxy->numberOfVisibleViews(), 0u);
  // A proxy may outlive its collection, and then reports null instead of the deleted object.
  EXPECT_EQ(secondProxy->collection(), nullptr);
  // Drops the arrangement of the deleted collection; no expectation follows, the call just has to
  // complete with the proxies still alive.
  panes().dropArrangementsWithoutCollection();
}

TEST_F(CollectionPanes, APaneOfAChromatogramGroupLetsGoOfADeletedChromatogram) {
  auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  ASSERT_TRUE(group->mutableChromatograms().insert(chromatogram).has_value());
  // The group is reached through its pane in the arrangement, so it needs one before the calls
  // below.
  add(group);
  // Null is accepted and leaves the group's one chromatogram in place.
  arrangement()->removeChromatogramFromAllChromatogramGroups(nullptr);
  EXPECT_EQ(group->chromatograms().size(), 1u);
  // Takes the chromatogram out of the group's relationship; the test does not delete the object
  // itself.
  arrangement()->removeChromatogramFromAllChromatogramGroups(chromatogram);
  EXPECT_TRUE(group->chromatograms().empty());
}

}  // namespace
}  // namespace tessivane::testing
