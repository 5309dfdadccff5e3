// Fetch requests: order, paging, result types, dictionaries, distinct rows, prefetching, one store,
// asynchronous fetches, and what a fetch sees of the context's unsaved changes.
#include "platform/store/FetchRequest.h"

#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <set>

#include "platform/ops/MainQueue.h"
#include "platform/store/FetchedDictionary.h"
#include "platform/store/ManagedObjectContext.h"
#include "support/store/FailingStoreReads.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using testing::Batch;
using testing::Sample;

// Fixture for fetches against a real store file. SetUp saves six samples through one container,
// drops it, and opens a second on the same file, so a test starts with objects its context has not
// loaded and no pending changes. Tests build a request, run it through context(), and compare the
// result as a short string of labels. A change made through context() stays pending unless saved,
// and later fetches in the same test take it into account, so the order of statements within a
// test matters.
class FetchRequestTest : public ::testing::Test {
protected:
  // Saved: samples "e" 5.0, "D" 4.0, "c" 3.0, "B" 2.0, "a" 1.0 and one without label at 3.0, all of
  // batch "run"; then the test works in a fresh container on the file.
  void SetUp() override {
    {
      // The inner block ends the writer's life before the second container opens, so what the
      // tests read comes from the file and not from objects still in memory.
      auto writer = testing::openContainer(path());
      ASSERT_NE(writer, nullptr);
      ManagedObjectContext& context = writer->viewContext();
      Batch* batch = context.insertNewObject<Batch>("Batch").value();
      batch->setName("run");
      // The order here is the order of insertion, which the tests rely on as key order: unsorted
      // fetches must give "eDcBa-". The two samples at 3.0 form the tie, with "c" ahead of the
      // unlabelled one.
      const std::pair<std::optional<std::string>, double> samples[] = {
          {"e", 5.0}, {"D", 4.0}, {"c", 3.0}, {"B", 2.0}, {"a", 1.0}, {std::nullopt, 3.0}};
      for (const auto& [label, intensity] : samples) {
        Sample* sample = context.insertNewObject<Sample>("Sample").value();
        sample->setLabel(label);
        sample->setIntensity(intensity);
        sample->setBatch(batch);
      }
      // A fatal assertion in SetUp keeps the test body from running, so no test works on a
      // half-written store.
      ASSERT_TRUE(context.save().has_value());
    }
    container_ = testing::openContainer(path());
    ASSERT_NE(container_, nullptr);
  }

  std::filesystem::path path() const { return folder_.path() / "store.sqlite"; }
  // Goes through container_ on each call, so it must not be used once a test has reset the
  // container.
  ManagedObjectContext& context() { return container_->viewContext(); }

  // Finds the sample by its current label and takes the first match, so the label must exist and
  // be unique. It sees unsaved changes too: after "B" is renamed to "b", asking for "B" no longer
  // finds it.
  Sample* sampleLabelled(const std::string& label) {
    FetchRequest request{.entityName = "Sample", .predicate = Predicate::keyPath("label", PredicateOperator::equalTo, label)};
    return static_cast<Sample*>(context().executeFetchRequest(request).value().at(0));
  }

  // Writes one character per fixture sample, with "-" for a missing label, so the string shows
  // order and membership at once. The cast is unchecked: the list must hold samples or objects of
  // their sub-entities.
  static std::string labels(const ObjectList& objects) {
    std::string text;
    for (ManagedObject* object : objects) text += static_cast<Sample*>(object)->label().value_or("-");
    return text;
  }

  // Fetches by sorts, offset and limit: before any change (SQL), and again with an unrelated pending
  // change of the tree, so that the merged path runs; both must agree.
  std::string fetchedLabels(FetchRequest request) {
    // A failed fetch is reported without ending the test and yields "error", which matches none of
    // the expected strings, so the caller's comparison fails as well and names its case.
    Expected<ObjectList> objects = context().executeFetchRequest(request);
    EXPECT_TRUE(objects.has_value()) << objects.error().message();
    return objects ? labels(*objects) : "error";
  }

  // Declared before container_ so that it is destroyed after it: the container lets go of the
  // store file while its folder object still exists.
  testing::TemporaryFolder folder_{"tessivane-fetch"};
  std::unique_ptr<PersistentContainer> container_;
};

