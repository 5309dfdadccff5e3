// The data library as scripts see it, over a store of the system's model: what each element list
// holds and in which order, the kept run list, element references, delayed blocks and the texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundations/Sorting.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/application/ScriptDataLibrary.h"

namespace tessivane {
namespace {

// Checks the data library directly: tests insert objects into the delegate's context and read them
// back through elements() by list key, or ask for an object's reference. Expected lists are sorted
// with the object ID comparison, because positions follow the IDs and not the order of insertion.
// The run list is kept after its first read, so in the tests about runs it matters whether an
// insert comes before or after that read. Delayed blocks go to a recording scheduler and run only
// when the test says so.
class ScriptDataLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    libraryMade.emplace(context(), delegate.scriptOperationCounter(), delayedTasks);
  }

  ManagedObjectContext& context() { return delegate.managedObjectContext(); }

  // Without a nameKey the object is left as inserted, which is enough for entities that only have
  // to be absent from a list.
  ManagedObject* insert(std::string_view entity, std::string_view nameKey = {}, std::string name = {}) {
    Expected<ManagedObject*> object = context().insertNewObjectForEntityForName(entity);
    EXPECT_TRUE(object.has_value()) << entity;
    // EXPECT records the failure but goes on, and ASSERT cannot be used in a function that returns
    // a value, so the failed case leaves here with null.
    if (!object) return nullptr;
    if (!nameKey.empty()) {
      EXPECT_TRUE((*object)->setValueForKey(nameKey, PropertyValue(std::move(name))).has_value());
    }
    return *object;
  }
  // Only sets an attribute: the object stays in the store, unlike one passed to deleteObject. A
  // failed ASSERT leaves this helper, not the test that called it.
  void markForDeletion(ManagedObject* object) {
    ASSERT_TRUE(object->setValueForKey("destinedForDeletion", PropertyValue(true)).has_value());
  }
  // An object without a name appears as "?", so it still takes its place in the comparison.
  std::vector<std::string> names(const ObjectList& objects) {
    std::vector<std::string> result;
    for (ManagedObject* object : objects) result.push_back(ScriptDataLibrary::elementName(*object).value_or("?"));
    return result;
  }

  testing::TestProcessDelegate delegate;
  testing::RecordingDelayedTaskScheduler delayedTasks;
  std::optional<ScriptDataLibrary> libraryMade;  // over the store, once it is open
  ScriptDataLibrary& library = *libraryMade;
};

// Sorts its own copy, so callers can pass the objects in the order they made them.
ObjectList inObjectIDOrder(ObjectList objects) {
  std::ranges::sort(objects, [](ManagedObject* a, ManagedObject* b) { return compareObjectID(*a, *b) < 0; });
  return objects;
}

// Each list holds the objects of its own entity only (a sub-entity's objects are no elements, but
// the runs' are), in object ID order, without those marked for deletion where the list filters.
TEST_F(ScriptDataLibraryTest, EachListHoldsItsEntityInObjectIDOrder) {
  struct Case {
    std::string_view key, entity, nameKey, subentity;
    bool filtersMarked, subentityIsListed;
  };
  // Three lists leave marked objects out: the runs, the search results and the search groups. Data
  // collections are missing here because they are ordered by name; the next test covers them.
  const Case cases[] = {
      {"sortedChromatograms", "Chromatogram", "chromatogramName", "", true, false},
      {"sortedIonSpectra", "SpectrumSingle", "spectrumName", "Spectrum", false, false},
      {"sortedIonGroups", "IonGroup", "ionGroupName", "NormIonGroup", false, false},
      {"sortedProteinGroups", "ProteinGroup", "name", "", false, false},
      {"sortedMarkerGroups", "MolecularMarkerGroup", "name", "", false, false},
      {"sortedChromatogramGroups", "ChromatogramGroup", "chromatogramGroupName", "", false, false},
      {"sortedDatabaseSearchResults", "DatabaseSearchResult", "databaseSearchResultName", "", true, false},
      {"sortedDatabaseSearchGroups", "DatabaseSearchJoin", "name", "", true, false},
  };
  // The rows share one store, so each list is also checked against the objects left by the rows
  // before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ObjectList expected;
    // Inserted as c, a, b, so that name order differs from insertion order.
    for (const char* name : {"c", "a", "b"}) expected.push_back(insert(c.entity, c.nameKey, name));
    if (!c.subentity.empty()) insert(c.subentity);
    if (c.filtersMarked) markForDeletion(insert(c.entity, c.nameKey, "marked"));
    // The first read of each list comes after its inserts. For the runs this is needed, as the
    // list would otherwise be kept without the later ones.
    EXPECT_EQ(library.elements(c.key), inObjectIDOrder(expected));
  }
}

