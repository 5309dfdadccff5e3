// MolecularMarker: correlation-based times per chromatogram, detection from its fragments, its
// fragment group, times, correlation spectra, cached chromatographic data and its copy.
#include "stored/MolecularMarker.h"

#include <gtest/gtest.h>

#include "foundations/AttributesCopyDelete.h"
#include "platform/archive/KeyedArchiver.h"
#include "stored/ArchivedBytes.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/ManagedCachedData.h"
#include "stored/markers/MarkerStoreTest.h"

namespace tessivane {
namespace {

// Checks single markers in a test store: values kept per chromatogram, results computed from the
// fragments, and the objects a marker links to. Many tests set a value through one path and read
// it through another, such as a setter, a key, a primitive write, a rollback or a reopened store,
// because the marker keeps decoded times and renames its fragment group as side effects. Fragments
// are reached through the marker's fragment group, which newMarker creates only when m/z values
// are given. Where a test looks for unsaved changes or rolls back, it saves first to have a known
// starting point.
class MolecularMarkerTest : public testing::MarkerStoreTest {};

TEST_F(MolecularMarkerTest, CorrelationBasedTimesOnePerChromatogram) {
  MolecularMarker* marker = newMarker(nullptr, "M");
  Chromatogram* a = newChromatogram("A");
  Chromatogram* b = newChromatogram("B");
  // Clearing a time that was never set must not leave an empty array behind in the stored value.
  marker->setCorrelationBasedTimeInChromatogram(std::nullopt, a);
  EXPECT_FALSE(marker->correlationBasedTimeInChromatograms().has_value()) << "none stores no array";
  marker->setCorrelationBasedTimeInChromatogram(12.0, a);
  ASSERT_EQ(marker->correlationBasedTimeInChromatograms()->size(), 1u);
  marker->setCorrelationBasedTimeInChromatogram(20.0, b);
  EXPECT_EQ(marker->correlationBasedTimeInChromatogram(a), 12.0);
  EXPECT_EQ(marker->correlationBasedTimeInChromatogram(b), 20.0);

  // Saving clears the pending changes, so hasChanges below can only report what the next setter
  // call did.
  save();
  int changes = 0;
  Subscription heard = marker->observe(std::string(MolecularMarker::Keys::correlationBasedTimeInChromatograms),
                                       [&](const Change&) { ++changes; });
  marker->setCorrelationBasedTimeInChromatogram(12.0, a);
  EXPECT_EQ(changes, 0) << "the same time changes nothing";
  EXPECT_FALSE(marker->hasChanges());
  // 0 is stored as a time like any other, so only std::nullopt removes the entry. A removal that
  // took 0 for an empty entry would leave it behind.
  marker->setCorrelationBasedTimeInChromatogram(0.0, a);
  marker->setCorrelationBasedTimeInChromatogram(std::nullopt, a);
  EXPECT_EQ(marker->correlationBasedTimeInChromatogram(a), std::nullopt) << "removed whatever it held, 0 too";
  EXPECT_EQ(marker->correlationBasedTimeInChromatogram(b), 20.0);
  // A call without a chromatogram is ignored: the single entry left is the one of b.
  marker->setCorrelationBasedTimeInChromatogram(1.0, nullptr);
  EXPECT_EQ(marker->correlationBasedTimeInChromatograms()->size(), 1u);
}

// Reads keep the decoded times between calls: whatever path changes the stored value, the next
// read answers the new one.
TEST_F(MolecularMarkerTest, TimeReadsFollowEveryChangeOfTheStoredValue) {
  MolecularMarker* marker = newMarker(nullptr, "M");
  Chromatogram* a = newChromatogram("A");
  Chromatogram* b = newChromatogram("B");
  marker->setCorrelationBasedTimeInChromatogram(12.0, a);
  // This save fixes 12.0 as the value that the rollback further down returns to.
  save();
  // This read leaves the decoded times in the marker. Without it the later reads could decode
  // afresh and would not show whether an old value is dropped.
  EXPECT_EQ(marker->correlationBasedTimeInChromatogram(a), 12.0);

  marker->setCorrelationBasedTimeInChromatogram(30.0, a);
  EXPECT_EQ(marker->correlationBasedTimeInChromatogram(a), 30.0) << "the setter";
  // A rollback puts the stored value back without passing through the marker's setter, so dropping
  // the decoded times in the setter alone would not be enough.
  context().rollback();
  EXPECT_EQ(marker->correlationBasedTimeInChromatogram(a), 12.0) << "a rollback";

  // The times are keyed by the URI form of the chromatogram's ID, so an archive with an entry for
  // b alone can be put together by hand.
  const MarkerCorrelationTimes other{{b->objectID().uriRepresentation(), 7.0}};
  ASSERT_TRUE(marker
                  ->setPrimitiveValueForKey(MolecularMarker::Keys::correlationBasedTimeInChromatograms,
                                            PropertyValue(std::any(ArchivedBytes{archivedMarkerCorrelationTimes(other)})))
                  .has_value());
  EXPECT_EQ(marker->correlationBasedTimeInChromatogram(a), std::nullopt) << "a primitive write";
  EXPECT_EQ(marker->correlationBasedTimeInChromatogram(b), 7.0);
  // An empty PropertyValue takes the stored array away altogether, and the 7.0 read just before
  // must go with it.
  ASSERT_TRUE(marker->setPrimitiveValueForKey(MolecularMarker::Keys::correlationBasedTimeInChromatograms, PropertyValue())
                  .has_value());
  EXPECT_EQ(marker->correlationBasedTimeInChromatogram(b), std::nullopt) << "none stored";
}

TEST_F(MolecularMarkerTest, DetectionFollowsTheCorrelatedFragments) {
  Chromatogram* run = newChromatogram("A");
  // A marker without fragments has nothing to divide by: its score is 0 and its type is the same 3
  // as for fragments that do not correlate.
  MolecularMarker* bare = newMarker(nullptr, "bare");
  EXPECT_EQ(bare->detectionScoreInChromatogram(run), 0.0);
  EXPECT_EQ(bare->detectionTypeInChromatogram(run), 3);
  EXPECT_EQ(bare->numberOfFragmentIons(), 0);

  MolecularMarker* marker = newMarker(nullptr, "M", {100, 200, 300, 400, 500});
  // The set holds shared pointers, so the times written through it below are seen by the marker's
  // own calculations.
  MarkerFragmentSet fragments = marker->sortedMarkerFragments();
  ASSERT_EQ(fragments.size(), 5u);
  EXPECT_EQ(fragments.front()->mzValue(), 100.0) << "sorted by m/z";
  struct Case {
    int correlated;
    double score;
    int type;
  };
  // The score is the percentage of correlated fragments: 2 of 5 give 40 and type 2, 3 of 5 give 60
  // and type 1, and all 5 give 100 and type 0. A lower type means better detection.
  for (Case c : {Case{0, 0.0, 3}, Case{2, 40.0, 2}, Case{3, 60.0, 1}, Case{5, 100.0, 0}}) {
    // A time of 0 counts as not correlated, hence the offset of 10 that keeps the first fragment's
    // time above 0. All five are written in each round, so nothing carries over from the round
    // before.
    for (int i = 0; i < 5; ++i) fragments[i]->setCorrelationBasedTimeIn(i < c.correlated ? 10.0 + i : 0.0, run);
    EXPECT_EQ(marker->numberOfCorrelatedFragmentsIn(run), c.correlated);
    EXPECT_DOUBLE_EQ(marker->detectionScoreInChromatogram(run), c.score) << c.correlated;
    EXPECT_EQ(marker->detectionTypeInChromatogram(run), c.type) << c.correlated;
  }
  EXPECT_EQ(marker->detectionScoreInChromatogram(nullptr), 0.0);
  // The last case left a time on all five fragments, and this count relies on it.
  EXPECT_EQ(marker->numberOfFragmentCorrelationTimes(), 5);
  EXPECT_EQ(marker->fragmentIonMZValues().size(), 5u);
}

TEST_F(MolecularMarkerTest, FragmentGroupFollowsTheMarker) {
  // The helper names the marker before linking the group, so the first name checked comes from the
  // linking and the next one from the renaming.
  MolecularMarker* marker = newMarker(nullptr, "Alpha", {100.0});
  MarkerFragmentGroup* group = marker->markerFragmentGroup();
  EXPECT_EQ(group->name(), "Alpha - Fragments");
  marker->setName("Beta");
  EXPECT_EQ(group->name(), "Beta - Fragments");
  // An empty marker name empties the group's name too, instead of leaving the bare suffix.
  marker->setName("");
  EXPECT_EQ(group->name(), "");

  // Setting a group deletes the one it replaces, so the setter has to notice that both are the
  // same or it would delete the group it is about to keep.
  marker->setMarkerFragmentGroup(group);
  EXPECT_FALSE(group->isDeleted()) << "the same group again deletes nothing";
  MarkerFragmentGroup* replacement = newFragmentGroup();
  // The replacement is not linked yet at this point, so it can take this name only when it is set
  // as the marker's group.
  marker->setName("Gamma");
  marker->setMarkerFragmentGroup(replacement);
  EXPECT_TRUE(group->isDeleted());
  EXPECT_EQ(replacement->name(), "Gamma - Fragments");
}

TEST_F(MolecularMarkerTest, RenameByKeyRenamesTheGroupWhileRestoresAndLinksLeaveItAlone) {
  MolecularMarker* marker = newMarker(nullptr, "Alpha", {100.0});
  MarkerFragmentGroup* group = marker->markerFragmentGroup();
  ASSERT_TRUE(marker->setValueForKey(MolecularMarker::Keys::name, std::string("Beta")).has_value());
  EXPECT_EQ(group->name(), "Beta - Fragments") << "a rename from a pane runs the marker's setter";

  // The exchange readers link an imported group by key: no rename, no deletion of another.
  group->setName("Own name");
  MarkerFragmentGroup* linked = newFragmentGroup();
  linked->setName("Imported");
  // Writing the link by key differs from setMarkerFragmentGroup, which would have renamed the new
  // group and deleted the old one.
  ASSERT_TRUE(marker->setValueForKey(MolecularMarker::Keys::markerFragmentGroup,
                                     PropertyValue(static_cast<ManagedObject*>(linked))).has_value());
  EXPECT_EQ(linked->name(), "Imported");
  EXPECT_FALSE(group->isDeleted());

  // The undo form restores the name before it links the group.
  Expected<ObjectDictionary> form = objectAsDictionary(*marker);
  ASSERT_TRUE(form.has_value()) << form.error().message();
  auto* restored = insert<MolecularMarker>("MolecularMarker");
  ASSERT_TRUE(restoreObjectFromDictionary(*restored, *form).has_value());
  EXPECT_EQ(restored->name(), "Beta");
  EXPECT_EQ(restored->markerFragmentGroup(), linked);
  // A name set through the setter after the link would have turned this into "Beta - Fragments".
  EXPECT_EQ(linked->name(), "Imported");
}

TEST_F(MolecularMarkerTest, RetentionTimePrefersTheMeasuredOne) {
  MolecularMarker* marker = newMarker(nullptr, "M");
  marker->setElutionTime(12.5);
  // A measured time of 0 means that there is none, so retentionTime falls back to 12.5.
  marker->setElutionTimeMeasured(0.0);
  EXPECT_EQ(marker->retentionTime(), 12.5);
  marker->setElutionTimeMeasured(13.1);
  EXPECT_EQ(marker->retentionTime(), 13.1);
  // The setter writes to the field that the getter would read: the measured time here, since 13.1
  // is present, and the plain elution time for the fresh marker below, which has no measured one.
  marker->setRetentionTime(14.0);
  EXPECT_EQ(marker->elutionTimeMeasured(), 14.0);
  MolecularMarker* fresh = newMarker(nullptr, "N");
  fresh->setRetentionTime(9.0);
  EXPECT_EQ(fresh->elutionTime(), 9.0);
  EXPECT_EQ(fresh->retentionTime(), 9.0);
}

TEST_F(MolecularMarkerTest, OneCorrelationSpectrumPerChromatogram) {
  MolecularMarker* marker = newMarker(nullptr, "M");
  Chromatogram* a = newChromatogram("A");
  Chromatogram* b = newChromatogram("B");
  auto spectrumOf = [&](Chromatogram* run) {
    auto* spectrum = insert<ChromatogramSpectrum>("ChromatogramSpectrum");
    spectrum->setChromatogramNative(run);
    return spectrum;
  };
  ChromatogramSpectrum* first = spectrumOf(a);
  // A second spectrum for the same chromatogram, to take the place of the first.
  ChromatogramSpectrum* second = spectrumOf(a);
  ChromatogramSpectrum* other = spectrumOf(b);
  marker->setCorrelationSpectrumForChromatogram(first, a);
  marker->setCorrelationSpectrumForChromatogram(other, b);
  marker->setCorrelationSpectrumForChromatogram(second, a);
  EXPECT_EQ(marker->correlationSpectrumForChromatogram(a), second);
  EXPECT_EQ(marker->correlationSpectrumForChromatogram(b), other);
  EXPECT_FALSE(first->isDeleted()) << "a replaced spectrum is not deleted here";
  // Null unlinks the spectrum of a only, so the one of b is the single spectrum left.
  marker->setCorrelationSpectrumForChromatogram(nullptr, a);
  EXPECT_EQ(marker->correlationSpectrumForChromatogram(a), nullptr);
  EXPECT_EQ(marker->correlationChromSpectra().size(), 1u);
}

TEST_F(MolecularMarkerTest, CachedChromatographicDataIsStoredAndReadByType) {
  MolecularMarker* marker = newMarker(nullptr, "M");
  const MolecularMarker::ChromatogramsData data{{"run-1", ArchiveValue(ArchiveValue::Array{ArchiveValue(1.5)})}};
  ASSERT_TRUE(marker->setChromatogramsData(data).has_value());
  ManagedCachedData* cache = marker->managedCachedData();
  ASSERT_NE(cache, nullptr);
  // Equal data must not replace the cache object, which is why the pointer is compared and not
  // just the content.
  ASSERT_TRUE(marker->setChromatogramsData(data).has_value());
  EXPECT_EQ(marker->managedCachedData(), cache) << "the same data changes nothing";
  // The store is reopened next, and data that was not saved would not be found there.
  save();

  // Reopening gives a new container, so the test goes on with fetched and no longer uses marker or
  // cache.
  auto* fetched = fetchedAgain<MolecularMarker>(marker->objectID());
  ASSERT_NE(fetched, nullptr);
  ASSERT_TRUE(fetched->chromatogramsData().has_value());
  EXPECT_EQ(*fetched->chromatogramsData(), data);

  ASSERT_TRUE(fetched->setChromatogramsData(MolecularMarker::ChromatogramsData{}).has_value());
  // Either outcome is accepted: the link already cleared, or still pointing to an object marked as
  // deleted.
  EXPECT_TRUE(fetched->managedCachedData() == nullptr || fetched->managedCachedData()->isDeleted())
      << "an empty dictionary deletes the cache";

  // A damaged cache, or one holding objects, is not trusted.
  MolecularMarker* damaged = newMarker(nullptr, "D");
  auto* bad = insert<ManagedCachedData>("ManagedCachedData");
  bad->setContent(Data{0xff, 0x00, 0x13});
  damaged->setManagedCachedData(bad);
  EXPECT_FALSE(damaged->chromatogramsData().has_value());
  // This content is a well-formed archive, but its root is a string. The type has to be checked
  // after decoding, as a successful decode is not enough.
  bad->setContent(KeyedArchiver::archivedData(ArchiveValue("not a dictionary")));
  EXPECT_FALSE(damaged->chromatogramsData().has_value());
}

TEST_F(MolecularMarkerTest, CopyHasItsOwnFragmentGroupAndNoGroup) {
  auto* markers = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
  MolecularMarker* marker = newMarker(markers, "M", {100.0, 200.0});
  Chromatogram* run = newChromatogram("A");
  marker->setCorrelationBasedTimeInChromatogram(5.0, run);
  auto* spectrum = insert<FragmentSpectrum>("FragmentSpectrum");
  marker->setFragmentSpectrum(spectrum);
  Expected<MolecularMarker*> copy = marker->objectStoreCopy();
  ASSERT_TRUE(copy.has_value()) << copy.error().description();
  // The copied times still refer to the same chromatogram, which is not copied.
  EXPECT_EQ((*copy)->correlationBasedTimeInChromatogram(run), 5.0);
  // The copy belongs to no marker group until a caller adds it to one.
  EXPECT_EQ((*copy)->molecularMarkerGroup(), nullptr);
  // The fragment spectrum is shared: marker and copy point to the same object, unlike the fragment
  // group, of which the copy gets its own.
  EXPECT_EQ((*copy)->fragmentSpectrum(), spectrum);
  ASSERT_NE((*copy)->markerFragmentGroup(), nullptr);
  EXPECT_NE((*copy)->markerFragmentGroup(), marker->markerFragmentGroup());
  EXPECT_EQ((*copy)->markerFragmentGroup()->name(), "M - Fragments");
  EXPECT_EQ((*copy)->numberOfFragmentIons(), 2);
}

}  // namespace
}  // namespace tessivane
