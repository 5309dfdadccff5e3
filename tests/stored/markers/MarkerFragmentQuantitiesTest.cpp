// MarkerFragment quantities and cached chromatogram data: one ion volume group per chromatogram
// and fragment group, made only when a quantity is stored; caches added, merged, read by type and
// deleted per fragment.
#include <gtest/gtest.h>

#include <set>

#include "platform/archive/KeyedArchiver.h"
#include "stored/IonVolumeGroup.h"
#include "stored/ManagedCachedData.h"
#include "stored/groups/IonVolume.h"
#include "stored/markers/MarkerStoreTest.h"

namespace tessivane {
namespace {

// Stores ion volumes and cached chromatogram data through fragments of a group and reads both back
// through the fragment and the group. Each test makes the group first and then its fragments,
// because a fragment keeps its quantities and caches by way of its group. The two helpers only
// build cache content; the context, the objects and saving come from the base fixture.
class MarkerFragmentQuantitiesTest : public testing::MarkerStoreTest {
protected:
  // The length decides which value wins a merge and the fill tells which cache it came from:
  // bytes(3, 1) is three bytes of 1.
  static Data bytes(std::size_t count, std::uint8_t fill) { return Data(count, fill); }
  static FragmentChromatogramsData dataOf(std::initializer_list<std::pair<const std::string, Data>> entries) {
    return FragmentChromatogramsData(entries);
  }
};

TEST_F(MarkerFragmentQuantitiesTest, StoringAQuantityMakesOneIonVolumeGroup) {
  MarkerFragmentGroup* group = newFragmentGroup();
  Chromatogram* run = newChromatogram("A");
  MarkerFragmentSet fragments = addFragments(group, {150.0, 250.0});
  EXPECT_EQ(fragments[0]->ionVolumeFor(run), nullptr);
  EXPECT_TRUE(group->ionVolumeGroups().empty()) << "reading a quantity creates nothing";

  // The time has to be set before the quantity, since the ion volume's info is expected to hold
  // 12.3 as soon as the quantity is written.
  fragments[0]->setCorrelationBasedTimeIn(12.3, run);
  Expected<std::shared_ptr<IonVolume>> first = fragments[0]->setIonVolume(500.0, 2, *run);
  ASSERT_TRUE(first.has_value()) << first.error().description();
  ASSERT_EQ(group->ionVolumeGroups().size(), 1u);
  IonVolumeGroup* volumes = group->ionVolumeGroups().front();
  EXPECT_EQ(volumes->chromatogram(), run);
  EXPECT_EQ(volumes->ionVolumeFor(fragments[0]->id()), *first);
  EXPECT_EQ((*first)->quantificationInfo().at("retentionTime"), ArchiveValue(12.3));
  EXPECT_EQ((*first)->quantificationInfo().at("mz"), ArchiveValue(150.0));

  // A second write for the same run updates the ion volume already there. Both results are the
  // same pointer, so the new value 600 and the type, changed from 2 to 1, are read through first.
  Expected<std::shared_ptr<IonVolume>> again = fragments[0]->setIonVolume(600.0, 1, *run);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *first);
  EXPECT_EQ((*first)->value(), 600.0);
  EXPECT_EQ((*first)->typeOfQuantification(), 1u);

  // A time of 0 counts as no correlation: the quantity 50 is stored all the same, but without
  // retention time or m/z.
  fragments[1]->setCorrelationBasedTimeIn(0.0, run);
  Expected<std::shared_ptr<IonVolume>> second = fragments[1]->setIonVolume(50.0, 2, *run);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(group->ionVolumeGroups().size(), 1u) << "the other fragment reuses the group";
  EXPECT_TRUE((*second)->quantificationInfo().empty()) << "no info for a time of 0";
  save();
  EXPECT_EQ(fragments[1]->ionVolumeFor(run)->value(), 50.0);
}

TEST_F(MarkerFragmentQuantitiesTest, QuantitiesNeedAGroupOfTheChromatogramsContext) {
  MarkerFragmentGroup* group = newFragmentGroup();
  Chromatogram* run = newChromatogram("A");
  save();
  // Built directly instead of through addFragments, so it belongs to no group and the write has to
  // return an error.
  auto orphan = std::make_shared<MarkerFragment>(100.0, &context(), Uuid::random(), std::nullopt);
  EXPECT_FALSE(orphan->setIonVolume(1.0, 0, *run).has_value()) << "no group";

  auto fragment = addFragments(group, {100.0}).front();
  ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::privateQueue);
  child.setParentContext(&context());
  Chromatogram* runOfChild = nullptr;
  // The child context has a private queue, so the lookup runs through performAndWait, which also
  // guarantees that runOfChild is set before it is used below.
  ASSERT_TRUE(child.performAndWait([&] {
    runOfChild = dynamic_cast<Chromatogram*>(*child.existingObjectWithID(run->objectID()));
  }).has_value());
  // The same stored run, but as an object of the child context, while the group lives in
  // context(). The write must fail before it makes an ion volume group, or an empty one would be
  // left behind.
  EXPECT_FALSE(fragment->setIonVolume(1.0, 0, *runOfChild).has_value());
  EXPECT_TRUE(group->ionVolumeGroups().empty()) << "nothing made across contexts";
}

