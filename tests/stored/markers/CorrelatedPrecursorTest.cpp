// CorrelatedPrecursor: its keyed archive (tolerant), its JSON form (strict, list URI optional),
// the score and texts it answers, the measure of its intensities, and the context lookups.
#include "stored/markers/CorrelatedPrecursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <semaphore>
#include <thread>

#include "foundations/ProcessAlias.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/ValueCodec.h"
#include "platform/ops/MainQueue.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/groups/ArchivedObjectURIs.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/markers/MarkerStoreTest.h"

namespace tessivane {
namespace {

// These tests take a candidate through its two stored forms, its score and description, its
// measurement and its lookups by ID. A candidate holds IDs of its selection and list rather than
// the objects, so most answers depend on what the context still finds for those IDs. SetUp() makes
// a run, a selection and a list without a group, and a test that needs the group links it itself.
// The measurement tests also replace the measure kept in the delegate's services.
class CorrelatedPrecursorTest : public testing::MarkerStoreTest {
protected:
  void SetUp() override {
    MarkerStoreTest::SetUp();
    run = newChromatogram("Run");
    selection = newSelection(run, 612.345);
    list = insert<PrecursorList>("PrecursorList");
  }

  // The two fragment IDs are random and name no fragment, which is enough for counting and for
  // round trips. With inList false the candidate has no list ID, and it then starts without the
  // need for an update.
  std::shared_ptr<CorrelatedPrecursor> candidate(double mz, double distance, bool inList = true) {
    auto made = std::make_shared<CorrelatedPrecursor>(
        mz, distance, selection->objectID(), inList ? std::optional(list->objectID()) : std::nullopt, &context());
    made->setCorrelatedFragmentIDs({Uuid::random(), Uuid::random()});
    return made;
  }
  // The callback may write any keys, so damaged archives take the same path as real ones. A
  // failure to open the archive or to decode the candidate comes back as the error.
  Expected<std::shared_ptr<CorrelatedPrecursor>> readBack(const std::function<void(KeyedArchiver&)>& write) {
    KeyedArchiver archiver;
    write(archiver);
    Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(archiver.encodedData());
    if (!unarchiver) return unexpected(unarchiver.error());
    // The scope supplies the store coordinator with which archived URIs are turned into object
    // IDs, so it must be alive while the decoding runs.
    ArchivedObjectURIScope scope(context().persistentStoreCoordinator());
    Expected<std::shared_ptr<Archivable>> read = CorrelatedPrecursor::decodeWithCoder(*unarchiver);
    if (!read) return unexpected(read.error());
    return std::dynamic_pointer_cast<CorrelatedPrecursor>(*read);
  }
  Expected<std::shared_ptr<CorrelatedPrecursor>> archivedAndRead(const CorrelatedPrecursor& original) {
    return readBack([&](KeyedArchiver& archiver) { original.encodeWithCoder(archiver); });
  }

