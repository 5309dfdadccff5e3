// The entries of the library window's source list without a window: their fetch requests, the lazy
// first fetch, the increments of "dataLibraryChanged", and the names and descriptions they show.
#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Value.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/NumberFormatter.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/TableOfContentEntries.h"
#include "tessivane/application/TableOfContentObject.h"

namespace tessivane {
namespace {

// Drives source list entries against a fresh store per test, with the test itself pumping the main
// queue. An entry gets its fetch requests from entry(), starts a fetch when displayedObjects() is
// first read, and changes its set only when queued tasks run, which settled() brings about.
// Notices go out through post() with the address of library as sender, the same address the
// entries were given. The entries are locals of the tests, so they are destroyed before the
// fixture's delegate and the context they work on.
class TableOfContentObjectTest : public ::testing::Test {
protected:
  void SetUp() override { delegate.openStore(tessivaneModel()); }

  ManagedObjectContext& context() { return delegate.managedObjectContext(); }

  // Returns null after recording a failure when the entity cannot be inserted. The object is left
  // unsaved, so a test that needs it in the store must save the context itself.
  ManagedObject* insert(std::string_view entity, std::vector<std::pair<std::string_view, PropertyValue>> values = {}) {
    Expected<ManagedObject*> object = context().insertNewObjectForEntityForName(entity);
    EXPECT_TRUE(object.has_value()) << entity;
    if (!object) return nullptr;
    for (auto& [key, value] : values) EXPECT_TRUE((*object)->setValueForKey(key, std::move(value)).has_value()) << key;
    return *object;
  }

  // Sets the requests but does not read the entry, so its first fetch is still outstanding when it
  // is returned.
  std::unique_ptr<TableOfContentObject> entry(std::string_view identifier) {
    auto made = std::make_unique<TableOfContentObject>(context(), MainQueue::shared(), &library);
    made->setObjectsFetchRequests(tableOfContentFetchRequests(identifier));
    return made;
  }

  // The entry's objects once its pending fetches and increments have run.
  const TableOfContentObject::ObjectSet& settled(TableOfContentObject& entry) {
    // This read is what schedules a fetch if one is due; without it the loop below could find
    // nothing to run.
    entry.displayedObjects();
    // Repeats until a pass runs no task, because a task may queue another one.
    while (MainQueue::shared().runPendingTasks() > 0) {
    }
    return entry.displayedObjects();
  }

  // Builds the payload of a notice: one key holding an array of object IDs as URI strings, not the
  // objects themselves.
  Value::Dictionary userInfo(std::string_view key, const std::vector<ManagedObject*>& objects) {
    Value::Array uris;
    for (ManagedObject* object : objects) uris.emplace_back(object->objectID().uriRepresentation());
    return {{std::string(key), Value(std::move(uris))}};
  }
  void post(Value::Dictionary info) { NotificationCenter::defaultCenter().post("dataLibraryChanged", &library, Value(std::move(info))); }

