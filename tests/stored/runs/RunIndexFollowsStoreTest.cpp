// The time indexes of a run and of a precursor selection follow the store: after a spectrum is
// added, after a batch deletion merged by ID and after a refresh, the lookups equal a brute-force
// search over the spectra stored; a fetch that fails is noted and not kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/store/BatchDeleteRequest.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "support/store/FailingStoreReads.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane {
namespace {

// Plain values instead of object pointers, because storedSpectra reads through a context of its
// own that is gone when it returns.
struct StoredSpectrum {
  double start;
  ManagedObjectID id;
};

class RunIndexFollowsStoreTest : public testing::RunStoreTest {
protected:
  // What the store holds now, by a fetch of its own: the spectra of entity whose key is owner, by
  // start time.
  std::vector<StoredSpectrum> storedSpectra(std::string_view entity, std::string_view key, ManagedObject* owner) {
    // A context made for this one fetch knows nothing of unsaved changes in the test's context.
    // Callers therefore save before they compare.
    ManagedObjectContext fresh;
    fresh.setPersistentStoreCoordinator(delegate_.persistentStoreCoordinator());
    FetchRequest request;
    request.entityName = std::string(entity);
    // A fragment spectrum can belong to several selections, so that key is asked with CONTAINS; a
    // key that leads to one object is compared with ==.
    const std::string format = std::string(key) + (key == FragmentSpectrum::Keys::precursorSelections
                                                       ? " CONTAINS %@" : " == %@");
    request.predicate = Predicate::withFormat(format, {owner->objectID()}).value();
    // The tests give the spectra of one owner different start times, so this order is unique and
    // can be compared position by position.
    request.sortDescriptors = {SortDescriptor{"startX2"}};
    std::vector<StoredSpectrum> spectra;
    const ObjectList objects = fresh.executeFetchRequest(request).value();
    for (ManagedObject* object : objects) {
      auto* spectrum = dynamic_cast<Spectrum*>(object);
      spectra.push_back({spectrum->startX2().value_or(0.0), spectrum->objectID()});
    }
    return spectra;
  }

  // The index holds the stored spectra in time order, and every lookup by time answers what a
  // brute-force search of them does.
  void expectIndexOfStore(const SpectrumTimeIndex& index, const std::vector<StoredSpectrum>& stored,
                          const std::string& when) {
    // Checked with ASSERT because the loop reads spectrumIDs and timeIndex at the positions of
    // stored; an index that is too short would be read past its end.
    ASSERT_EQ(index.size(), stored.size()) << when;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(index.spectrumIDs[i], stored[i].id) << when << ", position " << i;
      EXPECT_EQ(index.timeIndex[i], stored[i].start) << when << ", position " << i;
    }
  }

  // The run's MS1 spectra relinked, then spectrumAtTimePoint against brute force.
  void expectRunLookups(Chromatogram& run, const std::string& when) {
    // Needs at least one stored spectrum, since stored.back() is the answer for times after the
    // last one.
    const std::vector<StoredSpectrum> stored = storedSpectra("Spectrum", "chromatogramNative", &run);
    expectIndexOfStore(*spectrumIndex(run), stored, when);
    generateSerialSpectrumRelationshipWithImportManager(run, nullptr);
    // Steps of 0.25 are exact in binary, so t meets starts such as 2.5 exactly and the "at or
    // after" limit is tested on equality. The range runs on past the latest spectrum, at 10.0.
    for (double t = 0.0; t < 12.0; t += 0.25) {
      const auto later = std::find_if(stored.begin(), stored.end(), [t](const StoredSpectrum& s) { return s.start >= t; });
      // The rule under test is the first spectrum at or after t, or the last one when none
      // follows. With starts 1 to 5, t = 2.25 answers 3.0 and t = 7 answers 5.0.
      const ManagedObjectID expected = later == stored.end() ? stored.back().id : later->id;
      Spectrum* found = spectrumAtTimePoint(run, t);
      ASSERT_NE(found, nullptr) << when << ", t = " << t;
      EXPECT_EQ(found->objectID(), expected) << when << ", t = " << t;
    }
  }

