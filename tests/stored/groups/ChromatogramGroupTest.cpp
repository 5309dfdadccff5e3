// Chromatogram groups: time conversion through member alignments, the reference alignment, the
// choice of the reference, membership and the alignments' own fits and graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "foundations/ErrorDomains.h"
#include "foundations/Sorting.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/Spectrum.h"
#include "support/stored/GroupStoreFixture.h"

namespace tessivane {
namespace {

// Runs described in memory: each chromatogram's spectra (time, summed intensity).
class FakeRunData : public ChromatogramRunData {
public:
  // Keyed by pointer. A chromatogram without an entry, or with an empty list, gets the defaults in
  // the methods below, so a test only fills in the runs it cares about.
  std::map<Chromatogram*, std::vector<SpectrumIntensity>> spectra;
  // The second value of an Interval is a length, not an end: the last time minus the first. A run
  // from evenRun gives {0, 10}. The fallback {0, 60} agrees with the duration of 60 that SetUp
  // gives the members.
  Interval timeSpan(Chromatogram& chromatogram) const override {
    auto found = spectra.find(&chromatogram);
    // An entry with an empty list must be caught here as well, because front() and back() on an
    // empty vector are undefined.
    if (found == spectra.end() || found->second.empty()) return {0, 60};
    return {found->second.front().time, found->second.back().time - found->second.front().time};
  }
  // Start 400 and length 200, so the range ends at 600 and its centre is 500. That centre is the
  // m/z value expected in the anchors of the reference alignment.
  std::optional<Interval> firstSpectrumMZRange(Chromatogram&) const override { return Interval{400, 200}; }
  std::vector<SpectrumIntensity> spectrumIntensities(Chromatogram& chromatogram) const override {
    auto found = spectra.find(&chromatogram);
    return found == spectra.end() ? std::vector<SpectrumIntensity>{} : found->second;
  }
};

// Eleven spectra from 0 to 10 minutes, all of summed intensity ySum.
std::vector<SpectrumIntensity> evenRun(float ySum) {
  std::vector<SpectrumIntensity> run;
  // The bound is inclusive, which gives eleven spectra. They are in ascending time order, as
  // timeSpan() needs, since it takes the first and last entries as the ends of the run.
  for (int i = 0; i <= 10; ++i) run.push_back({static_cast<double>(i), ySum});
  return run;
}

// Gives each test a group with three members and no alignments. Without further setup members[0]
// is only the reference by convention; a test has to create the alignment that makes it so.
class ChromatogramGroupTest : public testing::GroupStoreFixture {
protected:
  void SetUp() override {
    GroupStoreFixture::SetUp();
    group = insert<ChromatogramGroup>("ChromatogramGroup");
    // The loop variable is a reference to the pointer, so the assignment below fills the members
    // array itself and not a copy.
    for (Chromatogram*& member : members) {
      member = insert<Chromatogram>("Chromatogram");
      // The duration matters where no FakeRunData is passed: the stored-run test finds it again as
      // the end time of the reference anchors.
      member->setDuration(60);
    }
    group->addChromatograms({members[0], members[1], members[2]});
  }

  // Builds an alignment by hand instead of through a fit. Passing std::nullopt makes a pending
  // alignment, one that belongs to the group but converts nothing yet and does not count as
  // aligned.
  ChromatogramAlignment* alignmentWith(Chromatogram* aligned, Chromatogram* reference,
                                       std::optional<ChromatogramAxisTransformation> transformation) {
    auto* alignment = insert<ChromatogramAlignment>("ChromatogramAlignment");
    alignment->setChromatogramGroup(group);
    alignment->setAlignedChromatogram(aligned);
    alignment->setReferenceChromatogram(reference);
    alignment->setAxisTransformation(transformation);
    return alignment;
  }