  testing::TestProcessDelegate delegate;
  // Only the address matters, as the identity of the sender; the value is never read.
  int library = 0;  // stands for the data library that posts the notices
};

// Each entry asks for exactly the objects of its table: entity, sub-entities, condition, the
// properties its list shows and the batch size; every request runs on a store of the model.
TEST_F(TableOfContentObjectTest, EachEntryFetchesWhatItsTableSays) {
  // Within this test the name hides the Expected template that insert() uses.
  struct Expected {
    std::string_view identifier, entity;
    bool subentities;
    std::string_view predicate;
    std::vector<std::string> properties;
    std::size_t batchSize;
  };
  // The rows stand in the order in which the entries and their requests are produced, since the
  // second pass below walks both in step. An entry with several requests, such as Object Store,
  // has one row for each.
  const Expected expected[] = {
      {"Spectra", "SpectrumSingle", true,
       "chromatogramNative == nil AND precursorChromatogram == nil AND isPermanent == TRUE",
       {"spectrumName", "startX", "endX"}, 0},
      {"Chromatograms", "Chromatogram", true, "destinedForDeletion == FALSE",
       {"chromatogramName", "parallelFragmentation", "duration", "numberOfSpectra", "numberOfFragmentSpectra"}, 50},
      {"Database Searches", "DatabaseSearchResult", true, "destinedForDeletion == FALSE",
       {"databaseSearchResultName", "numberOfProteins", "numberOfPeptides"}, 50},
      {"Ion Groups", "IonGroup", false, "objectStoreMember == FALSE", {"ionGroupName", "numberOfIons"}, 50},
      {"Object Store", "IonGroup", false, "objectStoreMember == TRUE", {"ionGroupName", "numberOfIons"}, 0},
      {"Object Store", "NormIonGroup", false, "objectStoreMember == TRUE", {"ionGroupName", "numberOfIons"}, 0},
      {"Object Store", "Sequence", false, "objectStoreMember == TRUE", {"sequenceName", "value"}, 0},
      {"Object Store", "MolecularReferenceGroup", false, "objectStoreMember == TRUE", {"name"}, 0},
      {"Object Store", "ProteinGroup", false, "objectStoreMember == TRUE", {"name", "numberOfPeptides", "numberOfProteins"}, 0},
      {"Object Store", "MarkerFragmentGroup", false, "objectStoreMember == TRUE", {"name"}, 0},
      {"Object Store", "MolecularMarkerGroup", false, "objectStoreMember == TRUE",
       {"name", "numberOfMarkers", "numberOfMarkerFragments", "numberOfMarkerSets"}, 0},
      {"Object Store", "DatabaseSearchJoin", false, "objectStoreMember == TRUE AND destinedForDeletion == FALSE",
       {"name", "numberOfProteins", "numberOfPeptides", "numberOfDatabaseSearches"}, 0},
      {"Object Store", "PrecursorListGroup", false, "objectStoreMember == TRUE", {}, 0},
  };
  std::vector<std::pair<std::string_view, std::string>> asked;
  // The first pass runs every request against the store and counts them; the contents are compared
  // in the second pass.
  for (const TableOfContentEntry& entry : tableOfContentEntries()) {
    for (const FetchRequest& request : tableOfContentFetchRequests(entry.identifier)) {
      SCOPED_TRACE(request.entityName);
      asked.emplace_back(entry.identifier, request.entityName);
      EXPECT_FALSE(request.returnsObjectsAsFaults);
      EXPECT_TRUE(context().executeFetchRequest(request).has_value());
    }
  }
  // Must stop the test on a mismatch: the next loop advances through expected once per request and
  // would otherwise run past its end.
  ASSERT_EQ(asked.size(), std::size(expected));
  std::size_t index = 0;
  for (const TableOfContentEntry& entry : tableOfContentEntries()) {
    for (const FetchRequest& request : tableOfContentFetchRequests(entry.identifier)) {
      const Expected& want = expected[index++];
      SCOPED_TRACE(want.entity);
      EXPECT_EQ(entry.identifier, want.identifier);
      EXPECT_EQ(request.entityName, want.entity);
      EXPECT_EQ(request.includesSubentities, want.subentities);
      ASSERT_TRUE(request.predicate.has_value());
      // Both predicates are compared through their printed form, so the expected text is parsed
      // first to get the same notation.
      EXPECT_EQ(request.predicate->description(), Predicate::withFormat(want.predicate)->description());
      std::vector<std::string> properties;
      for (const PropertyToFetch& property : request.propertiesToFetch) properties.push_back(property.name);
      // Compared as a list, so the order of the properties counts as well as their names.
      EXPECT_EQ(properties, want.properties);
      EXPECT_EQ(request.fetchBatchSize, want.batchSize);
    }
  }
  const FetchRequest collections = dataCollectionsFetchRequest();
  EXPECT_EQ(collections.entityName, "DataCollection");
  EXPECT_EQ(collections.fetchBatchSize, 10u);
  EXPECT_EQ(collections.predicate->description(), Predicate::withFormat("destinedForDeletion == FALSE")->description());
  EXPECT_TRUE(context().executeFetchRequest(collections).has_value());
}

// The first read after the requests are set answers at once and fetches later, on the main queue;
// from then on the entry does not fetch again by itself.
TEST_F(TableOfContentObjectTest, FetchesLazilyOnTheFirstReadAndOnlyAddsWhatItFinds) {
  ManagedObject* run = insert("Chromatogram", {{"chromatogramName", PropertyValue(std::string("run"))}});
  insert("Chromatogram", {{"destinedForDeletion", PropertyValue(true)}});
  auto chromatograms = entry("Chromatograms");
  int announced = 0;
  // Registered before the first read, so the announcement of the first fetch is counted too.
  Subscription watch = chromatograms->observe(std::string(TableOfContentObject::displayedObjectsKey), [&](const Change&) { ++announced; });

  EXPECT_TRUE(chromatograms->needsToRefreshDisplayedObjects());
  // The read returns the still empty set and clears the flag at the same time; the fetch itself
  // waits in the main queue.
  EXPECT_TRUE(chromatograms->displayedObjects().empty());
  EXPECT_FALSE(chromatograms->needsToRefreshDisplayedObjects());
  EXPECT_EQ(settled(*chromatograms), TableOfContentObject::ObjectSet{run});
  EXPECT_EQ(announced, 1);

  ManagedObject* later = insert("Chromatogram");
  // Although settled() reads the entry twice and empties the queue, the new run stays out: the
  // flag is down, and no notice has told the entry about it.
  EXPECT_EQ(settled(*chromatograms), TableOfContentObject::ObjectSet{run});
  chromatograms->setNeedsToRefreshDisplayedObjects(true);
  // Raising the flag announces a change by itself, before anything is fetched, which prompts
  // observers to read again and so start the fetch.
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(settled(*chromatograms), (TableOfContentObject::ObjectSet{run, later}));
}

// With a fetch queue and nothing unsaved, the store is read off the main thread and the objects join
// loaded, on the main queue; with unsaved changes the main context fetches, so they are seen too.
TEST_F(TableOfContentObjectTest, FetchesOffTheMainThreadWhileNothingIsUnsaved) {
  std::vector<ManagedObject*> runs;
  // 600 runs are twelve times the batch size of 50 in this entry's request, so the result spans
  // many batches.
  for (int i = 0; i < 600; ++i) runs.push_back(insert("Chromatogram"));
  insert("Chromatogram", {{"destinedForDeletion", PropertyValue(true)}});
  // Leaves the context without unsaved changes, the condition for reading on the fetch queue. The
  // run marked for deletion is in the store as well and has to be kept out by the predicate.
  ASSERT_TRUE(context().save().has_value());
  // Declared before the entry that uses it, so it is destroyed after it.
  OperationQueue fetchQueue;
  TableOfContentObject chromatograms(context(), MainQueue::shared(), &library, &fetchQueue);
  chromatograms.setObjectsFetchRequests(tableOfContentFetchRequests("Chromatograms"));
  EXPECT_TRUE(chromatograms.displayedObjects().empty());
  // The fetch finishes on another thread, so emptying the main queue once would not be enough.
  // This keeps running main queue tasks until all 600 have joined, or gives up after 60 seconds.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return chromatograms.displayedObjects().size() == runs.size(); },
                                           std::chrono::seconds(60)));
  EXPECT_EQ(chromatograms.displayedObjects(), TableOfContentObject::ObjectSet(runs.begin(), runs.end()));
  for (ManagedObject* run : runs) EXPECT_FALSE(run->isFault());

