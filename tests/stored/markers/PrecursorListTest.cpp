// PrecursorList and PrecursorListGroup: candidates stamped with their list, read back after a
// fetch, figures computed in the background from a snapshot, copies that own their candidates and
// fragment groups, counts, descriptions and the name's key-value setting.
#include "stored/PrecursorList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/MarkerStoreTest.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Gives each test one run with a selection at m/z 612.5 and a list group linked to that run. Lists
// made by newList join the group, so the group's counts and descriptions see them, while
// candidates refer to the selection only by its object ID. Figures are computed away from the
// calling thread, so the tests start the computation and then serve the main queue until the
// completion callback has run.
class PrecursorListTest : public testing::MarkerStoreTest {
protected:
  // The base fixture is set up before anything is inserted, and the run is made before the
  // selection and the group because both refer to it.
  void SetUp() override {
    MarkerStoreTest::SetUp();
    run = newChromatogram("Run");
    selection = newSelection(run, 612.5);
    group = insert<PrecursorListGroup>("PrecursorListGroup");
    group->setChromatogram(run);
  }

  // The list joins the shared group at once and therefore counts in it even while it has no
  // candidates. Nothing is saved here; a test that fetches the list again saves first.
  PrecursorList* newList(double time) {
    auto* list = insert<PrecursorList>("PrecursorList");
    list->setRetentionTime(time);
    list->setPrecursorListGroup(group);
    return list;
  }
  // The list ID is passed as nullopt, so a candidate belongs to no list until
  // setCorrelatedPrecursors stamps it. The fragment count comes from the number of random IDs in
  // the set: candidate(0.5, 3) reports 3 correlated fragments.
  std::shared_ptr<CorrelatedPrecursor> candidate(double distance, int fragments = 1) {
    auto made = std::make_shared<CorrelatedPrecursor>(500.0, distance, selection->objectID(), std::nullopt, nullptr);
    std::set<Uuid> ids;
    for (int i = 0; i < fragments; ++i) ids.insert(Uuid::random());
    made->setCorrelatedFragmentIDs(std::move(ids));
    return made;
  }
  // Runs the figures' computation to its completion.
  void computeFigures(PrecursorList* list) {
    // The callback sets this local through a reference, so the helper has to wait for the
    // completion before it returns.
    bool completed = false;
    ASSERT_NE(list->computeMaximaInBackground([&] { completed = true; }), nullptr);
    // The wait has to keep serving the main queue, because the worker's child context depends on
    // it; simply blocking here would stall the computation. A failed ASSERT leaves only this
    // helper, and the calling test goes on to its own checks.
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return completed; }, 60s));
  }

  // Plain pointers to objects inserted into the store's context; the fixture does not delete them.
  Chromatogram* run = nullptr;
  PrecursorSelection* selection = nullptr;
  PrecursorListGroup* group = nullptr;
};

// Follows candidates through setting, clearing, setting again, saving and fetching. The list's ID
// and the context must be on them both right after the setter and after they are read back.
TEST_F(PrecursorListTest, CandidatesCarryTheirListAndComeBackAfterAFetch) {
  PrecursorList* list = newList(12.5);
  CorrelatedPrecursorArray candidates{candidate(0.5, 3), candidate(2.0)};
  list->setCorrelatedPrecursors(candidates);
  // The list stamps the very objects it was handed, so the result shows through the test's own
  // shared pointers.
  for (const auto& held : candidates) {
    EXPECT_EQ(held->precursorListID(), list->objectID());
    EXPECT_EQ(held->managedObjectContext(), &context());
  }
  // Clearing must empty the archive as well as the array, or the old candidates could be decoded
  // from the archive again.
  list->setCorrelatedPrecursors(std::nullopt);
  EXPECT_FALSE(list->correlatedPrecursors().has_value());
  EXPECT_FALSE(list->correlatedPrecursorsArchive().has_value());
  list->setCorrelatedPrecursors(candidates);
  save();

  // The local array still shares ownership of the first candidates, so their IDs can be compared
  // with those read from the store.
  auto* fetched = fetchedAgain<PrecursorList>(list->objectID());
  ASSERT_NE(fetched, nullptr);
  std::optional<CorrelatedPrecursorArray> read = fetched->correlatedPrecursors();
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0]->id(), candidates[0]->id()) << "in the order stored";
  EXPECT_EQ((*read)[0]->numberOfCorrelatedFragments(), 3);
  EXPECT_EQ((*read)[1]->precursorListID(), fetched->objectID());
  EXPECT_EQ((*read)[1]->managedObjectContext(), &context());
  Expected<PropertyValue> time = fetched->displayedValueForKey("retentionTime");
  ASSERT_TRUE(time.has_value());
  EXPECT_EQ(std::get<double>(*time), 12.5);
}

