// Shifting the m/z of a marker group's markers and fragments: the relative change wins, marker and
// fragment changes are independent, and unusable changes or a marker without fragment group are
// refused before anything changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tessivane/windows/panels/PaneSheetStoreTest.h"
#include "tessivane/windows/panels/rules/MarkerMassChange.h"

namespace tessivane::testing {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks how m/z values are shifted, first as plain arithmetic in shiftedMZ() and then through
// modifyMarkerMasses() on marker groups in a test store. Relative changes are in ppm and absolute
// ones in mDa, and markers and fragments have a pair of their own. The store tests build a group,
// apply changes and read the values back from the same objects; the last one also resets the
// context to read them from the store.
TEST(MarkerMassShift, RelativeWinsOverAbsolute) {
  struct Case {
    const char* what;
    double mz, relative, absolute, expected;
  };
  // In the first case 1000 x 10 / 1,000,000 adds 0.01, where the 5 mDa would have added 0.005. A
  // relative change of 0 counts as not given, so the second case falls to the absolute one: 500 -
  // 2 / 1000 = 499.998.
  const Case cases[] = {
      {"10 ppm beats 5 mDa", 1000.0, 10.0, 5.0, 1000.01},
      {"-2 mDa", 500.0, 0.0, -2.0, 499.998},
      {"no change", 500.0, 0.0, 0.0, 500.0},
      {"-10 ppm", 2000.0, -10.0, 0.0, 1999.98},
  };
  for (const Case& c : cases) EXPECT_NEAR(shiftedMZ(c.mz, c.relative, c.absolute), c.expected, 1e-9) << c.what;
}

class MarkerMassChangeTest : public PaneSheetStoreTest {};

TEST_F(MarkerMassChangeTest, ShiftsMarkersAndTheirFragmentsIndependently) {
  MolecularMarkerGroup* group = markerGroup();
  MolecularMarker* first = marker(*group, 1000.0, {200.0, 300.0});
  MolecularMarker* second = marker(*group, 500.0, {100.0});
  ASSERT_TRUE(modifyMarkerMasses(*group, {.markerMZRelativeChange = 10.0, .markerMZAbsoluteChange = 5.0}).has_value());
  // Only this marker tells which change won, 1000.01 against 1000.005; at m/z 500 both 10 ppm and
  // 5 mDa come to 0.005.
  EXPECT_THAT(*first->mzValue(), DoubleNear(1000.01, 1e-9));
  EXPECT_THAT(*second->mzValue(), DoubleNear(500.005, 1e-9));
  EXPECT_THAT(fragmentMZs(*first), ElementsAre(200.0, 300.0));

  // Markers unchanged, every fragment of every marker 1 ppm up.
  ASSERT_TRUE(modifyMarkerMasses(*group, {.fragmentMZRelativeChange = 1.0}).has_value());
  EXPECT_THAT(*first->mzValue(), DoubleNear(1000.01, 1e-9));
  EXPECT_THAT(fragmentMZs(*first), ElementsAre(DoubleNear(200.0002, 1e-9), DoubleNear(300.0003, 1e-9)));
  EXPECT_THAT(fragmentMZs(*second), ElementsAre(DoubleNear(100.0001, 1e-9)));

  // Absolute fragment shift in mDa; all zero changes nothing.
  ASSERT_TRUE(modifyMarkerMasses(*group, {.fragmentMZAbsoluteChange = -2.0}).has_value());
  // Shifts build on one another: the 100.0001 left by the call before, less 0.002, gives 99.9981.
  EXPECT_THAT(fragmentMZs(*second), ElementsAre(DoubleNear(99.9981, 1e-9)));
  ASSERT_TRUE(modifyMarkerMasses(*group, {}).has_value());
  EXPECT_THAT(*second->mzValue(), DoubleNear(500.005, 1e-9));
  EXPECT_THAT(fragmentMZs(*second), ElementsAre(DoubleNear(99.9981, 1e-9)));
  // The changed fragments are stored with the next save.
  save();
  EXPECT_FALSE(context().hasChanges());
}

TEST_F(MarkerMassChangeTest, RefusesUnusableChangesAndMarkersWithoutFragmentsUnchanged) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  MolecularMarkerGroup* group = markerGroup();
  MolecularMarker* withFragments = marker(*group, 1000.0, {200.0});
  // The false leaves this marker without a fragment group, which is what the last case below is
  // refused for.
  MolecularMarker* bare = marker(*group, 600.0, {}, false);
  struct Case {
    const char* what;
    MarkerMassChanges changes;
    std::int64_t errorCode;
    const char* text;
  };
  // A million ppm down would bring any m/z to 0, as 200 - 200 x 1 does. The last case also asks
  // for a marker shift, so it shows that the missing fragment group is found before any marker is
  // moved.
  const Case cases[] = {
      {"not a number", {.markerMZRelativeChange = nan}, unusableMarkerMassChangeErrorCode, "relative marker"},
      {"infinite", {.fragmentMZAbsoluteChange = -infinity}, unusableMarkerMassChangeErrorCode, "absolute fragment"},
      {"1e12 ppm", {.markerMZRelativeChange = 1e12}, unusableMarkerMassChangeErrorCode, "relative marker"},
      {"a million ppm down", {.fragmentMZRelativeChange = -1e6}, unusableMarkerMassChangeErrorCode, "relative fragment"},
      {"fragments of a marker without fragment group",
       {.markerMZAbsoluteChange = 1.0, .fragmentMZRelativeChange = 1.0},
       markerWithoutFragmentGroupErrorCode,
       "at m/z 600"},
  };
  // The cases share one group, so a refused change that left a trace would also show in the cases
  // after it.
  for (const Case& c : cases) {
    Expected<void> modified = modifyMarkerMasses(*group, c.changes);
    ASSERT_FALSE(modified.has_value()) << c.what;
    EXPECT_EQ(modified.error().code(), c.errorCode) << c.what;
    EXPECT_THAT(modified.error().message(), HasSubstr(c.text)) << c.what;
    EXPECT_EQ(withFragments->mzValue(), 1000.0) << c.what;
    EXPECT_EQ(bare->mzValue(), 600.0) << c.what;
    EXPECT_THAT(fragmentMZs(*withFragments), ElementsAre(200.0)) << c.what;
  }
  // Without a fragment change the marker without fragments is shifted like the others.
  ASSERT_TRUE(modifyMarkerMasses(*group, {.markerMZAbsoluteChange = 1.0}).has_value());
  // The absolute change of 1 mDa gives 600 + 1 / 1000.
  EXPECT_THAT(*bare->mzValue(), DoubleNear(600.001, 1e-9));
}