  // This insert makes the context dirty, so the next fetch takes place in the main context. It
  // needs no waiting for another thread, and settled() is enough.
  ManagedObject* unsaved = insert("Chromatogram");
  chromatograms.setNeedsToRefreshDisplayedObjects(true);
  EXPECT_TRUE(settled(chromatograms).contains(unsaved));
}

// A notice posted on another thread changes nothing there: the increment is applied on the main
// queue. An inserted object joins only where a request's condition holds for it (a sub-entity
// counts as its entity); a deleted one leaves.
TEST_F(TableOfContentObjectTest, NoticesAddWhatTheConditionsAdmitOnTheMainQueue) {
  auto ionGroups = entry("Ion Groups");
  auto objectStore = entry("Object Store");
  auto chromatograms = entry("Chromatograms");
  // Uses up the first lazy fetch while the store is empty. From here on an object can enter a set
  // only through a notice.
  for (auto* entry : {ionGroups.get(), objectStore.get(), chromatograms.get()}) EXPECT_TRUE(settled(*entry).empty());

  // Its objectStoreMember is false, so it fits Ion Groups and not Object Store. It joins through
  // the notice although the IonGroup request there has includesSubentities set to false.
  ManagedObject* imported = insert("NormIonGroup", {{"objectStoreMember", PropertyValue(false)}});
  ManagedObject* stored = insert("IonGroup", {{"objectStoreMember", PropertyValue(true)}});
  ManagedObject* run = insert("Chromatogram");
  // One notice names all three objects and reaches all three entries, and each entry has to pick
  // its own object from it.
  std::thread poster([&] { post(userInfo("insertedObjectIDs", {imported, stored, run})); });
  // Joined before the check, so the notice has certainly been posted when the set is found
  // unchanged; what is still missing is a run of the main queue.
  poster.join();
  EXPECT_TRUE(ionGroups->displayedObjects().empty());

  EXPECT_EQ(settled(*ionGroups), TableOfContentObject::ObjectSet{imported});
  EXPECT_EQ(settled(*objectStore), TableOfContentObject::ObjectSet{stored});
  EXPECT_EQ(settled(*chromatograms), TableOfContentObject::ObjectSet{run});

  TableOfContentObject::ObjectSet removed;
  Subscription watch = chromatograms->observe(std::string(TableOfContentObject::displayedObjectsKey), [&](const Change& change) {
    // The changing objects are copied inside the callback, while the removal is being announced,
    // to be compared after it is over.
    if (change.kind == ChangeKind::removal) removed = chromatograms->changingObjects();
  });
  // The run itself is not deleted from the context here; the entry drops it on the word of the
  // notice alone.
  post(userInfo("deletedObjectIDs", {run}));
  EXPECT_TRUE(settled(*chromatograms).empty());
  EXPECT_EQ(removed, TableOfContentObject::ObjectSet{run});
}

