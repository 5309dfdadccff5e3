// MarkerFragment: correlation times per chromatogram, copies, key-value access, its archive, and
// changes made through a fragment of a group reaching the store.
#include "stored/markers/MarkerFragment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "stored/groups/ArchivedObjectURIs.h"
#include "stored/markers/MarkerFragmentArchive.h"
#include "stored/markers/MarkerStoreTest.h"

namespace tessivane {
namespace {

// Checks what a MarkerFragment holds by itself and what reaches the store when it is a member of a
// group. For archives, readBack lets a test write chosen keys with a KeyedArchiver, then decodes
// the resulting bytes, so that missing or mismatched entries can be tried one at a time. The last
// test goes the whole way instead: change a member, save, fetch the group again and compare.
class MarkerFragmentTest : public testing::MarkerStoreTest {
protected:
  // The fragment written by hand with the given keys, read back as a fragment.
  Expected<std::shared_ptr<MarkerFragment>> readBack(const std::function<void(KeyedArchiver&)>& write) {
    KeyedArchiver archiver;
    write(archiver);
    Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(archiver.encodedData());
    if (!unarchiver) return unexpected(unarchiver.error());
    // Must be open while the fragment is decoded, because the group's URI is turned into an object
    // ID through this coordinator.
    ArchivedObjectURIScope scope(context().persistentStoreCoordinator());
    Expected<std::shared_ptr<Archivable>> read = MarkerFragment::decodeWithCoder(*unarchiver);
    if (!read) return unexpected(read.error());
    // An object of another class would give a null pointer inside a successful result, not an
    // error.
    return std::dynamic_pointer_cast<MarkerFragment>(*read);
  }
};

TEST_F(MarkerFragmentTest, CorrelationTimesAreKeptPerChromatogram) {
  MarkerFragmentGroup* group = newFragmentGroup();
  Chromatogram* a = newChromatogram("A");
  Chromatogram* b = newChromatogram("B");
  auto fragment = fragmentFor(group, 250.0);
  // Entry a has three times, while b has an entry with an empty list, which is not the same as
  // having no entry.
  fragment->setCorrelationBasedTimesInChromatograms(
      {{a->objectID().uriRepresentation(), {1.0, 2.0, 3.0}}, {b->objectID().uriRepresentation(), {}}});
  // The single time is the first of the list: 1.0 of 1.0, 2.0 and 3.0.
  EXPECT_EQ(fragment->correlationBasedTimeIn(a), 1.0);
  EXPECT_EQ(fragment->correlationBasedTimesIn(a).size(), 3u);
  EXPECT_EQ(fragment->correlationBasedTimeIn(b), std::nullopt) << "an entry without times";
  EXPECT_FALSE(fragment->isCorrelatedWithMarkerIn(b));

  // Setting a single time drops the whole list, so {1.0, 2.0, 3.0} becomes {7.5}. The entry keeps
  // its index 0 and b's entry stays, which is why the count is still 2.
  fragment->setCorrelationBasedTimeIn(7.5, a);
  ASSERT_EQ(fragment->correlationBasedTimesInChromatograms().size(), 2u);
  EXPECT_EQ(fragment->correlationBasedTimesInChromatograms()[0].correlationBasedTimes, std::vector<double>{7.5})
      << "replaced in place by a single time";
  // Setting none removes the entry itself, not just its times, so the count goes from 2 to 1.
  fragment->setCorrelationBasedTimeIn(std::nullopt, b);
  EXPECT_EQ(fragment->correlationBasedTimesInChromatograms().size(), 1u);
  fragment->setCorrelationBasedTimeIn(std::nullopt, b);
  EXPECT_EQ(fragment->correlationBasedTimesInChromatograms().size(), 1u) << "none for no entry changes nothing";

  // Zero is accepted as a time but means not correlated, whereas 0.25 is enough to count as
  // correlated.
  fragment->setCorrelationBasedTimeIn(0.0, b);
  EXPECT_FALSE(fragment->isCorrelatedWithMarkerIn(b)) << "a time of 0";
  fragment->setCorrelationBasedTimeIn(0.25, b);
  EXPECT_TRUE(fragment->isCorrelatedWithMarkerIn(b));
  EXPECT_FALSE(fragment->isCorrelatedWithMarkerIn(nullptr));
}

TEST_F(MarkerFragmentTest, CopiesAndKeyValueAccess) {
  MarkerFragmentGroup* group = newFragmentGroup();
  Chromatogram* run = newChromatogram("A");
  auto fragment = fragmentFor(group, 300.0);
  fragment->setCorrelationBasedTimeIn(4.0, run);

  // A plain copy is a new fragment: it gets its own id and keeps the m/z and the group, but starts
  // without correlation times.
  std::shared_ptr<MarkerFragment> copied = fragment->copy();
  EXPECT_NE(copied->id(), fragment->id());
  EXPECT_EQ(copied->mzValue(), 300.0);
  EXPECT_EQ(copied->markerFragmentGroupID(), group->objectID());
  EXPECT_TRUE(copied->correlationBasedTimesInChromatograms().empty());

  // An exact copy keeps the id and the times too, so only the pointer tells it from the original.
  // Code that looks fragments up by id cannot distinguish the two.
  std::shared_ptr<MarkerFragment> exact = fragment->exactCopy();
  EXPECT_EQ(exact->id(), fragment->id());
  EXPECT_EQ(exact->correlationBasedTimesInChromatograms(), fragment->correlationBasedTimesInChromatograms());
  EXPECT_NE(exact, fragment);

  EXPECT_TRUE(MarkerFragment::isSelfKey("self_3"));
  EXPECT_FALSE(MarkerFragment::isSelfKey("mzValue"));
  // A value of the wrong type is ignored without an error and the old m/z of 300 stays, even
  // though the string could be read as a number.
  fragment->setValueForKey(ArchiveValue("400"), "mzValue");
  EXPECT_EQ(fragment->mzValue(), 300.0) << "a string is no m/z";
  fragment->setValueForKey(ArchiveValue(401.5), "mzValue");
  EXPECT_EQ(fragment->valueForKey("mzValue"), ArchiveValue(401.5));
}

TEST_F(MarkerFragmentTest, ArchiveRoundTripAndDamagedArchives) {
  MarkerFragmentGroup* group = newFragmentGroup();
  Chromatogram* a = newChromatogram("A");
  auto fragment = fragmentFor(group, 512.25);
  // The times are deliberately not ascending, so an archive that sorted 3.0 and 1.0 would fail the
  // comparison below.
  fragment->setCorrelationBasedTimesInChromatograms(
      {{a->objectID().uriRepresentation(), {3.0, 1.0}}, {"", {2.0}}});

  // Stays open for the rest of the test, since reading the fragment set also has to resolve the
  // group's URI.
  ArchivedObjectURIScope scope(context().persistentStoreCoordinator());
  Expected<MarkerFragmentSet> read = unarchivedMarkerFragmentSet(archivedMarkerFragmentSet({fragment}));
  ASSERT_TRUE(read.has_value()) << read.error().description();
  ASSERT_EQ(read->size(), 1u);
  const MarkerFragment& back = *read->front();
  EXPECT_EQ(back.id(), fragment->id());
  EXPECT_EQ(back.mzValue(), 512.25);
  EXPECT_EQ(back.markerFragmentGroupID(), group->objectID());
  EXPECT_EQ(back.correlationBasedTimesInChromatograms(), fragment->correlationBasedTimesInChromatograms());

  const Url groupURI = archivedObjectURI(group->objectID());
  // Two URIs against one list of times cannot be paired, so all times are dropped. The rest of the
  // fragment is still read, as the m/z of 100 shows.
  auto unequalLists = readBack([&](KeyedArchiver& archiver) {
    archiver.encodeDouble("mzValue", 100.0);
    archiver.encodeValue("correlationBasedTimeInChromatograms_chromatogramURIString",
                         ArchiveValue(ArchiveValue::Array{ArchiveValue("x"), ArchiveValue("y")}));
    archiver.encodeValue("correlationBasedTimeInChromatograms_correlationBasedTimes",
                         ArchiveValue(ArchiveValue::Array{ArchiveValue(ArchiveValue::Array{ArchiveValue(1.0)})}));
    archiver.encodeUrl("markerFragmentGroupURI", groupURI);
  });
  ASSERT_TRUE(unequalLists.has_value());
  EXPECT_TRUE((*unequalLists)->correlationBasedTimesInChromatograms().empty()) << "lists of unequal length";
  EXPECT_EQ((*unequalLists)->mzValue(), 100.0);

  // Neither an id nor an m/z is written, yet decoding succeeds; the missing id is replaced by a
  // fresh one.
  auto withoutId = readBack([&](KeyedArchiver& archiver) { archiver.encodeUrl("markerFragmentGroupURI", groupURI); });
  ASSERT_TRUE(withoutId.has_value());
  EXPECT_NE((*withoutId)->id(), fragment->id()) << "a new id";

  // Of the keys left out in these archives, the group URI is the one whose absence makes decoding
  // fail.
  EXPECT_FALSE(readBack([](KeyedArchiver& archiver) { archiver.encodeDouble("mzValue", 1.0); }).has_value())
      << "no group URI";
  // The URI is present here but cannot be resolved by the coordinator. That is an error too, not a
  // fragment without a group.
  EXPECT_FALSE(readBack([](KeyedArchiver& archiver) {
                 archiver.encodeUrl("markerFragmentGroupURI", Url{"tessivane-store://elsewhere/MarkerFragmentGroup/p1"});
               }).has_value())
      << "a URI that names nothing";

  // The archive itself is readable, but its array holds a number instead of a fragment, and that
  // fails the whole read.
  Data notFragments = KeyedArchiver::archivedData(ArchiveValue(ArchiveValue::Array{ArchiveValue(1.0)}));
  EXPECT_FALSE(unarchivedMarkerFragmentSet(notFragments).has_value());
}

// Changes made through a member fragment are stored with the group, and the member stays the
// object its holder has, so a second change through the same object is kept too.
TEST_F(MarkerFragmentTest, ChangesThroughAMemberReachTheStore) {
  MarkerFragmentGroup* group = newFragmentGroup();
  Chromatogram* run = newChromatogram("A");
  MarkerFragmentSet fragments = addFragments(group, {100.0, 200.0});
  // Saves the group before the changes, so the second save has to notice edits made only through a
  // member.
  save();
  int notes = 0;
  // The observer sits on the group, not on the fragment. Setting the m/z and setting a time must
  // each notify it once, which makes 2.
  Subscription heard = group->observe(std::string(MarkerFragmentGroup::Keys::markerFragments),
                                      [&](const Change&) { ++notes; });
  const std::shared_ptr<MarkerFragment>& held = fragments[1];
  held->setMzValue(222.0);
  held->setCorrelationBasedTimeIn(9.5, run);
  EXPECT_EQ(notes, 2);
  // The search and the end come from two separate calls, so the comparison relies on
  // fragmentList() giving the same container both times.
  EXPECT_TRUE(std::ranges::find(group->fragmentList(), held) != group->fragmentList().end())
      << "the member is still the object held";
  save();
  // The id and the URI are copied out before the group is fetched again, so the checks below need
  // neither held nor run.
  const Uuid id = held->id();
  const std::string runURI = run->objectID().uriRepresentation();
  auto* fetched = fetchedAgain<MarkerFragmentGroup>(group->objectID());
  ASSERT_NE(fetched, nullptr);
  // Looked up by id, so the check does not depend on the order in which the stored fragments come
  // back.
  std::shared_ptr<MarkerFragment> back = fetched->markerFragmentWith(id);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->mzValue(), 222.0);
  ASSERT_EQ(back->correlationBasedTimesInChromatograms().size(), 1u);
  EXPECT_EQ(back->correlationBasedTimesInChromatograms()[0].chromatogramURIString, runURI);
  // A fragment read from the store has to be attached to its context and group again, not just
  // carry its values.
  EXPECT_EQ(back->managedObjectContext(), &context());
  EXPECT_EQ(back->markerFragmentGroupID(), fetched->objectID());
}

}  // namespace
}  // namespace tessivane