// Runs one table of cases twice, first with nothing pending and then with one harmless unsaved
// change, and expects identical strings. An ordering rule altered on one path only, such as the
// place of nil or the tie break, shows up as a difference between the two rounds.
TEST_F(FetchRequestTest, SortsAndPagesTheSameInSqlAndAfterAMerge) {
  using C = SortDescriptor::Comparator;
  // A limit of 0 means no limit, so the first cases return all six samples; an offset of 0 skips
  // nothing.
  struct Case {
    const char* what;
    std::vector<SortDescriptor> sorts;
    std::size_t offset, limit;
    const char* expected;
  };
  // Sorting by falling intensity gives e, D, c, -, B, a; the tie at 3.0 still goes by rising key.
  // Offset 1 drops e and limit 3 keeps "Dc-". Offset 9 exceeds the six rows and gives an empty
  // list, not an error. In the key path case each sample has the batch name "run", so the label
  // decides and limit 2 leaves "-B".
  const Case cases[] = {
      {"key order without sorts", {}, 0, 0, "eDcBa-"},
      {"by bytes, nil first", {{"label", true, C::compare}}, 0, 0, "-BDace"},
      {"descending, nil last", {{"label", false, C::compare}}, 0, 0, "ecaDB-"},
      {"case folded", {{"label", true, C::caseInsensitiveCompare}}, 0, 0, "-aBcDe"},
      {"ties by key", {{"intensity", true, C::compare}}, 0, 0, "aBc-De"},
      {"two keys", {{"intensity", true, C::compare}, {"label", false, C::compare}}, 0, 0, "aBc-De"},
      {"offset and limit", {{"intensity", false, C::compare}}, 1, 3, "Dc-"},
      {"offset past the end", {{"intensity", true, C::compare}}, 9, 0, ""},
      {"key path across a to-one", {{"batch.name", true, C::compare}, {"label", true, C::compare}}, 0, 2, "-B"},
  };
  for (const Case& c : cases) {
    FetchRequest request{.entityName = "Sample", .sortDescriptors = c.sorts, .fetchLimit = c.limit, .fetchOffset = c.offset};
    EXPECT_EQ(fetchedLabels(request), c.expected) << c.what << " (SQL)";
  }
  // No case sorts by this property, so the expected strings stay valid for the second round.
  sampleLabelled("a")->setCount32(7);  // a pending change that moves nothing
  for (const Case& c : cases) {
    FetchRequest request{.entityName = "Sample", .sortDescriptors = c.sorts, .fetchLimit = c.limit, .fetchOffset = c.offset};
    EXPECT_EQ(fetchedLabels(request), c.expected) << c.what << " (merged)";
  }
}

// With the bound at 2.5 the result must be e 5.0, a 4.5, c 3.0, the unlabelled 3.0 and the new
// 2.5. The stored rows alone would give e, D, c and the unlabelled one, so the context has to drop
// a row, add a row and add an object without a row, then sort again.
TEST_F(FetchRequestTest, AFetchSeesTheContextsUnsavedChanges) {
  Sample* inserted = context().insertNewObject<Sample>("Sample").value();
  inserted->setLabel("new");
  inserted->setIntensity(2.5);
  sampleLabelled("D")->setIntensity(0.5);  // leaves the range in memory, still in it in the store
  sampleLabelled("a")->setIntensity(4.5);  // enters the range in memory only
  FetchRequest request{.entityName = "Sample",
                       .predicate = Predicate::withFormat("intensity >= 2.5").value(),
                       .sortDescriptors = {{"intensity", false}},
                       .fetchLimit = 3};
  // The limit has to apply after the merge. Cutting the stored rows to three first would give e,
  // D, c and lose "a", whose stored intensity of 1.0 does not match.
  EXPECT_EQ(fetchedLabels(request), "eac");
  // The count respects the limit: five objects match, but three are counted until the limit is set
  // to 0.
  EXPECT_EQ(context().countForFetchRequest(request).value(), 3u);
  request.fetchLimit = 0;
  EXPECT_EQ(context().countForFetchRequest(request).value(), 5u);
  std::vector<ManagedObjectID> ids = context().executeFetchRequestForObjectIDs(request).value();
  ASSERT_EQ(ids.size(), 5u);
  // The inserted object is at the inclusive lower bound, hence last in falling order, and is
  // listed by the ID it carries before any save.
  EXPECT_EQ(ids[4], inserted->objectID());  // e a c - new
}