// The expected numbers fit a factor of 100 times the smallest usable distance and a score of
// factor divided by distance. The empty list and the list of zero distances come first, as the
// cases where no such factor can be formed.
TEST_F(PrecursorListTest, FiguresAreComputedFromTheCandidates) {
  // This list was never given candidates at all, so the computation has to cope with an unset
  // array.
  PrecursorList* empty = newList(1.0);
  computeFigures(empty);
  EXPECT_EQ(empty->maxCorrelationCount(), 0);
  EXPECT_EQ(empty->scoreNormFactor(), 1.0) << "an empty list keeps its factor";

  PrecursorList* zeros = newList(2.0);
  // A factor taken from distance 0 would be 0 and the score 0 / 0. The factor is expected to stay
  // at 1.0 instead, and the candidates to get the full score of 100.
  zeros->setCorrelatedPrecursors(CorrelatedPrecursorArray{candidate(0), candidate(0)});
  computeFigures(zeros);
  EXPECT_EQ(zeros->scoreNormFactor(), 1.0);
  EXPECT_EQ(zeros->correlatedPrecursors()->front()->score(), 100);

  PrecursorList* list = newList(3.0);
  auto best = candidate(0.5, 2);
  auto worse = candidate(2.0, 4);
  // Neither NaN nor the distance of -1 added below may take part in finding the smallest distance;
  // if -1 did, the factor would be negative.
  auto broken = candidate(std::numeric_limits<double>::quiet_NaN());
  worse->setFragmentsIntensity(40);
  best->setPrecursorIntensity(900);
  list->setCorrelatedPrecursors(CorrelatedPrecursorArray{best, worse, broken, candidate(-1)});
  // Saving now leaves the context without changes, so the last check of the test sees only what
  // the computation does.
  save();
  // The counter is declared before the subscription, so it outlives the callback that refers to
  // it. One computation must announce the new maximum once, not once for each candidate.
  int heard = 0;
  Subscription subscription = list->observe(std::string(PrecursorList::Keys::maxCorrelationCount),
                                            [&](const Change&) { ++heard; });
  computeFigures(list);
  EXPECT_EQ(heard, 1);
  // The maxima are taken separately and may come from different candidates: 4 fragments and
  // intensity 40 from the worse one, 900 from the best one.
  EXPECT_EQ(list->maxCorrelationCount(), 4);
  EXPECT_EQ(list->maxFragmentIntensity(), 40);
  EXPECT_EQ(list->maxPrecursorIntensity(), 900);
  // The smallest usable distance is 0.5, so the factor is 100 * 0.5 = 50. The scores follow as 50
  // / 0.5 = 100 and 50 / 2.0 = 25.
  EXPECT_EQ(list->scoreNormFactor(), 50.0);
  EXPECT_EQ(best->score(), 100);
  EXPECT_EQ(worse->score(), 25);
  // The figures were set and announced, yet they must not mark anything as needing a save.
  EXPECT_FALSE(context().hasChanges()) << "no candidate needed new intensities";
}

// Covers a candidate without intensities: the computation measures it, writes the result back to
// the candidate the list holds, and leaves the list changed so that a save stores it.
TEST_F(PrecursorListTest, NewIntensitiesAreMeasuredAndStored) {
  PrecursorList* list = newList(4.0);
  auto fresh = std::make_shared<CorrelatedPrecursor>(500.0, 1.0, selection->objectID(), list->objectID(), nullptr);
  list->setCorrelatedPrecursors(CorrelatedPrecursorArray{fresh});
  // With the list saved beforehand, the changes seen after the computation can only come from the
  // new intensities.
  save();
  // The measure is replaced before the computation starts. Its two values differ so that a mix-up
  // would show: 1000 must arrive as the precursor's intensity and 250 as the fragments'.
  CorrelatedPrecursor::setIntensityMeasure(delegate_.services(),
                                           [](const CorrelatedPrecursor&, PrecursorList&, Chromatogram&) {
                                             return CorrelatedPrecursor::Intensities{1000, 250};
                                           });
  computeFigures(list);
  EXPECT_FALSE(fresh->requiresIntensitiesUpdate());
  EXPECT_EQ(list->maxPrecursorIntensity(), 1000);
  EXPECT_TRUE(list->hasChanges()) << "the new intensities are to be saved";
  save();
  auto* fetched = fetchedAgain<PrecursorList>(list->objectID());
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(fetched->correlatedPrecursors()->front()->fragmentsIntensity(), 250);
}

