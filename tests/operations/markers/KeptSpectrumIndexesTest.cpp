// What the stages of one run keep of its spectrum indexes, and that no other run is given them.
#include "operations/markers/KeptSpectrumIndexes.h"

#include <gtest/gtest.h>

#include "stored/runs/SpectrumTimeIndex.h"
#include "MarkerIDsTest.h"

namespace tessivane {
namespace {

// Drives one KeptSpectrumIndexes object through null indexes, repeated indexes, a change of run
// and clear(). The kept indexes are compared by pointer, so a copy or a second index with other
// times would be noticed. The IDs come from the marker test base and serve merely as distinct keys
// for runs and a selection.
class KeptSpectrumIndexesTest : public MarkerIDsTest {
protected:
  static std::shared_ptr<const SpectrumTimeIndex> index(double time) {
    auto made = std::make_shared<SpectrumTimeIndex>();
    made->timeIndex.push_back(time);
    return made;
  }
};

TEST_F(KeptSpectrumIndexesTest, KeepsTheFirstIndexesOfOneRunAndGivesThemToThatRunOnly) {
  const std::vector<ManagedObjectID> ids = markerIDs(4);
  const ManagedObjectID& runA = ids[0];
  const ManagedObjectID& runB = ids[1];
  const ManagedObjectID& selection = ids[2];
  KeptSpectrumIndexes kept;
  // A null index leaves nothing behind, so the real index that follows still counts as the first.
  kept.keepRunSpectra(runA, nullptr);
  kept.keepSelectionSpectra(runA, selection, nullptr);
  EXPECT_EQ(kept.runSpectra(runA), nullptr);
  EXPECT_EQ(kept.selectionSpectra(runA), nullptr);

  const auto first = index(1.0);
  kept.keepRunSpectra(runA, first);
  kept.keepRunSpectra(runA, index(2.0));
  kept.keepSelectionSpectra(runA, selection, first);
  kept.keepSelectionSpectra(runA, selection, index(2.0));
  EXPECT_EQ(kept.runSpectra(runA), first);
  ASSERT_NE(kept.selectionSpectra(runA), nullptr);
  ASSERT_EQ(kept.selectionSpectra(runA)->size(), 1u);
  EXPECT_EQ(kept.selectionSpectra(runA)->front().second, first);
  EXPECT_EQ(kept.runSpectra(runB), nullptr);
  EXPECT_EQ(kept.selectionSpectra(runB), nullptr);

  // Another run's index replaces all that was kept of the first.
  const auto ofB = index(3.0);
  // Keeping a selection for run B also drops what was kept of run A, and B's run spectra stay
  // null.
  kept.keepSelectionSpectra(runB, selection, ofB);
  EXPECT_EQ(kept.runSpectra(runA), nullptr);
  EXPECT_EQ(kept.runSpectra(runB), nullptr);
  ASSERT_NE(kept.selectionSpectra(runB), nullptr);
  EXPECT_EQ(kept.selectionSpectra(runB)->front().second, ofB);

  kept.clear();
  EXPECT_EQ(kept.selectionSpectra(runB), nullptr);
}

}  // namespace
}  // namespace tessivane