// The predicate keeps a at 1.0 and B at 2.0, so in rising order row 0 is a and row 1 is B. The
// same checks run with and without a pending change, since the rows may come straight from the
// store or from a merge.
TEST_F(FetchRequestTest, DictionariesHoldTheChosenPropertiesAndTheObjectsID) {
  FetchRequest request{.entityName = "Sample",
                       .predicate = Predicate::withFormat("intensity <= 2").value(),
                       .sortDescriptors = {{"intensity", true}},
                       .resultType = FetchRequest::ResultType::dictionary,
                       .propertiesToFetch = {PropertyToFetch::evaluatedObjectID(), PropertyToFetch::property("label"),
                                             PropertyToFetch::property("batch"), PropertyToFetch::property("ratio")}};
  // Captures the request by reference and fetches anew on each call. The fatal assertion on the
  // size leaves only this lambda, which protects the indexing below it but lets the test continue.
  auto check = [&](const char* when) {
    std::vector<FetchedDictionary> rows = context().executeFetchRequestForDictionaries(request).value();
    ASSERT_EQ(rows.size(), 2u) << when;
    EXPECT_EQ(rows[0].keys(), (std::vector<std::string>{"objectID", "label", "batch", "ratio"}));
    EXPECT_EQ(*rows[0].objectID("objectID"), sampleLabelled("a")->objectID()) << when;
    EXPECT_EQ(std::get<std::string>(std::get<PropertyValue>(*rows[1].value("label"))), "B") << when;
    // A to-one relationship appears in the row as the ID of its target. All samples share one
    // batch, so the batch of "a" serves to check the row of "B".
    EXPECT_EQ(*rows[1].objectID("batch"), sampleLabelled("a")->batch()->objectID()) << when;
    // A property that was never set is present with a nil value, whereas a key that was not asked
    // for gives a null pointer.
    EXPECT_TRUE(isNil(std::get<PropertyValue>(*rows[1].value("ratio")))) << when;
    EXPECT_EQ(rows[1].value("nothing"), nullptr);
  };
  check("from the store");
  // Sample e, at 5.0, lies outside the predicate, so this forces the merge without altering either
  // expected row.
  sampleLabelled("e")->setCount32(1);
  check("merged with a change");
  // A row of an object changed in memory holds its unsaved values, the others the stored ones.
  sampleLabelled("B")->setLabel("b");
  std::vector<FetchedDictionary> merged = context().executeFetchRequestForDictionaries(request).value();
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(std::get<std::string>(std::get<PropertyValue>(*merged[0].value("label"))), "a");
  EXPECT_EQ(std::get<std::string>(std::get<PropertyValue>(*merged[1].value("label"))), "b");

  // Six samples with the same batch reduce to one row, because distinctness is judged on the
  // chosen properties and not on the objects behind them.
  FetchRequest distinct{.entityName = "Sample",
                        .resultType = FetchRequest::ResultType::dictionary,
                        .propertiesToFetch = {PropertyToFetch::property("batch")},
                        .returnsDistinctResults = true};
  EXPECT_EQ(context().executeFetchRequestForDictionaries(distinct).value().size(), 1u);
  distinct.propertiesToFetch = {PropertyToFetch::property("samples")};
  Expected<std::vector<FetchedDictionary>> toMany = context().executeFetchRequestForDictionaries(distinct);
  ASSERT_FALSE(toMany.has_value());
  EXPECT_THAT(toMany.error().message(), ::testing::HasSubstr("\"samples\""));
}

// Distinct rows are found by hash, then compared: equal rows (0 and -0 among them) hash alike, and
// rows with transformable values, which never compare equal, all stay.
TEST(FetchedDictionaryTest, EqualRowsHashAlike) {
  // Both sides of a pair share this one key list, so the comparisons below turn on the values
  // alone.
  auto keys = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"x", "name"});
  auto row = [&](PropertyValue x, std::string name) {
    return FetchedDictionary(keys, {FetchedValue(std::move(x)), FetchedValue(PropertyValue(std::move(name)))});
  };
  // 0.0 and -0.0 compare equal but differ in their bits, so hashing the raw bits would put equal
  // rows in different buckets and keep both. Two nil values count as equal here, unlike NULL in an
  // SQL comparison.
  const std::vector<std::pair<FetchedDictionary, FetchedDictionary>> equal{
      {row(0.0, "a"), row(-0.0, "a")}, {row(std::int32_t{7}, "b"), row(std::int32_t{7}, "b")},
      {row(PropertyValue(), "c"), row(PropertyValue(), "c")}};
  for (const auto& [a, b] : equal) {
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
  }
  EXPECT_FALSE(row(std::any(1), "d") == row(std::any(1), "d"));
  // Rows that agree in the first value still differ by the second.
  EXPECT_FALSE(row(1.0, "a") == row(1.0, "b"));
}