// Fragments whose set is first read from the store by the shift itself keep their new m/z, in
// memory and once saved.
TEST_F(MarkerMassChangeTest, FragmentsReadFromTheStoreShiftAndAreSaved) {
  MolecularMarkerGroup* made = markerGroup();
  marker(*made, 1000.0, {200.0, 300.0});
  save();
  // Held by value, because the ID is all that is used of the group once the context has been
  // reset.
  const ManagedObjectID groupID = made->objectID();
  // Resets the context and fetches the group again by its ID, so the values come from the store.
  // Pointers from an earlier call must not be used after the next one. The answer is null unless
  // the group has exactly one marker, and the callers stop the test on null.
  auto storedMarker = [this, &groupID]() -> MolecularMarker* {
    context().reset();
    Expected<ManagedObject*> group = context().existingObjectWithID(groupID);
    EXPECT_TRUE(group.has_value());
    // A failed EXPECT lets the function run on, so the missing group is turned into null here and
    // not dereferenced.
    auto* markers = group ? dynamic_cast<MolecularMarkerGroup*>(*group) : nullptr;
    return markers != nullptr && markers->molecularMarkers().size() == 1 ? markers->molecularMarkers().front() : nullptr;
  };
  MolecularMarker* stored = storedMarker();
  ASSERT_NE(stored, nullptr);
  // Nothing may read the fragments between the fetch and this call, or the set would already be
  // loaded and the shift would no longer be the first to read it.
  ASSERT_TRUE(modifyMarkerMasses(*stored->molecularMarkerGroup(),
                                 {.markerMZRelativeChange = 10.0, .fragmentMZAbsoluteChange = -2.0})
                  .has_value());
  EXPECT_THAT(fragmentMZs(*stored), ElementsAre(DoubleNear(199.998, 1e-9), DoubleNear(299.998, 1e-9)));
  save();
  // Fetching once more after the save shows that the new values reached the store and did not just
  // stay in memory.
  MolecularMarker* saved = storedMarker();
  ASSERT_NE(saved, nullptr);
  EXPECT_THAT(*saved->mzValue(), DoubleNear(1000.01, 1e-9));
  EXPECT_THAT(fragmentMZs(*saved), ElementsAre(DoubleNear(199.998, 1e-9), DoubleNear(299.998, 1e-9)));
}

}  // namespace
}  // namespace tessivane::testing