  ChromatogramGroup* group = nullptr;
  Chromatogram* members[3] = {};
  FakeRunData runData;
};

// Describes a member whose own (eigen) time is the norm time plus shift. With shift 2, norm time
// 10 becomes eigen time 12, and eigen time 12 goes back to 10. Nothing derives one direction from
// the other here, so both segments must be kept as exact inverses.
ChromatogramAxisTransformation shifted(double shift) {
  ChromatogramAxisTransformation transformation;
  transformation.normToEigenTimeLinear = std::vector<AxisSegment>{{.startX = 0, .slope = 1, .abcissa = shift}};
  transformation.eigenToNormTimeLinear = std::vector<AxisSegment>{{.startX = 0, .slope = 1, .abcissa = -shift}};
  return transformation;
}

TEST_F(ChromatogramGroupTest, ConvertsTimesThroughTheMembersAlignments) {
  alignmentWith(members[1], members[0], shifted(2));
  alignmentWith(members[2], members[0], shifted(-1));
  // The alignment of members[1] has shift 2, so 10 + 2 = 12, and the next line takes the same step
  // backwards.
  EXPECT_EQ(group->eigenTimeForNormTimeOfChromatogram(10, members[1]), 12);
  EXPECT_EQ(group->normTimeForEigenTimeOfChromatogram(12, members[1]), 10);
  // Two steps through norm time: 12 - 2 = 10 by the alignment of members[1], then 10 + (-1) = 9 by
  // that of members[2].
  EXPECT_EQ(group->convertTimeFromChromatogramToChromatogram(12, members[1], members[2]), 9);
  // No alignment: the identity, negative times as 0, except within one chromatogram.
  EXPECT_EQ(group->normTimeForEigenTimeOfChromatogram(7, members[0]), 7);
  EXPECT_EQ(group->normTimeForEigenTimeOfChromatogram(-3, members[0]), 0);
  // Source and target are the same chromatogram, so the time comes back as it was given and the
  // limit at 0 does not apply.
  EXPECT_EQ(group->convertTimeFromChromatogramToChromatogram(-3, members[0], members[0]), -3);
  // The shift of -1 would give 0.5 - 1 = -0.5, and the result is raised to 0. The limit therefore
  // also holds for members that have an alignment.
  EXPECT_EQ(group->eigenTimeForNormTimeOfChromatogram(0.5, members[2]), 0) << "clamped below 0";
}

TEST_F(ChromatogramGroupTest, ReferenceAlignmentMapsTheReferenceOntoItself) {
  // Both refused calls come before the successful one, so the check for an empty alignment list
  // below proves that a failure leaves nothing behind in the group.
  Expected<void> noChromatogram = group->createReferenceAlignmentWithChromatogram(nullptr, runData);
  ASSERT_FALSE(noChromatogram.has_value());
  EXPECT_EQ(noChromatogram.error().code(), ChromatogramGroup::noChromatogramErrorCode);
  // Stored in the same context but never added to the group, so membership is the only thing that
  // can make the call fail.
  auto* outsider = insert<Chromatogram>("Chromatogram");
  Expected<void> notMember = group->createReferenceAlignmentWithChromatogram(outsider, runData);
  // An ASSERT, not an EXPECT: the test must stop here before error() is read from a result that
  // holds a value.
  ASSERT_FALSE(notMember.has_value());
  EXPECT_EQ(notMember.error().code(), ChromatogramGroup::chromatogramNotMemberErrorCode);
  EXPECT_EQ(notMember.error().domain(), tessivaneErrorDomain);
  EXPECT_TRUE(group->chromatogramAlignments().empty());

  // runData has no entry for members[0], so the alignment is built from the fallback time span 0
  // to 60 and the m/z range 400 to 600.
  ASSERT_TRUE(group->createReferenceAlignmentWithChromatogram(members[0], runData).has_value());
  EXPECT_EQ(group->referenceChromatogram(), members[0]);
  EXPECT_FALSE(group->isAligned()) << "only the reference alignment";
  ChromatogramAlignment* reference = group->chromatogramAlignments().front();
  std::vector<AlignmentAnchor> anchors = reference->alignmentPoints();
  ASSERT_EQ(anchors.size(), 2u);
  // An anchor holds m/z and time in the aligned run, then m/z and time in the reference. For a
  // reference both pairs are equal. The m/z is the centre of the range, 400 + 200 / 2 = 500, and
  // the two anchors sit at the ends of the time span, 0 and 60.
  EXPECT_EQ(anchors[0], (AlignmentAnchor{500, 0, 500, 0}));
  EXPECT_EQ(anchors[1], (AlignmentAnchor{500, 60, 500, 60}));
  // Compared with EXPECT_EQ and no tolerance: the reference has to give back the very same number,
  // in both directions, also at times between the anchors.
  for (double t : {0.0, 12.5, 59.0}) {
    EXPECT_EQ(group->normTimeForEigenTimeOfChromatogram(t, members[0]), t);
    EXPECT_EQ(group->eigenTimeForNormTimeOfChromatogram(t, members[0]), t);
  }
}

TEST_F(ChromatogramGroupTest, ANewReferenceDropsFittedAlignmentsAndEmptiesPendingOnes) {
  ASSERT_TRUE(group->createReferenceAlignmentWithChromatogram(members[0], runData).has_value());
  // The two alignments differ in one respect that decides their fate below: this one has a
  // transformation, the next has only anchors.
  ChromatogramAlignment* fitted = alignmentWith(members[1], members[0], shifted(2));
  ChromatogramAlignment* pending = alignmentWith(members[2], members[0], std::nullopt);
  // One anchor is enough here. It exists so that its removal can be seen later, and so that its
  // survival can be checked when the reference stays the same.
  pending->setAlignmentPoints({{400, 1, 400, 2}});
  EXPECT_TRUE(group->isAligned());
  // The pending member is left out of the count, since it has no transformation.
  EXPECT_EQ(group->alignedChromatograms().size(), 2u) << "the reference and the fitted member";

  ASSERT_TRUE(group->createReferenceAlignmentWithChromatogram(members[0], runData).has_value());
  EXPECT_FALSE(fitted->isDeleted()) << "the same reference changes nothing";
  EXPECT_EQ(pending->alignmentPoints().size(), 1u);

  // Norm time is the time of the reference, so a transformation fitted against members[0] has no
  // meaning once members[1] is the reference. The same holds for the anchors of the pending
  // alignment, but that alignment itself can be filled again and stays.
  ASSERT_TRUE(group->createReferenceAlignmentWithChromatogram(members[1], runData).has_value());
  // The flags are read after a save, through pointers taken before it. The test thus relies on a
  // deleted object staying readable, and still reporting its deletion, once the save has gone
  // through.
  ASSERT_TRUE(context().save().has_value());
  EXPECT_TRUE(fitted->isDeleted());
  EXPECT_FALSE(pending->isDeleted());
  EXPECT_TRUE(pending->alignmentPoints().empty());
  EXPECT_EQ(group->referenceChromatogram(), members[1]);
  // There were three alignments before the change: the old reference, the fitted one and the
  // pending one. The first two are gone and one is new, which leaves 3 - 2 + 1 = 2.
  EXPECT_EQ(group->chromatogramAlignments().size(), 2u) << "the pending alignment and the new reference";
}

TEST_F(ChromatogramGroupTest, TheRunWithTheGreatestMiddleIntensityBecomesTheReference) {
  runData.spectra[members[0]] = evenRun(100);
  runData.spectra[members[1]] = evenRun(300);
  runData.spectra[members[2]] = evenRun(300);  // equal to the best: the first one found stays
  // Outside the middle 80 % intensities do not count.
  runData.spectra[members[0]].front().ySum = 1e9f;
  // The search does more than look: it also makes the winner the reference of the group, which the
  // next checks read back through referenceChromatogram().
  Chromatogram* reference = group->findReferenceChromatogram(runData);
  ASSERT_NE(reference, nullptr);
  // Either of the two equal runs may win, because the test does not depend on the order in which
  // the group visits its members.
  EXPECT_TRUE(reference == members[1] || reference == members[2]);
  EXPECT_EQ(group->referenceChromatogram(), reference);
  EXPECT_EQ(group->findReferenceChromatogram(runData), reference) << "an existing reference is kept";

  // members[0] is not the reference and has no alignment yet, so one is made for it against the
  // existing reference. It comes back without a transformation, ready to receive anchors.
  ChromatogramAlignment* forPane = group->alignmentForNewAlignmentDisplayConsideringChromatograms({members[0]}, runData);
  ASSERT_NE(forPane, nullptr);
  EXPECT_EQ(forPane->alignedChromatogram(), members[0]);
  EXPECT_EQ(forPane->referenceChromatogram(), reference);
  EXPECT_FALSE(forPane->axisTransformation().has_value());
  EXPECT_EQ(group->alignmentForNewAlignmentDisplayConsideringChromatograms({members[0]}, runData), forPane)
      << "an existing alignment of the chromatogram is shown again";
}

TEST_F(ChromatogramGroupTest, RunsWithoutIntensityGiveNoReference) {
  // The other two members have no spectra at all, so the test covers both ways of having no
  // intensity: spectra that sum to 0 and an empty run.
  runData.spectra[members[0]] = evenRun(0);
  EXPECT_EQ(group->findReferenceChromatogram(runData), nullptr);
  // Without a reference there is nothing to align to, so the result is null. The check after it
  // makes sure that neither call left a half-made alignment in the group.
  EXPECT_EQ(group->alignmentForNewAlignmentDisplayConsideringChromatograms({}, runData), nullptr);
  EXPECT_TRUE(group->chromatogramAlignments().empty());
  EXPECT_EQ(meanMiddleIntensity({}), 0);
  // The intensity of 10 is not used: with one spectrum the time span has no length.
  EXPECT_EQ(meanMiddleIntensity({{5, 10}}), 0) << "a run of one spectrum has no middle";
}

TEST_F(ChromatogramGroupTest, StoredRunsAreReadFromTheirSpectra) {
  for (int i = 0; i <= 10; ++i) {
    auto* spectrum = insert<Spectrum>("Spectrum");
    // Times run from 10 down to 0, so the reading code cannot rely on the order in which the
    // spectra were inserted.
    spectrum->setStartX2(10.0 - i);  // inserted in reverse time order
    // The time at i == 5 is 10 - 5 = 5, the middle of the run whichever way it is read. Only
    // members[2] has spectra, so it wins with any intensity above 0.
    spectrum->setYSum(i == 5 ? 50 : 1);
    spectrum->setStartX(300);
    spectrum->setEndX(1300);
    ASSERT_TRUE(members[2]->mutableSpectrum().insert(spectrum).has_value());
  }
  // Called without run data, so times, intensities and m/z ranges come from the stored objects and
  // not from a FakeRunData.
  EXPECT_EQ(group->findReferenceChromatogram(), members[2]);
  std::vector<AlignmentAnchor> anchors = group->chromatogramAlignments().front()->alignmentPoints();
  ASSERT_EQ(anchors.size(), 2u);
  // The m/z is the centre of 300 to 1300, which is 800. The time is the stored duration of 60,
  // although the last spectrum is at 10.
  EXPECT_EQ(anchors[1], (AlignmentAnchor{800, 60, 800, 60}));
}

TEST_F(ChromatogramGroupTest, RemovingMembersRemovesTheirAlignmentsFromTheGroup) {
  ChromatogramAlignment* alignment = alignmentWith(members[1], members[0], shifted(2));
  group->removeChromatogramsObject(members[1]);
  EXPECT_EQ(group->numberOfChromatograms(), 2);
  EXPECT_TRUE(group->chromatogramAlignments().empty());
  // Removal cuts the link to the group but leaves the alignment object itself usable, so it can
  // still be asked for its group.
  EXPECT_EQ(alignment->chromatogramGroup(), nullptr);
  // Removing null is accepted and changes nothing; the descriptions below still count 2 members.
  group->removeChromatogramsObject(nullptr);
  EXPECT_EQ(group->objectDescription(), "2 Chromatograms");
  EXPECT_EQ(group->shortObjectDescription(), "(2)");
  std::vector<Chromatogram*> sorted = group->sortedChromatograms();
  ASSERT_EQ(sorted.size(), 2u);
  // In the order the runs were stored, whatever the hashes of their IDs.
  EXPECT_EQ(sorted, (std::vector<Chromatogram*>{members[0], members[2]}));
  // A negative result means that the first object sorts before the second.
  EXPECT_TRUE(compareObjectID(*sorted[0], *sorted[1]) < 0);
}

TEST_F(ChromatogramGroupTest, DescriptionsFollowMembersAndName) {
  // Declared before the subscription because the callback holds a reference to it. Locals are
  // destroyed in reverse order, so the subscription ends while the counter still exists.
  int descriptionChanges = 0;
  Subscription subscription =
      group->observe("objectDescription", [&](const Change&) { ++descriptionChanges; });
  group->removeChromatogramsObject(members[2]);
  // Only a lower bound is checked, so a removal may notify more than once without failing the
  // test.
  EXPECT_GT(descriptionChanges, 0);

  group->setObjectName("Replicates");
  // The names run against the order of the members, so the expected list "A run", "B run" can only
  // come from sorting by name.
  members[0]->setChromatogramName("B run");
  members[1]->setChromatogramName("A run");
  std::vector<PropertyDescriptor> properties = group->propertiesDescription();
  ASSERT_EQ(properties.size(), 2u) << "no normalisation ion group";
  EXPECT_EQ(properties[0].propertyName(), "Name: ");
  EXPECT_EQ(std::any_cast<std::string>(properties[0].attributeContent()), "Replicates");
  EXPECT_EQ(std::any_cast<std::vector<std::string>>(properties[1].relationshipContent()),
            (std::vector<std::string>{"A run", "B run"}));
}

TEST_F(ChromatogramGroupTest, AlignmentDescriptionsFollowARenameOfTheirGroup) {
  group->setObjectName("Replicates");
  ChromatogramAlignment* alignment = alignmentWith(members[1], members[0], std::nullopt);
  std::vector<std::string> heard;
  Subscription described = alignment->observe("objectDescription", [&](const Change&) {
    // The text is read inside the callback, so the test also requires the new name to be in place
    // by the time observers are told.
    heard.push_back(alignment->objectDescription());
  });
  Subscription shortDescribed = alignment->observe("shortObjectDescription", [&](const Change&) {
    heard.push_back(alignment->shortObjectDescription());
  });
  EXPECT_EQ(alignment->objectDescription(), "Chrom. Group: Replicates");

  group->setObjectName("Pool");
  // Comparing the whole list fixes the order as well, the full description before the short one,
  // and allows just one notification for each.
  EXPECT_EQ(heard, (std::vector<std::string>{"Chrom. Group: Pool", "(Pool)"}));

  auto* other = insert<ChromatogramGroup>("ChromatogramGroup");
  alignment->setChromatogramGroup(other);
  // Cleared after the move to the other group, because the move itself may notify and those
  // entries are not what is tested here.
  heard.clear();
  group->setObjectName("Former");
  EXPECT_TRUE(heard.empty()) << "a former group's name no longer counts";
  other->setObjectName("New");
  EXPECT_EQ(heard, (std::vector<std::string>{"Chrom. Group: New", "(New)"}));
}

TEST_F(ChromatogramGroupTest, ScriptedAddTakesTheChromatogramsAndReportsTheRest) {
  // Leaves members[0] as the only member, so that the add below has something to do.
  group->removeChromatograms({members[1], members[2]});
  auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult");
  // The search result stands between the two chromatograms on purpose: an object of the wrong type
  // is reported through the error number but does not stop the ones after it from being added.
  ChromatogramGroup::ScriptMembershipResult added = group->addInObjects({members[1], result, members[2]});
  EXPECT_EQ(added.handled, (std::vector<Chromatogram*>{members[1], members[2]}));
  EXPECT_EQ(added.scriptErrorNumber, -10000);
  EXPECT_EQ(group->numberOfChromatograms(), 3);
  ChromatogramGroup::ScriptMembershipResult removed = group->moveOutObjects({members[2]});
  // With nothing but chromatograms in the list there is no error number at all, rather than a
  // number that means success.
  EXPECT_FALSE(removed.scriptErrorNumber.has_value());
  EXPECT_EQ(group->numberOfChromatograms(), 2);
}

TEST_F(ChromatogramGroupTest, AlignmentsFitTheirAnchorsInNormTime) {
  ASSERT_TRUE(group->createReferenceAlignmentWithChromatogram(members[0], runData).has_value());
  ChromatogramAlignment* alignment = alignmentWith(members[1], members[0], std::nullopt);
  // Both anchors lie on the line aligned time = 1.1 * norm time + 2: 1.1 * 0 + 2 = 2 and 1.1 * 5 +
  // 2 = 7.5. They are still refused, as a fit needs more than two.
  alignment->setAlignmentPoints({{500, 2, 500, 0}, {500, 7.5, 500, 5}});
  Expected<void> tooFew = alignment->calculateAxistransformation();
  ASSERT_FALSE(tooFew.has_value());
  EXPECT_EQ(tooFew.error().code(), tooFewAnchorPointsErrorCode);
  EXPECT_EQ(tooFew.error().message(),
            "Calculating axistransformations failed since too few anchor points were submitted.");
  EXPECT_FALSE(alignment->axisTransformation().has_value()) << "left as it was";
  EXPECT_TRUE(alignment->dataGraphObjectsForAlignmentGraph(runData).empty());

  // The third anchor continues the same line, 1.1 * 10 + 2 = 13, so a linear fit has no residual
  // and can be checked with a tight tolerance.
  alignment->setAlignmentPoints({{500, 2, 500, 0}, {500, 7.5, 500, 5}, {500, 13, 500, 10}});
  ASSERT_TRUE(alignment->calculateAxistransformation().has_value());
  // Asked through the group, not the alignment, to show that the group uses the new fit at once.
  // The expected value is 1.1 * 4 + 2 = 6.4, at a time that is not an anchor.
  EXPECT_NEAR(group->eigenTimeForNormTimeOfChromatogram(4, members[1]), 1.1 * 4 + 2, 1e-9);
  EXPECT_TRUE(group->isAligned());

  std::vector<GraphSeries> graph = alignment->dataGraphObjectsForAlignmentGraph(runData);
  ASSERT_EQ(graph.size(), 2u);
  EXPECT_EQ(graph[0].points.size(), 3u);
  // Norm time is on the x axis and aligned time on the y axis, the reverse of the order in an
  // anchor, where the aligned time comes first.
  EXPECT_EQ(graph[0].points[2], (XYPoint{10, 13}));
  // The second series is the fitted curve. It covers the whole time span of 0 to 60, well past the
  // last anchor at norm time 10.
  ASSERT_EQ(graph[1].points.size(), 31u);
  EXPECT_EQ(graph[1].points.front().x, 0);
  EXPECT_EQ(graph[1].points.back().x, 60);
  EXPECT_TRUE(graph[1].connected);

  members[1]->setChromatogramName("Aligned");
  std::vector<PropertyDescriptor> properties = alignment->propertiesDescription();
  ASSERT_EQ(properties.size(), 4u);
  EXPECT_EQ(std::any_cast<std::string>(properties[0].attributeContent()), "Aligned");
  EXPECT_EQ(std::any_cast<std::string>(properties[2].attributeContent()), "3");
  // The name joins the aligned and the reference chromatogram. members[0] was given no name in
  // this test, so nothing follows the dash.
  EXPECT_EQ(alignment->objectName(), "Aligned - ");

  // The spline fit works from the same three anchors, and its result shows as a table in
  // toEigenTime, beside the linear segments tested above.
  ASSERT_TRUE(alignment->calculateSplineAxisTransformation().has_value());
  EXPECT_TRUE(alignment->axisTransformation()->toEigenTime.has_value());
}

}  // namespace
}  // namespace tessivane