  Chromatogram* run = nullptr;
  PrecursorSelection* selection = nullptr;
  PrecursorList* list = nullptr;
};

TEST_F(CorrelatedPrecursorTest, ACandidateMadeForAListNeedsItsIntensities) {
  EXPECT_TRUE(candidate(500, 1)->requiresIntensitiesUpdate());
  EXPECT_FALSE(candidate(500, 1, false)->requiresIntensitiesUpdate());
  auto a = candidate(500, 1);
  auto b = a->exactCopy();
  EXPECT_EQ(a->id(), b->id());
  // The pointers are compared here, not the values: the copy has the same ID but is an object of
  // its own.
  EXPECT_NE(a, b) << "two objects with the same values are two candidates";
  EXPECT_EQ(a->numberOfCorrelatedFragments(), 2);
}

TEST_F(CorrelatedPrecursorTest, TheArchiveKeepsEveryValue) {
  auto original = candidate(612.5, 0.25);
  // Setting an intensity by hand does not clear the update flag, which is why it is still true
  // after reading back.
  original->setPrecursorIntensity(1.5e6);
  original->setFragmentsIntensity(2.5e5);
  Expected<std::shared_ptr<CorrelatedPrecursor>> read = archivedAndRead(*original);
  ASSERT_TRUE(read.has_value()) << read.error().description();
  const CorrelatedPrecursor& back = **read;
  EXPECT_EQ(back.id(), original->id());
  EXPECT_EQ(back.precursorMZ(), 612.5);
  EXPECT_EQ(back.curveDistance(), 0.25);
  EXPECT_EQ(back.precursorIntensity(), 1.5e6);
  EXPECT_EQ(back.fragmentsIntensity(), 2.5e5);
  EXPECT_EQ(back.precursorSelectionID(), selection->objectID());
  EXPECT_EQ(back.precursorListID(), list->objectID());
  EXPECT_EQ(back.correlatedFragmentIDs(), original->correlatedFragmentIDs());
  EXPECT_TRUE(back.requiresIntensitiesUpdate()) << "the intensities were never measured";

  // Measured (even to nothing), a candidate needs no update after its archive either.
  auto measured = candidate(612.5, 0.25);
  // The flag is cleared while both intensities are still 0. It must be archived as a value of its
  // own, since the zeros alone would suggest that nothing was measured yet.
  measured->setRequiresIntensitiesUpdate(false);
  Expected<std::shared_ptr<CorrelatedPrecursor>> readMeasured = archivedAndRead(*measured);
  ASSERT_TRUE(readMeasured.has_value());
  EXPECT_EQ((*readMeasured)->precursorIntensity(), 0);
  EXPECT_FALSE((*readMeasured)->requiresIntensitiesUpdate());

  auto listless = candidate(400, 1, false);
  KeyedArchiver archiver;
  listless->encodeWithCoder(archiver);
  // The archive is opened by key here to show that the list entry is left out altogether, not
  // written as an empty value.
  Expected<KeyedUnarchiver> keys = KeyedUnarchiver::create(archiver.encodedData());
  ASSERT_TRUE(keys.has_value());
  EXPECT_FALSE(keys->containsValueForKey("precursorListURI"));
  Expected<std::shared_ptr<CorrelatedPrecursor>> readListless = archivedAndRead(*listless);
  ASSERT_TRUE(readListless.has_value());
  EXPECT_FALSE((*readListless)->precursorListID().has_value());
}

TEST_F(CorrelatedPrecursorTest, AnArchiveNeedsOnlyItsID) {
  Expected<std::shared_ptr<CorrelatedPrecursor>> noID =
      readBack([](KeyedArchiver& archiver) { archiver.encodeDouble("precursorMZ", 500); });
  EXPECT_FALSE(noID.has_value());
  Expected<std::shared_ptr<CorrelatedPrecursor>> badID =
      readBack([](KeyedArchiver& archiver) { archiver.encodeString("id", "not a uuid"); });
  EXPECT_FALSE(badID.has_value());

  // A URI of a deleted object, a foreign URI and entries of the wrong kind read as their defaults.
  PrecursorSelection* gone = newSelection(run, 100);
  const std::string goneURI = gone->objectID().uriRepresentation();
  save();
  // The selection is saved, deleted and saved again, so no live object stands behind its URI when
  // the archive is read.
  ASSERT_TRUE(context().deleteObject(gone).has_value());
  save();
  const Uuid id = Uuid::random();
  // Only the ID is usable in this archive. Each other entry has the wrong type or points to
  // nothing that can be found, and none of them may make the decoding fail.
  Expected<std::shared_ptr<CorrelatedPrecursor>> damaged = readBack([&](KeyedArchiver& archiver) {
    archiver.encodeString("id", id.string());
    archiver.encodeString("precursorMZ", "not a number");
    archiver.encodeUrl("selectionPrecursorURI", Url{goneURI});
    archiver.encodeUrl("precursorListURI", Url{"tessivane-store://00000000-0000-0000-0000-000000000000/PrecursorList/p1"});
    archiver.encodeString("correlatedFragmentIDs", "not a set");
  });
  ASSERT_TRUE(damaged.has_value()) << damaged.error().description();
  EXPECT_EQ((*damaged)->id(), id);
  EXPECT_EQ((*damaged)->precursorMZ(), 0);
  // The object is looked up instead of testing the ID for absence, because what matters is that no
  // selection is found through it.
  EXPECT_EQ(existingPrecursorSelection(context(), (*damaged)->precursorSelectionID()), nullptr);
  EXPECT_FALSE((*damaged)->precursorListID().has_value());
  EXPECT_TRUE((*damaged)->correlatedFragmentIDs().empty());
  EXPECT_FALSE((*damaged)->requiresIntensitiesUpdate()) << "an archive without the flag needs no update";
}

TEST_F(CorrelatedPrecursorTest, TheJSONFormTravelsBothWays) {
  auto original = candidate(612.5, 0.25);
  // The value goes through real JSON text and back, so anything that text cannot carry would show
  // up here. The second round trip below hands the value over directly.
  Expected<Value> text = decodeJsonText(encodeJsonText(original->jsonValue()));
  ASSERT_TRUE(text.has_value());
  Expected<std::shared_ptr<CorrelatedPrecursor>> read = CorrelatedPrecursor::fromJsonValue(*text);
  ASSERT_TRUE(read.has_value()) << read.error().description();
  EXPECT_EQ((*read)->id(), original->id());
  EXPECT_EQ((*read)->precursorSelectionID(), selection->objectID());
  EXPECT_EQ((*read)->precursorListID(), list->objectID());
  EXPECT_EQ((*read)->correlatedFragmentIDs(), original->correlatedFragmentIDs());
  EXPECT_TRUE((*read)->requiresIntensitiesUpdate()) << "both intensities are 0";

  auto measured = candidate(400, 1, false);
  // One intensity of 10 is set and the other stays 0. The flag reads back false here, whereas the
  // candidate above, with both at 0, reads back true.
  measured->setPrecursorIntensity(10);
  Expected<std::shared_ptr<CorrelatedPrecursor>> listless = CorrelatedPrecursor::fromJsonValue(measured->jsonValue());
  ASSERT_TRUE(listless.has_value()) << "a candidate without a list survives the round trip";
  EXPECT_FALSE((*listless)->precursorListID().has_value());
  EXPECT_FALSE((*listless)->requiresIntensitiesUpdate());
}

TEST_F(CorrelatedPrecursorTest, BadJSONFailsWithTheDecodersErrorOrCode170) {
  const Value good = candidate(612.5, 0.25)->jsonValue();
  // Each call starts from a fresh copy of the valid form, so one case's damage never reaches the
  // next. A value replaces the entry, and no value erases it.
  auto changed = [&](std::string_view key, std::optional<Value> value) {
    Value copy = good;
    if (value) copy.dictionaryValue()->insert_or_assign(std::string(key), *value);
    else copy.dictionaryValue()->erase(std::string(key));
    return CorrelatedPrecursor::fromJsonValue(copy);
  };
  // One damaged entry and the failure expected from it. The message is compared only when the code
  // is not 0.
  struct Case {
    std::string_view key;
    std::optional<Value> value;
    std::int64_t domainCode;  // 0: the decoder's own error
    std::string message;
  };
  const std::string unknownList = "tessivane-store://00000000-0000-0000-0000-000000000000/PrecursorList/p1";
  // The selection URI fails in two ways: when it is missing the decoder reports it, and when it is
  // present but leads to no selection the error has code 170. A missing list URI is not among the
  // cases because it is allowed.
  const Case cases[] = {
      {"precursorMZ", std::nullopt, 0, ""},
      {"curveDistance", Value("0.5"), 0, ""},
      {"id", Value("not a uuid"), 0, ""},
      {"correlatedFragmentIDs", Value(Value::Array{Value(3)}), 0, ""},
      {"selectionPrecursorURI", std::nullopt, 0, ""},
      {"selectionPrecursorURI", Value("nonsense"), 170, "Error when trying to retrieve the precursor selection from the store."},
      {"precursorListURI", Value(unknownList), 170, "Error when trying to retrieve the precursor list from the store."},
  };
  for (const Case& c : cases) {
    Expected<std::shared_ptr<CorrelatedPrecursor>> read = changed(c.key, c.value);
    ASSERT_FALSE(read.has_value()) << c.key;
    // A decoder failure is checked only by its domain, while the candidate's own failures must
    // also match in code and text.
    if (c.domainCode == 0) {
      EXPECT_EQ(read.error().domain(), Error::platformDomain) << c.key;
    } else {
      EXPECT_EQ(read.error().domain(), "Tessivane_Error") << c.key;
      EXPECT_EQ(read.error().code(), c.domainCode) << c.key;
      EXPECT_EQ(read.error().message(), c.message) << c.key;
    }
  }
  EXPECT_FALSE(CorrelatedPrecursor::fromJsonValue(Value(3)).has_value());

  ProcessAlias::setDelegate(nullptr);
  Expected<std::shared_ptr<CorrelatedPrecursor>> noStore = CorrelatedPrecursor::fromJsonValue(Value(3));
  // The delegate is put back before the first ASSERT, because a failing ASSERT leaves the test at
  // once and the process would be left without one. The input 3 is invalid in itself, so code 170
  // shows which check came first.
  ProcessAlias::setDelegate(&delegate_);
  ASSERT_FALSE(noStore.has_value());
  EXPECT_EQ(noStore.error().code(), 170) << "the coordinator is asked for before any member is read";
  EXPECT_EQ(noStore.error().message(), "Error when trying to retrieve the store coordinator of the application.");
}

TEST_F(CorrelatedPrecursorTest, ScoresFollowTheListsFactor) {
  auto far = candidate(1234.5678, 2.0);
  auto exact = candidate(500, 0);
  auto listless = candidate(500, 2.0, false);
  // The score is the list's factor divided by the curve distance: 1 / 2.0 = 0.5. A distance of 0
  // is answered with 100 instead of a division, and a candidate without a list scores 0.
  EXPECT_EQ(far->score(), 0.5) << "an uncomputed list's factor is 1";
  EXPECT_EQ(exact->score(), 100);
  EXPECT_EQ(listless->score(), 0);

  // After the list's maxima (factor 100 times the smallest distance) the best scores 100.
  list->setScoreNormFactor(20);
  // The factor 20 belongs to a smallest distance of 0.2: 20 / 0.2 = 100, 20 / 0.4 = 50 and 20 /
  // 0.8 = 25.
  for (auto [distance, score] : {std::pair{0.2, 100.0}, {0.4, 50.0}, {0.8, 25.0}})
    EXPECT_DOUBLE_EQ(candidate(500, distance)->score(), score) << distance;
  // The plain division would give -40 for -0.5 and NaN for NaN. Both score 0 instead, so scores
  // can still be ordered.
  for (double unusable : {-0.5, std::nan("")}) EXPECT_EQ(candidate(500, unusable)->score(), 0) << unusable;

  list->setScoreNormFactor(0);
  EXPECT_EQ(far->score(), 0);
  EXPECT_EQ(exact->score(), 100) << "a perfect match stays the best whatever the factor";

  // The ID is copied while the list is still there, since the list pointer must not be used once
  // the object is deleted.
  const ManagedObjectID gone = list->objectID();
  ASSERT_TRUE(context().deleteObject(list).has_value());
  save();
  // The candidate kept only the list's ID, so it now finds no list and scores 0, as one without a
  // list does.
  EXPECT_EQ(far->score(), 0) << "the list of " << gone.uriRepresentation() << " is gone";
}

TEST_F(CorrelatedPrecursorTest, TheDescriptionNamesTheSelectionOnlyOnTheMainThread) {
  auto far = candidate(1234.5678, 2.0);
  // Thousands are set apart and the m/z is cut to three decimals, so 1234.5678 reads 1 234.568.
  // The selection's m/z has two, so 612.345 reads 612.34.
  EXPECT_EQ(far->description(),
            "\nPrecursor MZ: 1 234.568, Curve Distance: 2.0, Correlated fragment spectra: 2, Precursor Selection: 612.34");
  auto unselected = std::make_shared<CorrelatedPrecursor>(500.12345, 0.123, std::nullopt, std::nullopt, &context());
  // On the main thread the selection part is written even when there is no selection, with 0 in
  // its place.
  EXPECT_EQ(unselected->description(),
            "\nPrecursor MZ: 500.123, Curve Distance: 0.12, Correlated fragment spectra: 0, Precursor Selection: 0");
  std::string elsewhere;
  // The join ends the worker's write before the text is compared. Off the main thread the whole
  // selection part is missing, not shown as 0.
  std::thread([&] { elsewhere = far->description(); }).join();
  EXPECT_EQ(elsewhere, "\nPrecursor MZ: 1 234.568, Curve Distance: 2.0, Correlated fragment spectra: 2");
}

TEST_F(CorrelatedPrecursorTest, CorrelatedFragmentsAreThoseOfTheListsFragmentGroup) {
  auto correlated = candidate(500, 1);
  // No value means that the way from list to group to fragment group is broken. An empty vector,
  // further down, means that the way is complete but no ID matched.
  EXPECT_FALSE(correlated->correlatedFragments(context()).has_value()) << "the list has no group";
  auto* listGroup = insert<PrecursorListGroup>("PrecursorListGroup");
  list->setPrecursorListGroup(listGroup);
  EXPECT_FALSE(correlated->correlatedFragments(context()).has_value()) << "the group has no fragment group";

  MarkerFragmentGroup* fragments = newFragmentGroup();
  addFragments(fragments, {300.1, 400.2, 500.3});
  ASSERT_TRUE(listGroup->setMarkerFragmentGroup(fragments).has_value());
  std::optional<std::vector<std::shared_ptr<MarkerFragment>>> none = correlated->correlatedFragments(context());
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty()) << "IDs that name no fragment of the group";