TEST_F(FetchRequestTest, ResultTypesStoresFaultsAndPrefetching) {
  FetchRequest request{.entityName = "Sample", .predicate = Predicate::withFormat("label == 'c'").value()};
  ObjectList faults = context().executeFetchRequest(request).value();
  ASSERT_EQ(faults.size(), 1u);
  // This must precede anything that loads "c" in this context, since a loaded object would no
  // longer be a fault.
  EXPECT_TRUE(faults[0]->isFault());

  FetchRequest loaded{.entityName = "Batch", .returnsObjectsAsFaults = false, .relationshipKeyPathsForPrefetching = {"samples"}};
  ObjectList batches = context().executeFetchRequest(loaded).value();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_FALSE(batches[0]->isFault());
  // Asking a sample whether it is a fault comes after samples() has been read, so it tells whether
  // the prefetch brought the values of the members and not just their identities.
  for (Sample* sample : static_cast<Batch*>(batches[0])->samples()) EXPECT_FALSE(sample->isFault());

  // An identifier that matches no store gives an empty success, not an error; the store's own
  // identifier brings the one match back.
  request.affectedStoreIdentifier = Uuid::random();
  EXPECT_TRUE(context().executeFetchRequest(request).value().empty());
  request.affectedStoreIdentifier = context().persistentStoreCoordinator()->persistentStore()->identifier();
  EXPECT_EQ(context().executeFetchRequest(request).value().size(), 1u);

  request.resultType = FetchRequest::ResultType::count;
  EXPECT_EQ(std::get<std::size_t>(context().execute(request).value()), 1u);

  // Sorting by the tags collection and naming an unknown entity both come back as failed results
  // that the caller can test.
  FetchRequest badSort{.entityName = "Sample", .sortDescriptors = {{"tags", true}}};
  EXPECT_FALSE(context().executeFetchRequest(badSort).has_value());
  FetchRequest unknown{.entityName = "Nothing"};
  EXPECT_FALSE(context().executeFetchRequest(unknown).has_value());
}

// A prefetched path is read a step at a time, each step's members in one query whatever the number
// of owners, in the order and with the members a fault would have read, in a child context too.
TEST_F(FetchRequestTest, PrefetchingReadsEachStepOfAPathInOneQuery) {
  {
    auto writer = testing::openContainer(path());
    ASSERT_NE(writer, nullptr);
    ManagedObjectContext& context = writer->viewContext();
    testing::Tag* odd = context.insertNewObject<testing::Tag>("Tag").value();
    odd->setName("odd");
    testing::Tag* unused = context.insertNewObject<testing::Tag>("Tag").value();
    unused->setName("unused");
    // The batch without samples checks that an owner with no members still appears. In the other
    // two, only the sample with index 1 gets a tag, so tagged and untagged samples are mixed under
    // one owner.
    for (const char* name : {"second", "empty", "third"}) {
      Batch* batch = context.insertNewObject<Batch>("Batch").value();
      batch->setName(std::string(name));
      for (int i = 0; i < (std::string(name) == "empty" ? 0 : 3); ++i) {
        Sample* sample = context.insertNewObject<Sample>("Sample").value();
        sample->setLabel(std::string(name) + std::to_string(i));
        sample->setBatch(batch);
        if (i % 2 == 1) {
          ASSERT_TRUE(sample->mutableTags().insert(odd).has_value());
        }
      }
    }
    ASSERT_TRUE(context.save().has_value());
  }
  // Walks batches, samples and tags in the order the relationships give them, so a wrong order, a
  // missing member or a stray one changes the text. Reading through it loads whatever is still a
  // fault.
  auto describe = [](const ObjectList& batches) {
    std::string text;
    for (ManagedObject* object : batches) {
      text += static_cast<Batch*>(object)->name().value_or("?") + ":";
      for (Sample* sample : static_cast<Batch*>(object)->samples()) {
        text += " " + sample->label().value_or("-");
        for (testing::Tag* tag : sample->tags()) text += "#" + tag->name().value_or("?");
      }
      text += "\n";
    }
    return text;
  };
  FetchRequest batches{.entityName = "Batch", .sortDescriptors = {{"name", true}}};
  // The reference text comes from a container of its own; describing the batches in the tested
  // context would load the objects whose reads are to be counted.
  auto unprefetched = testing::openContainer(path());
  ASSERT_NE(unprefetched, nullptr);
  const std::string expected = describe(unprefetched->viewContext().executeFetchRequest(batches).value());

  batches.relationshipKeyPathsForPrefetching = {"samples.tags"};
  ObjectList fetched;
  {
    // The callback answers false for every read, so the helper serves here as a counter. Its scope
    // closes before describe runs, which keeps reads made by describe out of the count.
    testing::FailingStoreReads counted(*container_->persistentStoreCoordinator()->persistentStore(),
                                       [](std::size_t) { return false; });
    fetched = context().executeFetchRequest(batches).value();
    // The fetch, the batches' rows, their samples, the samples' rows, their tags, the tags' rows;
    // a query per owner would make 4 batches and 15 samples 19 more.
    EXPECT_LE(counted.readsSeen(), 7u);
  }
  EXPECT_EQ(describe(fetched), expected);
  EXPECT_NE(expected.find("second: second0 second1#odd second2\n"), std::string::npos) << expected;

  // The child has no objects of its own yet, so the same request must produce the same text by way
  // of the parent.
  ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::mainQueue);
  child.setParentContext(&context());
  EXPECT_EQ(describe(child.executeFetchRequest(batches).value()), expected);
}