TEST_F(ScriptDataLibraryTest, DataCollectionsAreInNameOrderMarkedOnesIncluded) {
  insert("DataCollection", "name", "Beta");
  markForDeletion(insert("DataCollection", "name", "Alpha"));
  insert("DataCollection", "name", "Gamma");
  // Alpha was inserted second and is marked, yet comes first: the order is by name and the mark
  // does not matter here.
  EXPECT_EQ(names(library.elements("sortedDataCollections")), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

TEST_F(ScriptDataLibraryTest, AKeyOfNoListHasNoElements) {
  // With a run in the store, an empty answer cannot come from an empty store.
  insert("Chromatogram", "chromatogramName", "Run");
  // Keys must match exactly, including case. The delegateContainer key belongs to the library's
  // own reference and is not one of its lists.
  for (std::string_view key : {"", "sortedchromatograms", "sortedProteins", "delegateContainer"})
    EXPECT_TRUE(library.elements(key).empty()) << key;
}

// The runs are kept from their first use: a run imported later is no element until a reference is
// asked for it, which fetches them again.
TEST_F(ScriptDataLibraryTest, ARunImportedLaterIsListedOnceItsReferenceIsAsked) {
  ManagedObject* first = insert("Chromatogram", "chromatogramName", "First");
  // This first read is what fixes the kept list; without it the later run would simply be fetched
  // with the first.
  ASSERT_EQ(library.elements("sortedChromatograms"), ObjectList{first});
  ManagedObject* later = insert("Chromatogram", "chromatogramName", "Later");
  EXPECT_EQ(library.elements("sortedChromatograms"), ObjectList{first});

  std::optional<ScriptSpecifier> specifier = library.objectSpecifierForObject(*later);
  ASSERT_TRUE(specifier.has_value());
  const ObjectList runs = library.elements("sortedChromatograms");
  // Either run may have the lower object ID, so the index is checked by looking up what stands
  // there and not against a fixed 1.
  EXPECT_EQ(runs, inObjectIDOrder({first, later}));
  EXPECT_EQ(specifier->key, "sortedChromatograms");
  EXPECT_EQ(runs[static_cast<std::size_t>(specifier->index)], later);
  EXPECT_EQ(specifier->uri, later->objectID().uriRepresentation());
}

// Runs deleted or marked for deletion after the list was kept leave it at the next access instead
// of being handed to scripts.
TEST_F(ScriptDataLibraryTest, TheKeptRunsLoseDeletedAndMarkedRuns) {
  ManagedObject* kept = insert("Chromatogram", "chromatogramName", "Kept");
  ManagedObject* deleted = insert("Chromatogram", "chromatogramName", "Deleted");
  ManagedObject* marked = insert("Chromatogram", "chromatogramName", "Marked");
  ASSERT_TRUE(delegate.managedObjectContext().save().has_value());
  // Makes the library keep all three runs. Without this read the checks below would see a fresh
  // fetch and not the cleaning of a kept list.
  ASSERT_EQ(library.elements("sortedChromatograms").size(), 3u);

  ASSERT_TRUE(context().deleteObject(deleted).has_value());
  markForDeletion(marked);
  // Checked while the deletion is still unsaved and again after the save, since a kept pointer
  // must not come back in either state.
  EXPECT_EQ(library.elements("sortedChromatograms"), ObjectList{kept});
  ASSERT_TRUE(context().save().has_value());
  EXPECT_EQ(library.elements("sortedChromatograms"), ObjectList{kept});
}

TEST_F(ScriptDataLibraryTest, SetRunsAreKept) {
  ManagedObject* a = insert("Chromatogram", "chromatogramName", "A");
  insert("Chromatogram", "chromatogramName", "B");
  // A list that was set is used as it is: run B is in the store but is not fetched, even at the
  // first read.
  library.setSortedChromatograms({a});
  EXPECT_EQ(library.elements("sortedChromatograms"), ObjectList{a});
}

TEST_F(ScriptDataLibraryTest, OnlyObjectsOfAListedEntityThatTheListHoldsHaveAReference) {
  // One object that has a reference and three that have none, each for its own reason: an entity
  // that is only a sub-entity of a listed one, an object its list filters out, and an entity
  // without a list.
  ManagedObject* group = insert("IonGroup", "ionGroupName", "Ions");
  ManagedObject* normGroup = insert("NormIonGroup", "ionGroupName", "Normalised");
  ManagedObject* result = insert("DatabaseSearchResult", "databaseSearchResultName", "Search");
  markForDeletion(result);
  ManagedObject* protein = insert("Protein");

  std::optional<ScriptSpecifier> specifier = library.objectSpecifierForObject(*group);
  ASSERT_TRUE(specifier.has_value());
  // An element of the library itself has just key, index and uri; there is no container entry.
  EXPECT_EQ(specifier->toValue(),
            Value(Value::Dictionary{
                {"key", "sortedIonGroups"}, {"index", 0}, {"uri", group->objectID().uriRepresentation()}}));
  EXPECT_FALSE(library.objectSpecifierForObject(*normGroup).has_value());
  EXPECT_FALSE(library.objectSpecifierForObject(*result).has_value());
  EXPECT_FALSE(library.objectSpecifierForObject(*protein).has_value());
}

TEST_F(ScriptDataLibraryTest, BlocksRunAfterTheirDelayInWholeNanoseconds) {
  struct Case {
    double seconds;
    std::int64_t nanoseconds;
  };
  // Fractions of a nanosecond are cut off, not rounded: 1.0000000019 s is 1000000001.9 ns and
  // gives 1000000001, and 2e-10 s is 0.2 ns and gives 0. Negative and NaN delays become 0, and
  // 1e300 is held at the largest 64-bit value, as it has no integer equivalent.
  const Case cases[] = {{5.0, 5'000'000'000},
                        {1.0000000019, 1'000'000'001},
                        {2e-10, 0},
                        {-1.0, 0},
                        {std::numeric_limits<double>::quiet_NaN(), 0},
                        {1e300, std::numeric_limits<std::int64_t>::max()}};
  int runs = 0;
  for (const Case& c : cases) library.performBlockAfterDelay([&runs] { ++runs; }, c.seconds);
  // The empty block is still scheduled, hence the seventh entry, but running it must neither crash
  // nor count: the six real blocks leave runs at 6.
  library.performBlockAfterDelay(nullptr, 1.0);  // skipped when its time comes
  ASSERT_EQ(delayedTasks.scheduled.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(delayedTasks.scheduled[i].first.count(), cases[i].nanoseconds) << cases[i].seconds;
  delayedTasks.runAll();
  EXPECT_EQ(runs, static_cast<int>(std::size(cases)));
}

TEST_F(ScriptDataLibraryTest, OperationsStartedByScriptsAreTold) {
  EXPECT_FALSE(library.isScriptInitiatedOperation());
  // The library was built before this call, so it has to read the counter each time it is asked
  // and not remember the state it started with.
  delegate.scriptOperationCounter().begin();
  EXPECT_TRUE(library.isScriptInitiatedOperation());
  delegate.scriptOperationCounter().end();
  EXPECT_FALSE(library.isScriptInitiatedOperation());
}

// A plain TEST without the fixture, as these members are static and need neither a store nor a
// library.
TEST(ScriptDataLibraryTexts, TheLibraryIsElementZeroOfTheDelegateContainer) {
  EXPECT_EQ(ScriptDataLibrary::dataLibraryAccessDescription(),
            "The script based access to the data library of the application is :\n\ntell application "
            "''Tessivane''\n   set theLibrary to data library 1\nend tell\n\n");
  // The reference counts from 0 while the script text above says "data library 1". It carries no
  // uri.
  EXPECT_EQ(ScriptDataLibrary::objectSpecifier().toValue(),
            Value(Value::Dictionary{{"key", "delegateContainer"}, {"index", 0}}));
  EXPECT_TRUE(ScriptDataLibrary::delegateContainer(nullptr).empty());
}

}  // namespace
}  // namespace tessivane