  // The fragments are read back through the list's group, because that is where the candidate
  // searches for its IDs, and not through the group passed to the setter.
  const MarkerFragmentSet held = listGroup->markerFragmentGroup()->markerFragments().value_or(MarkerFragmentSet());
  ASSERT_EQ(held.size(), 3u);
  correlated->setCorrelatedFragmentIDs({held[0]->id()});
  // The first ID is already held and the second is new, so the count goes from 1 to 2 and not to
  // 3.
  correlated->addCorrelatedFragmentIDs({held[0]->id(), held[2]->id()});
  EXPECT_EQ(correlated->numberOfCorrelatedFragments(), 2) << "an ID already held stays once";
  std::optional<std::vector<std::shared_ptr<MarkerFragment>>> found = correlated->correlatedFragments(context());
  ASSERT_TRUE(found.has_value());
  std::vector<double> mzs;
  for (const auto& fragment : *found) mzs.push_back(fragment->mzValue());
  // Sorting keeps the comparison independent of the order in which the fragments are returned.
  std::ranges::sort(mzs);
  EXPECT_EQ(mzs, (std::vector<double>{300.1, 500.3}));
}

TEST_F(CorrelatedPrecursorTest, AnInstalledMeasureReplacesTheSpectraAndMayLeaveAnIntensity) {
  auto measuredCandidate = candidate(500, 1);
  int calls = 0;
  // The measure receives the list and the chromatogram already looked up, so it is not called
  // while either is out of reach. It refers to this test's locals and must not be called after the
  // test has ended.
  CorrelatedPrecursor::setIntensityMeasure(
      delegate_.services(), [&](const CorrelatedPrecursor&, PrecursorList& in, Chromatogram& chromatogram) {
        ++calls;
        EXPECT_EQ(in.objectID(), list->objectID());
        EXPECT_EQ(chromatogram.objectID(), run->objectID());
        return CorrelatedPrecursor::Intensities{.precursorIntensity = 7.0, .fragmentsIntensity = std::nullopt};
      });
  measuredCandidate->setFragmentsIntensity(3.0);
  measuredCandidate->updateIntensities();
  EXPECT_EQ(calls, 0) << "the list has no group yet";
  EXPECT_EQ(measuredCandidate->precursorIntensity(), 0);

  auto* group = insert<PrecursorListGroup>("PrecursorListGroup");
  group->setChromatogram(run);
  list->setPrecursorListGroup(group);
  measuredCandidate->updateIntensities();
  EXPECT_EQ(calls, 1);
  // The measure gave 7.0 for the precursor and no value for the fragments, so the 3.0 set by hand
  // before the first call is still there.
  EXPECT_EQ(measuredCandidate->precursorIntensity(), 7.0);
  EXPECT_EQ(measuredCandidate->fragmentsIntensity(), 3.0);
}

// The bound on measures that run at once belongs to the program whose store the candidates lie in.
TEST_F(CorrelatedPrecursorTest, AMeasureOffTheMainThreadHoldsOneOfTheProgramsSlots) {
  auto* group = insert<PrecursorListGroup>("PrecursorListGroup");
  group->setChromatogram(run);
  list->setPrecursorListGroup(group);
  save();
  // hardware_concurrency() may answer 0 when the number is unknown, and one slot is then expected.
  const std::ptrdiff_t processors = std::max<std::ptrdiff_t>(1, std::thread::hardware_concurrency());
  std::counting_semaphore<>& slots = delegate_.services().candidateMeasureSlots();
  // The free slots are counted by taking them until none is left and then giving the same number
  // back. The count holds only while nothing else takes or returns a slot.
  auto freeSlots = [&slots] {
    std::ptrdiff_t taken = 0;
    while (slots.try_acquire()) ++taken;
    slots.release(std::max<std::ptrdiff_t>(taken, 0));
    return taken;
  };
  std::optional<std::ptrdiff_t> freeWhileMeasuring;
  CorrelatedPrecursor::setIntensityMeasure(
      delegate_.services(), [&](const CorrelatedPrecursor&, PrecursorList&, Chromatogram&) {
        // This runs inside updateIntensities() on the worker, so the slot held for this very
        // measurement is missing from the count.
        freeWhileMeasuring = freeSlots();
        return CorrelatedPrecursor::Intensities{.precursorIntensity = 1.0, .fragmentsIntensity = 1.0};
      });
  auto measured = candidate(500, 1);
  // The worker reads through the main context, so this thread serves the main queue meanwhile.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    measured->updateIntensities();
    // Set last, so that the main thread stops serving its queue only after the measurement has
    // returned.
    done = true;
  });
  const bool finished = MainQueue::shared().runUntil([&] { return done.load(); }, std::chrono::minutes(2));
  // The join comes before the ASSERT, because leaving the test with a thread that was not joined
  // would end the program.
  worker.join();
  ASSERT_TRUE(finished);
  ASSERT_TRUE(freeWhileMeasuring.has_value()) << "the measure ran";
  // With 8 processors, 7 slots are free during the measurement and 8 again after it.
  EXPECT_EQ(*freeWhileMeasuring, processors - 1);
  EXPECT_EQ(freeSlots(), processors) << "the slot is given back";
}

TEST_F(CorrelatedPrecursorTest, LookupsAnswerOnlyLiveObjectsOfTheirClass) {
  save();
  EXPECT_EQ(existingPrecursorList(context(), list->objectID()), list);
  // An ID that names a live object of another class gives null, not a pointer of the wrong type.
  EXPECT_EQ(existingPrecursorList(context(), run->objectID()), nullptr);
  EXPECT_EQ(existingChromatogram(context(), run->objectID()), run);
  EXPECT_EQ(existingPrecursorListGroup(context(), std::nullopt), nullptr);
  // The ID outlives the object, so the lookup can still be asked for it after the deletion is
  // saved, and it must then answer null.
  const ManagedObjectID gone = list->objectID();
  ASSERT_TRUE(context().deleteObject(list).has_value());
  save();
  EXPECT_EQ(existingPrecursorList(context(), gone), nullptr);
}

}  // namespace
}  // namespace tessivane