// Objects asked for with their values come from the fetch's own statement, sub-entities' columns
// included; objects the context has loaded keep their values, and saves count on from the rows'
// versions.
TEST_F(FetchRequestTest, ObjectsWithValuesAreLoadedByTheFetchItself) {
  {
    auto writer = testing::openContainer(path());
    ASSERT_NE(writer, nullptr);
    auto* timed = writer->viewContext().insertNewObject<testing::TimedSample>("TimedSample").value();
    timed->setLabel("t");
    timed->setRetentionTime(12.5);
    // This entity is handled by name and key, without a class of its own in the test, so its
    // columns are checked through valueForKey further down.
    ManagedObject* calibration = writer->viewContext().insertNewObjectForEntityForName("CalibrationSample").value();
    ASSERT_TRUE(calibration->setValueForKey("label", std::string("k")).has_value());
    ASSERT_TRUE(calibration->setValueForKey("retentionTime", 7.0).has_value());
    ASSERT_TRUE(calibration->setValueForKey("reference", std::string("ref")).has_value());
    ASSERT_TRUE(writer->viewContext().save().has_value());
  }
  // Must be loaded before the second writer stores 30.0; the later check for 3.0 shows that a
  // fetch does not overwrite values already in memory.
  Sample* loadedBefore = sampleLabelled("c");
  ASSERT_TRUE(loadedBefore->fulfillFault().has_value());
  {
    auto writer = testing::openContainer(path());
    ASSERT_NE(writer, nullptr);
    FetchRequest c{.entityName = "Sample", .predicate = Predicate::withFormat("label == 'c'").value()};
    static_cast<Sample*>(writer->viewContext().executeFetchRequest(c).value().at(0))->setIntensity(30.0);
    ASSERT_TRUE(writer->viewContext().save().has_value());
  }

  PersistentStore& store = *context().persistentStoreCoordinator()->persistentStore();
  int reads = 0;
  // Counts reads and lets each one proceed. It refers to a local variable while the store outlives
  // the test body, so it is removed again right after the fetch.
  store.setReadCheck([&]() -> Expected<void> {
    ++reads;
    return {};
  });
  FetchRequest request{.entityName = "Sample", .sortDescriptors = {{"label", true}}, .returnsObjectsAsFaults = false};
  ObjectList samples = context().executeFetchRequest(request).value();
  store.setReadCheck({});
  EXPECT_EQ(reads, 1) << "one statement for every object and its values";
  ASSERT_EQ(samples.size(), 8u);
  // The positions used below follow from this string: 1 is B, 4 is c, 6 is the calibration sample
  // "k" and 7 is the timed sample "t".
  EXPECT_EQ(labels(samples), "-BDacekt");
  for (ManagedObject* sample : samples) EXPECT_FALSE(sample->isFault());
  EXPECT_EQ(static_cast<Sample*>(samples[1])->intensity(), 2.0);
  EXPECT_EQ(static_cast<testing::TimedSample*>(samples[7])->retentionTime(), 12.5);
  EXPECT_EQ(std::get<double>(samples[6]->valueForKey("retentionTime").value()), 7.0);
  EXPECT_EQ(std::get<std::string>(samples[6]->valueForKey("reference").value()), "ref");
  // The relationship must lead to the very object that another sample's batch gives, not to a
  // second copy of the same row.
  EXPECT_EQ(std::get<ManagedObject*>(samples[1]->valueForKey("batch").value()),
            static_cast<ManagedObject*>(sampleLabelled("a")->batch()));
  EXPECT_EQ(samples[4], loadedBefore) << "one object per row";
  EXPECT_EQ(loadedBefore->intensity(), 3.0) << "a loaded object keeps the values it was loaded with";

  static_cast<Sample*>(samples[7])->setIntensity(9.0);
  EXPECT_TRUE(context().save().has_value()) << "the row's version came with its values";
}