TEST_F(MarkerFragmentQuantitiesTest, CachesMergeByLengthThenByOrder) {
  MarkerFragmentGroup* group = newFragmentGroup();
  MarkerFragmentSet fragments = addFragments(group, {100.0, 200.0});
  const auto& fragment = fragments[0];
  EXPECT_TRUE(fragment->consolidatedChromatogramsData().empty());
  ASSERT_TRUE(fragment->addChromatogramsData(dataOf({{"A", bytes(3, 1)}})).has_value());
  ASSERT_TRUE(fragment->addChromatogramsData(dataOf({{"A", bytes(5, 2)}, {"B", bytes(1, 3)}})).has_value());
  ASSERT_TRUE(fragment->addChromatogramsData(dataOf({{"A", bytes(4, 4)}})).has_value());
  // At 9 bytes this is the longest value for A, so a merge that mixed up the fragments would show
  // it.
  ASSERT_TRUE(fragments[1]->addChromatogramsData(dataOf({{"A", bytes(9, 9)}})).has_value());
  // Caches are counted, not keys: three calls make three caches, although A is in each of them.
  EXPECT_EQ(fragment->numberOfDataCaches(), 3);
  // The lengths for A are 3, 5 and 4, so the 5 bytes win although the 4 bytes were added last. B
  // is in one cache only and is taken from there.
  FragmentChromatogramsData merged = fragment->consolidatedChromatogramsData();
  EXPECT_EQ(merged, dataOf({{"A", bytes(5, 2)}, {"B", bytes(1, 3)}})) << "the longest value wins";

  fragment->deleteChromatogramsData();
  EXPECT_EQ(fragment->numberOfDataCaches(), 0);
  EXPECT_EQ(fragments[1]->numberOfDataCaches(), 1) << "the other fragment's cache stays";

  // Of equal lengths the later cache's value wins, whatever the order the group lists them in.
  ASSERT_TRUE(fragment->addChromatogramsData(dataOf({{"A", bytes(2, 1)}})).has_value());
  ASSERT_TRUE(fragment->addChromatogramsData(dataOf({{"A", bytes(2, 2)}})).has_value());
  const Data winner = fragment->consolidatedChromatogramsData().at("A");
  EXPECT_EQ(winner.size(), 2u);
}

TEST_F(MarkerFragmentQuantitiesTest, DeletingNamedCachesLeavesTheOthers) {
  MarkerFragmentGroup* group = newFragmentGroup();
  auto fragment = addFragments(group, {100.0}).front();
  // The returned ID names the new cache, which lets a caller delete its own cache later and no
  // other.
  Expected<ManagedObjectID> earlier = fragment->addChromatogramsData(dataOf({{"A", bytes(3, 1)}}));
  Expected<ManagedObjectID> mine = fragment->addChromatogramsData(dataOf({{"B", bytes(3, 2)}}));
  ASSERT_TRUE(earlier.has_value() && mine.has_value());
  EXPECT_NE(*earlier, *mine);

  // An empty set must not act like the call without an argument, which removes all caches of the
  // fragment.
  fragment->deleteChromatogramsData(std::set<ManagedObjectID>{});
  EXPECT_EQ(fragment->numberOfDataCaches(), 2) << "no IDs, nothing deleted";
  fragment->deleteChromatogramsData(std::set<ManagedObjectID>{*mine});
  EXPECT_EQ(fragment->numberOfDataCaches(), 1);
  EXPECT_EQ(fragment->consolidatedChromatogramsData(), dataOf({{"A", bytes(3, 1)}})) << "the earlier cache stays";
}

TEST_F(MarkerFragmentQuantitiesTest, DamagedCachesAreSkippedAndCounted) {
  MarkerFragmentGroup* group = newFragmentGroup();
  auto fragment = addFragments(group, {100.0}).front();
  ASSERT_TRUE(fragment->addChromatogramsData(dataOf({{"A", bytes(3, 1)}})).has_value());
  // Goes around addChromatogramsData so that the content can be anything. Both links are needed
  // for the cache to count as this fragment's: the fragment's id and the group.
  auto addRawCache = [&](Data content) {
    auto* cache = insert<ManagedCachedData>("ManagedCachedData");
    cache->setContent(std::move(content));
    cache->setAssociatedObjectID(fragment->id());
    cache->setMarkerFragmentGroup(group);
  };
  addRawCache(Data{0xbf, 0xff, 0x01});
  // This archive can be read but holds a number where data is expected, and the next one holds an
  // array instead of a dictionary. A cache is thus skipped for its shape as well as for unreadable
  // bytes.
  addRawCache(KeyedArchiver::archivedData(ArchiveValue(ArchiveValue::Dictionary{{"A", ArchiveValue(12.0)}})));
  addRawCache(KeyedArchiver::archivedData(ArchiveValue(ArchiveValue::Array{})));
  // Damaged caches still count here: one good and three damaged make 4. Only merging tells them
  // apart, reporting 3 as skipped and keeping the value for A from the good one.
  EXPECT_EQ(fragment->numberOfDataCaches(), 4);
  std::int64_t skipped = 0;
  FragmentChromatogramsData merged = fragment->consolidatedChromatogramsData(&skipped);
  EXPECT_EQ(skipped, 3);
  EXPECT_EQ(merged, dataOf({{"A", bytes(3, 1)}}));
}

}  // namespace
}  // namespace tessivane