  // The request works on the store, and the context learns of the deletion only through the merge
  // of the IDs the request answered. The ID must be that of a saved spectrum, or the count of one
  // fails and nothing is merged.
  void batchDeleteAndMerge(const ManagedObjectID& id) {
    std::vector<ManagedObjectID> deleted = context().executeBatchDeleteRequest({{id}}).value();
    ASSERT_EQ(deleted.size(), 1u);
    context().mergeChanges({.deleted = deleted});
  }

  // Another context adds a spectrum at start to what owner points at, and saves.
  void addElsewhere(const ManagedObjectID& runID, double start) {
    // The run is looked up again in this second context because the new spectrum is linked to it
    // there. It must have been saved before, or the lookup by ID finds nothing to link to.
    ManagedObjectContext other;
    other.setPersistentStoreCoordinator(delegate_.persistentStoreCoordinator());
    auto* run = dynamic_cast<Chromatogram*>(other.existingObjectWithID(runID).value());
    auto* spectrum = *other.insertNewObject<Spectrum>("Spectrum");
    spectrum->setStartX2(start);
    spectrum->setEndX2(start);
    spectrum->setChromatogramNative(run);
    ASSERT_TRUE(other.save().has_value());
  }
};

TEST_F(RunIndexFollowsStoreTest, RunIndexFollowsAddedDeletedMergedAndRefreshedSpectra) {
  Chromatogram* run = newRun();
  std::vector<Spectrum*> spectra = addSpectraAt(run, {1.0, 2.0, 3.0, 4.0, 5.0});
  save();
  // Looking up before the first change gives the run an index that could go stale. Without it, the
  // later steps would only test an index built for the first time.
  expectRunLookups(*run, "as built");

  addSpectraAt(run, {2.5});
  save();
  expectRunLookups(*run, "a spectrum added");

  // This is the spectrum at 4.0. Times after 3.0 and up to 4.0 must now answer the one at 5.0.
  batchDeleteAndMerge(spectra[3]->objectID());
  expectRunLookups(*run, "a spectrum batch-deleted and merged");

  addElsewhere(run->objectID(), 10.0);
  // The save happened in another context, so it is the refresh that has to make this run give up
  // its index. Times after 5.0 then answer the new spectrum at 10.0 instead of the one at 5.0.
  ASSERT_TRUE(context().refreshObject(run).has_value());
  expectRunLookups(*run, "a spectrum added elsewhere, the run refreshed");
}

TEST_F(RunIndexFollowsStoreTest, SelectionIndexFollowsAddedDeletedMergedAndRefreshedSpectra) {
  Chromatogram* run = newRun();
  PrecursorSelection* selection = newSelection(run);
  std::vector<FragmentSpectrum*> spectra;
  // Each spectrum belongs to the run and to the selection; the selection's index is the one
  // compared here.
  for (double start : {1.0, 2.0, 3.0}) spectra.push_back(newFragmentSpectrum(run, start, {selection}));
  save();
  auto expectSelectionIndex = [&](const std::string& when) {
    expectIndexOfStore(*selection->fragmentSpectrumIndex(),
                       storedSpectra("FragmentSpectrum", FragmentSpectrum::Keys::precursorSelections, selection),
                       when);
  };
  expectSelectionIndex("as built");
  EXPECT_DOUBLE_EQ(selection->fragmentChromatogramDeltaTimeMin(), 1.0);

  newFragmentSpectrum(run, 1.5, {selection});
  save();
  expectSelectionIndex("a spectrum added");
  // The starts are now 1.0, 1.5, 2.0 and 3.0. A step kept from before the addition would still
  // read 1.0.
  EXPECT_DOUBLE_EQ(selection->fragmentChromatogramDeltaTimeMin(), 0.5) << "the step follows the index";

  // Takes out the spectrum at 2.0 and leaves 1.0, 1.5 and 3.0.
  batchDeleteAndMerge(spectra[1]->objectID());
  expectSelectionIndex("a spectrum batch-deleted and merged");

  {
    ManagedObjectContext other;
    other.setPersistentStoreCoordinator(delegate_.persistentStoreCoordinator());
    // Both ends of the relationship are fetched in the other context, as the erase works on
    // objects of one context.
    auto* there = dynamic_cast<FragmentSpectrum*>(other.existingObjectWithID(spectra[2]->objectID()).value());
    auto* selectionThere = dynamic_cast<PrecursorSelection*>(other.existingObjectWithID(selection->objectID()).value());
    // Only the link is cut. The spectrum at 3.0 stays in the store, so an index that followed
    // deletions alone would still list it.
    ASSERT_TRUE(there->mutablePrecursorSelections().erase(selectionThere).has_value());
    ASSERT_TRUE(other.save().has_value());
  }
  ASSERT_TRUE(context().refreshObject(selection).has_value());
  expectSelectionIndex("a spectrum taken out elsewhere, the selection refreshed");
}