// Holds the worker inside the intensity measure, cancels the operation there and then lets the
// worker go on. This fixes the order of events without relying on timing.
TEST_F(PrecursorListTest, ACancelledComputationChangesNothingButStillCompletes) {
  PrecursorList* list = newList(5.0);
  list->setCorrelatedPrecursors(CorrelatedPrecursorArray{
      std::make_shared<CorrelatedPrecursor>(500.0, 0.5, selection->objectID(), list->objectID(), nullptr)});
  // Two signals steer the test: one keeps the worker waiting, the other reports that it has
  // reached the measure.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  CorrelatedPrecursor::setIntensityMeasure(delegate_.services(),
                                           [&](const CorrelatedPrecursor&, PrecursorList&, Chromatogram&) {
                                             // A promise can be fulfilled only once, so the list
                                             // has a single candidate and the measure is expected
                                             // to run a single time.
                                             entered.set_value();
                                             released.wait();
                                             return CorrelatedPrecursor::Intensities{1, 1};
                                           });
  bool completed = false;
  std::shared_ptr<Operation> work = list->computeMaximaInBackground([&] { completed = true; });
  ASSERT_NE(work, nullptr);
  // The measure runs on the worker inside a child context that the main queue serves.
  std::future<void> measuring = entered.get_future();
  // Polling with a zero wait lets the main queue run in between. A blocking wait on the future
  // would deadlock, because the worker needs that queue to get as far as the measure.
  ASSERT_TRUE(MainQueue::shared().runUntil(
      [&] { return measuring.wait_for(0s) == std::future_status::ready; }, 60s));
  // The cancel must come before the release; the other way round the worker could finish first and
  // store its figures.
  work->cancel();
  release.set_value();
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return completed; }, 60s));
  // Had the results been kept, distance 0.5 would have given a factor of 50 and the measure a
  // maximum of 1.
  EXPECT_EQ(list->scoreNormFactor(), 1.0);
  EXPECT_EQ(list->maxPrecursorIntensity(), 0);
}

// Copying a list must copy its candidates too. If both lists shared one object, stamping it with
// the copy's ID would take it away from the source.
TEST_F(PrecursorListTest, ACopyOwnsNewCandidates) {
  PrecursorList* list = newList(6.0);
  auto original = candidate(0.5);
  list->setCorrelatedPrecursors(CorrelatedPrecursorArray{original});
  Expected<PrecursorList*> copy = list->objectStoreCopy();
  ASSERT_TRUE(copy.has_value()) << copy.error().description();
  EXPECT_EQ((*copy)->retentionTime(), 6.0);
  // The copy keeps the retention time but starts outside any group, so it does not alter the
  // source group's counts.
  EXPECT_EQ((*copy)->precursorListGroup(), nullptr);
  std::optional<CorrelatedPrecursorArray> copied = (*copy)->correlatedPrecursors();
  ASSERT_TRUE(copied && copied->size() == 1u);
  EXPECT_NE(copied->front(), original);
  // A copied candidate is a new object that keeps the ID of the one it was made from; only its
  // list ID differs.
  EXPECT_EQ(copied->front()->id(), original->id());
  EXPECT_EQ(copied->front()->precursorListID(), (*copy)->objectID());
  EXPECT_EQ(original->precursorListID(), list->objectID()) << "the source's candidate is untouched";
}