// Values that are no URIs of this store, lists of the wrong type and notices of another sender
// leave the entry as it is; a large notice of unrelated IDs adds nothing.
TEST_F(TableOfContentObjectTest, NoticesWithForeignOrMalformedIDsChangeNothing) {
  auto chromatograms = entry("Chromatograms");
  // Spends the first fetch before the run exists, so an empty set at the end means that no notice
  // was accepted.
  EXPECT_TRUE(settled(*chromatograms).empty());
  ManagedObject* run = insert("Chromatogram");
  const std::string uri = run->objectID().uriRepresentation();
  std::string foreign = uri;
  // Overwrites the first eight characters after the scheme, which keeps the shape of a URI but
  // makes it point to another store.
  foreign.replace(foreign.find("://") + 3, 8, "00000000");

  Value::Array many;
  ManagedObject* spectrum = insert("SpectrumSingle");
  // The same spectrum is repeated 100000 times, so the notice is both long and full of duplicates,
  // and its entity is not the one this entry asks for.
  for (int i = 0; i < 100000; ++i) many.emplace_back(spectrum->objectID().uriRepresentation());
  // The first notice carries a valid URI of the run, but as a bare string where an array is
  // expected. The second is an array whose elements are a number, a text that is no URI and the
  // URI of another store.
  const Value::Dictionary notices[] = {
      {{"insertedObjectIDs", Value(uri)}},
      {{"insertedObjectIDs", Value(Value::Array{Value(42), Value("garbage"), Value(foreign)})}},
      {{"insertedObjectIDs", Value(std::move(many))}},
  };
  for (const Value::Dictionary& notice : notices) post(notice);
  // The payload is entirely valid and would add the run if it came from library; only the sender's
  // address differs.
  NotificationCenter::defaultCenter().post("dataLibraryChanged", &notices, Value(userInfo("insertedObjectIDs", {run})));
  EXPECT_TRUE(settled(*chromatograms).empty());
}