// A child context's faults loaded together take one call to the parent, which reads the rows it
// has not loaded in one statement; an object the parent has loaded and changed gives its pending
// values.
TEST_F(FetchRequestTest, FaultsOfAChildAreReadByItsParentInOneStatement) {
  // Asking for IDs alone gives the child something to build faults from without loading the
  // samples in the parent.
  FetchRequest ids{.entityName = "Sample", .sortDescriptors = {{"intensity", true}},
                   .resultType = FetchRequest::ResultType::managedObjectID};
  const std::vector<ManagedObjectID> sampleIDs = context().executeFetchRequestForObjectIDs(ids).value();
  ASSERT_EQ(sampleIDs.size(), 6u);
  // Leaves "c" loaded and changed in the parent, so five rows remain for the single statement and
  // the child must get 30, not the stored 3.
  sampleLabelled("c")->setIntensity(30.0);

  ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::mainQueue);
  child.setParentContext(&context());
  ObjectList faults;
  for (const ManagedObjectID& id : sampleIDs) faults.push_back(child.objectWithID(id));
  PersistentStore& store = *context().persistentStoreCoordinator()->persistentStore();
  int reads = 0;
  store.setReadCheck([&]() -> Expected<void> {
    ++reads;
    return {};
  });
  ASSERT_TRUE(child.loadFaults(faults).has_value());
  store.setReadCheck({});
  EXPECT_EQ(reads, 1) << "the rows the parent has not loaded, in one statement";
  std::set<std::string> loaded;
  // Objects that are still faults are skipped, because reading their label would load them and
  // hide the failure; they are then missing from the set. The set also makes the comparison
  // independent of order.
  for (ManagedObject* fault : faults)
    if (!fault->isFault())
      loaded.insert(fmt::format("{}={}", static_cast<Sample*>(fault)->label().value_or("-"),
                                static_cast<Sample*>(fault)->intensity()));
  EXPECT_EQ(loaded, (std::set<std::string>{"-=3", "B=2", "D=4", "a=1", "c=30", "e=5"})) << "c changed above";
}

TEST_F(FetchRequestTest, AnAsynchronousFetchCompletesOnTheMainQueue) {
  // An empty optional means the completion has not run, which keeps that apart from a fetch that
  // ran and failed.
  std::optional<Expected<FetchResult>> result;
  FetchRequest request{.entityName = "Sample", .predicate = Predicate::withFormat("intensity > 3").value(),
                       .resultType = FetchRequest::ResultType::managedObjectID};
  context().executeAsynchronousFetchRequest(request, [&](Expected<FetchResult> fetched) {
    EXPECT_TRUE(MainQueue::shared().isMainThread());
    result = std::move(fetched);
  });
  EXPECT_FALSE(result.has_value());  // never inline
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return result.has_value(); }, std::chrono::seconds(60)));
  ASSERT_TRUE(result->has_value());
  // Only e at 5.0 and D at 4.0 exceed 3; the two samples at exactly 3.0 stay out.
  EXPECT_EQ(std::get<std::vector<ManagedObjectID>>(**result).size(), 2u);

  bool ran = false;
  context().executeAsynchronousFetchRequest(request, [&](Expected<FetchResult>) { ran = true; });
  // Destroying the container between the request and the run of the queue must drop the completion
  // altogether, not call it with an error.
  container_.reset();  // the context is gone before the fetch runs
  MainQueue::shared().runPendingTasks();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tessivane