TEST_F(PrecursorListTest, TheGroupCountsAndDescribesItsLists) {
  EXPECT_EQ(group->numberOfPrecursors(), 0);
  EXPECT_EQ(group->objectDescription(), "0 precursor lists");
  EXPECT_EQ(group->shortObjectDescription(), "0 precursor lists");
  EXPECT_EQ(group->objectName(), "Precursor List Group");
  newList(1.0)->setCorrelatedPrecursors(CorrelatedPrecursorArray{candidate(1), candidate(2)});
  newList(2.0)->setCorrelatedPrecursors(CorrelatedPrecursorArray{candidate(3)});
  newList(3.0);
  // This number counts candidates, not lists: 2 + 1 + 0 = 3. It equals the number of lists only by
  // the choice of data.
  EXPECT_EQ(group->numberOfPrecursors(), 3);
  EXPECT_EQ(group->objectDescription(), "3 precursor lists");

  // The rows are bound by reference and are not read any more once the description is cleared
  // below.
  const std::optional<std::vector<PropertyDescriptor>>& rows = group->keptPropertiesDescription();
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 4u) << "no fragment group: name, lists, precursors, chromatogram";
  EXPECT_EQ(std::any_cast<std::string>((*rows)[0].attributeContent()), "Precursor List Group");
  EXPECT_TRUE((*rows)[0].editable());
  EXPECT_EQ(std::any_cast<std::string>((*rows)[2].attributeContent()), "3");
  EXPECT_EQ((*rows)[3].propertyName(), "Chromatogram: ");
  EXPECT_EQ(std::any_cast<std::string>((*rows)[3].attributeContent()), "Run");
  group->setPropertiesDescription(std::nullopt);
  EXPECT_FALSE(group->keptPropertiesDescription().has_value()) << "never rebuilt";

  // Only a string changes the name. An empty value and a number are accepted without an error and
  // leave "Run 7" in place.
  ASSERT_TRUE(group->setDisplayedValueForKey("name", PropertyValue(std::string("Run 7"))).has_value());
  ASSERT_TRUE(group->setDisplayedValueForKey("name", PropertyValue()).has_value());
  ASSERT_TRUE(group->setDisplayedValueForKey("name", PropertyValue(3.0)).has_value());
  EXPECT_EQ(group->name(), "Run 7");
}

// The setter links a copy of the fragment group, and copying the whole group copies that one once
// more; setting by key links the object itself.
TEST_F(PrecursorListTest, TheGroupKeepsACopyOfItsFragmentGroup) {
  MarkerFragmentGroup* fragments = newFragmentGroup();
  fragments->setName("Fragments");
  MarkerFragmentSet members = addFragments(fragments, {150.1, 250.2});
  ASSERT_TRUE(group->setMarkerFragmentGroup(fragments).has_value());
  MarkerFragmentGroup* own = group->markerFragmentGroup();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, fragments);
  EXPECT_EQ(own->name(), "Fragments copy");
  EXPECT_EQ(fragments->name(), "Fragments");
  // The source must stay unlinked, so that the same fragment group can be given to other list
  // groups.
  EXPECT_EQ(fragments->precursorListGroup(), nullptr);
  EXPECT_EQ(own->numberOfFragments(), 2);
  EXPECT_NE(own->fragmentList().front(), members.front()) << "fragment objects of its own";
  // A linked fragment group adds two rows to the four of a group without one.
  ASSERT_EQ(group->keptPropertiesDescription()->size(), 6u);

  group->setName("Run");
  PrecursorList* list = newList(1.0);
  list->setCorrelatedPrecursors(CorrelatedPrecursorArray{candidate(1)});
  newList(2.0);
  Expected<PrecursorListGroup*> copy = group->objectStoreCopy();
  ASSERT_TRUE(copy.has_value()) << copy.error().description();
  EXPECT_EQ((*copy)->name(), "Run copy");
  EXPECT_EQ((*copy)->chromatogram(), run);
  ASSERT_NE((*copy)->markerFragmentGroup(), nullptr);
  EXPECT_NE((*copy)->markerFragmentGroup(), own);
  // The group's own fragment group already carries one suffix, and copying it with the group
  // appends a second.
  EXPECT_EQ((*copy)->markerFragmentGroup()->name(), "Fragments copy copy");
  std::vector<PrecursorList*> lists = (*copy)->precursorLists();
  ASSERT_EQ(lists.size(), 2u);
  // The copied group holds lists of its own, and the original must still have both of its lists
  // afterwards.
  EXPECT_TRUE(std::ranges::find(lists, list) == lists.end());
  EXPECT_EQ((*copy)->numberOfPrecursors(), 1);
  EXPECT_EQ(group->precursorLists().size(), 2u);
  save();

  ASSERT_TRUE(group->setMarkerFragmentGroup(nullptr).has_value());
  EXPECT_EQ(group->markerFragmentGroup(), nullptr);

  // Setting by key is how the exchange readers link a group they have just read: no copy of it.
  ASSERT_TRUE(group->setValueForKey(PrecursorListGroup::Keys::markerFragmentGroup,
                                    PropertyValue(static_cast<ManagedObject*>(fragments))).has_value());
  EXPECT_EQ(group->markerFragmentGroup(), fragments);
}

}  // namespace
}  // namespace tessivane