TEST_F(RunIndexFollowsStoreTest, FetchThatFailsOnceIsNotedAndNotKept) {
  Chromatogram* run = newRun();
  PrecursorSelection* selection = newSelection(run);
  addSpectraAt(run, {1.0, 2.0, 3.0});
  newFragmentSpectrum(run, 1.0, {selection});
  newFragmentSpectrum(run, 2.0, {selection});
  save();
  // Links the spectra while reads still work and saves the links; the lookup by time at the end of
  // the test relies on them.
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  save();
  PersistentStore& store = *delegate_.persistentStoreCoordinator()->persistentStore();
  {
    // Reads of the store fail as long as this object lives. The end of the block lets them through
    // again.
    testing::FailingStoreReads failing(store, testing::FailingStoreReads::everyRead());
    const std::uint64_t before = context().readErrorCount();
    // A failed fetch answers an empty index, not a null pointer, so callers can dereference the
    // result. The error count is what tells it from a run without spectra.
    EXPECT_TRUE(spectrumIndex(*run)->empty());
    EXPECT_TRUE(fragmentSpectrumIndex(*run)->empty());
    EXPECT_TRUE(selection->fragmentSpectrumIndex()->empty());
    EXPECT_EQ(context().readErrorCount(), before + 3) << "each failed fetch is noted";
    ASSERT_TRUE(context().lastReadError().has_value());
    // The selection was asked last, so the last error has to name its object ID.
    EXPECT_NE(context().lastReadError()->description().find(selection->objectID().uriRepresentation()),
              std::string::npos);
  }
  // The same three questions as inside the block, with nothing saved or refreshed in between. An
  // empty index kept from the failure would show here.
  EXPECT_EQ(spectrumIndex(*run)->size(), 3u) << "the failed fetch was not kept";
  EXPECT_EQ(fragmentSpectrumIndex(*run)->size(), 2u);
  EXPECT_EQ(selection->fragmentSpectrumIndex()->size(), 2u);
  EXPECT_DOUBLE_EQ(selection->fragmentChromatogramDeltaTimeMin(), 1.0);
  // No spectrum starts at 2.5, so the next one, at 3.0, is the answer.
  EXPECT_EQ(spectrumAtTimePoint(*run, 2.5)->startX2(), 3.0) << "the run is whole again";
}

TEST_F(RunIndexFollowsStoreTest, IndexHeldByACallerOutlivesItsDropping) {
  Chromatogram* run = newRun();
  addSpectraAt(run, {1.0, 2.0});
  save();
  // Shared ownership keeps this index alive after the run has let go of it.
  const std::shared_ptr<const SpectrumTimeIndex> held = spectrumIndex(*run);
  ASSERT_TRUE(context().refreshObject(run).has_value());
  addSpectraAt(run, {3.0});
  save();
  // The run answers with a new index of three and does not add to the old one in place, so a
  // caller may go on using what it holds across a save.
  EXPECT_EQ(held->size(), 2u) << "what a caller holds stays as it was";
  EXPECT_EQ(spectrumIndex(*run)->size(), 3u);
}

}  // namespace
}  // namespace tessivane