TEST_F(TableOfContentObjectTest, NamesIdentifiersAndDescriptions) {
  struct Case {
    std::string name, identifier, objectName;
  };
  // The identifier starts at the first letter and keeps a trailing space, while the object name
  // loses the first three characters and then the outer spaces. That is why LIBRARY stays whole as
  // an identifier but becomes RARY as an object name.
  const Case cases[] = {
      {"\xEF\xBF\xBC  Spectra", "Spectra", "Spectra"},
      {"\xEF\xBF\xBC\xEF\xBF\xBC  Object Store", "Object Store", "Object Store"},
      {"LIBRARY", "LIBRARY", "RARY"},
      {"\xEF\xBF\xBC  \xC3\x89lu\xC3\xA9 ", "\xC3\x89lu\xC3\xA9 ", "\xC3\x89lu\xC3\xA9"},
      {"", "", ""},
  };
  // One object goes through all rows, so each setName must also replace whatever was derived from
  // the previous name.
  TableOfContentObject object(context(), MainQueue::shared(), &library);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object.setName(c.name);
    // The object name is derived from the name, so setting it directly has no effect on the checks
    // below.
    object.setObjectName("ignored");
    // A row with an empty identifier has no fixed text to compare with, so only its object name is
    // checked.
    if (!c.identifier.empty()) {
      EXPECT_EQ(object.identifier(), c.identifier);
    }
    EXPECT_EQ(object.objectName(), c.objectName);
  }
  object.setName("\xEF\xBF\xBC  -- ");
  // A name without letters gives nothing to build an identifier from, so a number made from the
  // object's own address takes its place. It differs between objects and should not be stored.
  EXPECT_EQ(object.identifier(), std::to_string(static_cast<long>(std::hash<const void*>{}(&object))));
  EXPECT_EQ(std::string(TableOfContentObject::kindOfObject), "Library Collection");
}

TEST_F(TableOfContentObjectTest, DescriptionsCountTheDisplayedObjects) {
  // A count above 999 is needed to tell grouped from ungrouped output.
  for (int i = 0; i < 1234; ++i) insert("Chromatogram");
  NumberFormatter counts;
  // Set to show that a count ignores it: the formatted value below is grouped but has no decimals.
  counts.setMinimumFractionDigits(2);
  counts.setUsesGroupingSeparator(true);
  // Declared outside the block so that the descriptors outlive the entry they were made from.
  std::vector<PropertyDescriptor> properties;
  {
    auto chromatograms = entry("Chromatograms");
    chromatograms->setName("\xEF\xBF\xBC  Chromatograms");
    EXPECT_EQ(settled(*chromatograms).size(), 1234u);
    // The two descriptions write the plain digits; only propertiesDescription takes the formatter
    // and groups them.
    EXPECT_EQ(chromatograms->objectDescription(), "1234 Chromatograms");
    EXPECT_EQ(chromatograms->shortObjectDescription(), "(1234)");
    properties = chromatograms->propertiesDescription(counts);
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].propertyName(), "Name: ");
    EXPECT_EQ(std::any_cast<std::string>(properties[0].attributeContent()), "Chromatograms");
    EXPECT_EQ(properties[1].propertyName(), "No. of Chromatograms: ");
    EXPECT_EQ(std::any_cast<std::string>(properties[1].attributeContent()), "1 234");

    auto objectStore = entry("Object Store");
    objectStore->setName("\xEF\xBF\xBC\xEF\xBF\xBC  Object Store");
    // This entry speaks of Objects instead of repeating its own name, since its requests cover
    // several entities. Only the label is read, so its objects need not be fetched first.
    EXPECT_EQ(objectStore->propertiesDescription(counts)[1].propertyName(), "No. of Objects: ");
  }
  // The generators hold the entry weakly.
  EXPECT_FALSE(properties[0].attributeContent().has_value());
  EXPECT_FALSE(properties[1].attributeContent().has_value());
}

}  // namespace
}  // namespace tessivane
