// A run's precursor lookups: nearest and covering selections, isolation windows, exact matches,
// fragment spectrum IDs, the precursor of a fragment peak under parallel fragmentation, and the
// rule that a run is normalised one way only.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundations/AttributesCopyDelete.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/quantification/ChromatogramPrecursorLookup.h"
#include "stored/quantification/FragmentCoveringPrecursors.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane {
namespace {

// Starts each test with an empty run, to which the test adds selections, isolation windows and
// fragment spectra before it asks the lookups. The order in which selections are added matters,
// since a tie goes to the first. The fragment peak and normalisation fixtures further down build
// on the same run.
class PrecursorLookupTest : public testing::RunStoreTest {
protected:
  void SetUp() override {
    RunStoreTest::SetUp();
    run_ = newRun();
  }

  // The offsets are distances from the m/z, so (500, 1, 2) describes a window from 499 to 502.
  PrecursorSelection* selectionWithWindow(double mz, double lower, double upper) {
    PrecursorSelection* selection = newSelection(run_, mz);
    selection->setSelectionLowerOffset(lower);
    selection->setSelectionUpperOffset(upper);
    return selection;
  }

  // A fragment spectrum of the selections covering startX to endX (m/z).
  FragmentSpectrum* fragmentSpectrumCovering(const std::vector<PrecursorSelection*>& selections, double startX,
                                             double endX) {
    // Only the range attributes are set and no points are written, so these tests show that
    // covering is decided from startX and endX alone.
    FragmentSpectrum* spectrum = newFragmentSpectrum(run_, 1.0, selections);
    spectrum->setStartX(startX);
    spectrum->setEndX(endX);
    return spectrum;
  }

  Chromatogram* run_ = nullptr;
};

TEST_F(PrecursorLookupTest, ClosestPrecursorIsTheNearestByMZ) {
  EXPECT_EQ(closestPrecursorTo(*run_, 500.0), nullptr) << "a run without selections";
  PrecursorSelection* low = newSelection(run_, 400.0);
  PrecursorSelection* high = newSelection(run_, 600.0);
  PrecursorSelection* unknown = newSelection(run_, 0.0);
  // The selection is made at 0 and then loses its m/z. If a missing m/z were read as 0, it would
  // win the last lookup, which asks for exactly 0.
  unknown->setMz(std::nullopt);
  EXPECT_EQ(closestPrecursorTo(*run_, 450.0), low);
  EXPECT_EQ(closestPrecursorTo(*run_, 560.0), high);
  EXPECT_EQ(closestPrecursorTo(*run_, 500.0), low) << "a tie goes to the first selection";
  EXPECT_EQ(closestPrecursorTo(*run_, 0.0), low) << "a selection without m/z is never the nearest";
}

// The range of a fragment spectrum includes its start and excludes its end. At 300 the first range
// has ended and the second begins, so the selection 19 away wins over the one only 1 away; at 900
// the second has ended too.
TEST_F(PrecursorLookupTest, CoveringFragmentCountsStartButNotEnd) {
  PrecursorSelection* near = newSelection(run_, 500.0);
  PrecursorSelection* far = newSelection(run_, 520.0);
  newSelection(run_, 501.0);  // no fragment spectra: never a candidate
  fragmentSpectrumCovering({near}, 100.0, 300.0);
  fragmentSpectrumCovering({far}, 300.0, 900.0);
  struct Case {
    const char* what;
    double fragmentMZ;
    PrecursorSelection* expected;
  };
  const Case cases[] = {
      {"inside the nearer's spectrum", 200.0, near},
      {"at the nearer's endX: only the farther covers it", 300.0, far},
      {"at the nearer's startX", 100.0, near},
      {"beyond every spectrum", 900.0, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(closestPrecursorToCoveringFragment(*run_, 501.0, c.fragmentMZ), c.expected) << c.what;
}

// One lookup for many fragments reads a selection's spectra only as far as a fragment needs and
// remembers their spans: a later fragment outside every span read must still find the spectra
// beyond them, in whichever order the selection lists its spectra.
TEST_F(PrecursorLookupTest, OneCoveringLookupAnswersEachFragmentAsAFreshOne) {
  // The nearer selection gets two separate spans, a repeated one and one without an end, so the
  // lookup cannot answer from the first spectrum it happens to read.
  PrecursorSelection* near = newSelection(run_, 500.0);
  PrecursorSelection* far = newSelection(run_, 520.0);
  fragmentSpectrumCovering({near}, 100.0, 300.0);
  fragmentSpectrumCovering({near}, 600.0, 700.0);
  fragmentSpectrumCovering({near}, 100.0, 300.0);
  fragmentSpectrumCovering({near}, 800.0, 850.0)->setEndX(std::nullopt);  // no span: covers nothing
  fragmentSpectrumCovering({far}, 300.0, 900.0);
  struct Case {
    double fragmentMZ;
    PrecursorSelection* expected;
  };
  // The order exercises the remembered spans. 200 needs only the first; 650 needs a further one;
  // 400 lies in none of the nearer's and falls to the farther; 100 returns to a span already read.
  // 820 would belong to the nearer if its last spectrum had an end.
  const Case cases[] = {{200.0, near}, {650.0, near}, {400.0, far}, {950.0, nullptr}, {820.0, far},
                        {100.0, near}, {300.0, far},  {699.0, near}, {700.0, far}};
  FragmentCoveringPrecursors lookup(*run_);
  for (const Case& c : cases) {
    // One lookup serves the whole loop, while the call below starts anew each time; both must
    // agree whatever was asked before.
    EXPECT_EQ(lookup.closestTo(501.0, c.fragmentMZ), c.expected) << "fragment at " << c.fragmentMZ;
    EXPECT_EQ(closestPrecursorToCoveringFragment(*run_, 501.0, c.fragmentMZ), c.expected)
        << "a fresh lookup, fragment at " << c.fragmentMZ;
  }
}

// A lookup serves on after its run's context was reset: what it listed and read it holds by ID,
// and it answers with the objects the context loads anew.
TEST_F(PrecursorLookupTest, ACoveringLookupReboundAfterAResetAnswersWithTheNewObjects) {
  PrecursorSelection* near = newSelection(run_, 500.0);
  PrecursorSelection* far = newSelection(run_, 520.0);
  fragmentSpectrumCovering({near}, 100.0, 300.0);
  fragmentSpectrumCovering({near}, 600.0, 700.0);
  fragmentSpectrumCovering({far}, 300.0, 900.0);
  // The reset drops the context's objects, so they must be in the store before it to be loaded
  // again by ID.
  ASSERT_TRUE(context().save().has_value());
  // IDs are taken while the objects are still loaded; they are the only link to them after the
  // reset.
  const ManagedObjectID runID = run_->objectID();
  const ManagedObjectID nearID = near->objectID();
  const ManagedObjectID farID = far->objectID();
  FragmentCoveringPrecursors lookup(*run_);
  // This query gives the lookup a remembered span to carry across the reset.
  EXPECT_EQ(lookup.closestTo(501.0, 200.0), near) << "the first span of the nearer read";

  // From here on the earlier pointers, the fixture's run included, are stale and must not be used;
  // only the IDs and the newly loaded run are.
  context().reset();
  auto* run = dynamic_cast<Chromatogram*>(context().existingObjectWithID(runID).value_or(nullptr));
  ASSERT_NE(run, nullptr);
  // The lookup must be given the reloaded run before its next query, as it was built on the object
  // from before the reset.
  lookup.rebind(*run);
  struct Case {
    double fragmentMZ;
    ManagedObjectID expected;
  };
  // 200 lies in the span read before the reset, 650 in one of the same selection that was not
  // needed until now, and 400 only in the farther selection's span.
  for (const Case& c : {Case{200.0, nearID}, Case{650.0, nearID}, Case{400.0, farID}}) {
    PrecursorSelection* found = lookup.closestTo(501.0, c.fragmentMZ);
    ASSERT_NE(found, nullptr) << "fragment at " << c.fragmentMZ;
    EXPECT_EQ(found->objectID(), c.expected) << "fragment at " << c.fragmentMZ;
    EXPECT_EQ(found->managedObjectContext(), &context());
    // Comparing pointers shows that the answer is the context's current object and not merely one
    // with the same ID.
    EXPECT_EQ(found, closestPrecursorToCoveringFragment(*run, 501.0, c.fragmentMZ)) << "fragment at " << c.fragmentMZ;
  }
  EXPECT_EQ(lookup.closestTo(501.0, 950.0), nullptr);
}

// A covering window takes precedence over a nearer precursor, and the closest precursor is the
// fallback. At 499.0 the neighbour is 0.4 away and the window's centre 1.0, yet the window wins;
// at 502.0 it has ended and the precursor at 502.9 is chosen.
TEST_F(PrecursorLookupTest, IsolationWindowHoldsItsLowerEndOnly) {
  PrecursorSelection* window = selectionWithWindow(500.0, 1.0, 2.0);
  PrecursorSelection* below = newSelection(run_, 498.6);  // no offsets: a window of width 0
  PrecursorSelection* above = newSelection(run_, 502.9);
  struct Case {
    const char* what;
    double mz;
    PrecursorSelection* expected;
  };
  const Case cases[] = {
      {"mz - lower is inside, though another precursor is nearer", 499.0, window},
      {"just below mz + upper", 501.99, window},
      {"mz + upper is outside: the closest precursor", 502.0, above},
      {"below the window: the closest precursor", 498.99, below},
  };
  for (const Case& c : cases)
    EXPECT_EQ(precursorSelectionCoveringPreferringLargeFragments(*run_, c.mz, true), c.expected) << c.what;
}

TEST_F(PrecursorLookupTest, OverlappingWindowsArePickedByTheirFragmentRange) {
  // The windows span 495 to 505, 497 to 507 and 498 to 508, so 503 lies in all three and the
  // window alone cannot decide.
  PrecursorSelection* wideUp = selectionWithWindow(500.0, 5.0, 5.0);
  PrecursorSelection* lowStart = selectionWithWindow(502.0, 5.0, 5.0);
  PrecursorSelection* bare = selectionWithWindow(503.0, 5.0, 5.0);
  EXPECT_EQ(precursorSelectionCoveringPreferringLargeFragments(*run_, 503.0, true), bare)
      << "no candidate has fragment spectra: the closest precursor";
  fragmentSpectrumCovering({wideUp}, 150.0, 1200.0);
  fragmentSpectrumCovering({lowStart}, 50.0, 1000.0);
  // Once some candidates have fragment spectra, the closest one without any no longer wins.
  // Preferring large fragments picks the range that reaches 1200 rather than 1000; the opposite
  // preference picks the one starting at 50 rather than 150.
  EXPECT_EQ(precursorSelectionCoveringPreferringLargeFragments(*run_, 503.0, true), wideUp);
  EXPECT_EQ(precursorSelectionCoveringPreferringLargeFragments(*run_, 503.0, false), lowStart);
}

TEST_F(PrecursorLookupTest, ExactMatchesCompareEachOffsetWithItsOwnAttribute) {
  // The helper takes the lower offset first, the lookup the upper one. The two selections mirror
  // each other, so exchanged offsets would return the wrong one.
  PrecursorSelection* upperOne = selectionWithWindow(500.0, 2.0, 1.0);
  PrecursorSelection* upperTwo = selectionWithWindow(500.0, 1.0, 2.0);
  // Has the same offsets as the first selection but another m/z, so it must not appear in any
  // result.
  selectionWithWindow(500.5, 2.0, 1.0);
  Chromatogram* otherRun = newRun();
  newSelection(otherRun, 500.0);
  save();
  using Selections = std::vector<PrecursorSelection*>;
  // An offset given as nullopt is not compared, so both selections at 500 match; the one in the
  // other run is left out.
  EXPECT_EQ(precursorsWithMZUpperOffsetLowerOffset(*run_, 500.0, std::nullopt, std::nullopt).size(), 2u)
      << "the run's selections of that m/z only";
  EXPECT_EQ(precursorsWithMZUpperOffsetLowerOffset(*run_, 500.0, 1.0, 2.0), Selections{upperOne});
  EXPECT_EQ(precursorsWithMZUpperOffsetLowerOffset(*run_, 500.0, 2.0, 1.0), Selections{upperTwo});
  EXPECT_EQ(precursorsWithMZUpperOffsetLowerOffset(*run_, 500.0, 2.0, std::nullopt), Selections{upperTwo});
  // Each value occurs on some selection, but no single selection has both, so nothing matches.
  EXPECT_EQ(precursorsWithMZUpperOffsetLowerOffset(*run_, 500.0, 2.0, 2.0), Selections{});
  // Unlike a missing offset, a missing m/z does not match everything; it matches nothing.
  EXPECT_EQ(precursorsWithMZUpperOffsetLowerOffset(*run_, std::nullopt, 1.0, 2.0), Selections{});
}

TEST_F(PrecursorLookupTest, FragmentSpectrumIDsOfTheOnlySelectionWhenNoneIsGiven) {
  PrecursorSelection* only = newSelection(run_, 500.0);
  for (double start : {1.0, 2.0, 3.0}) newFragmentSpectrum(run_, start, {only});
  save();
  // All three spectra are expected, the one at 1.0 included, so the times do not narrow the result
  // for a selection that is given.
  const std::vector<ManagedObjectID> ids = fragmentSpectrumIDsFromTimeToTimeForPrecursor(*run_, 1.5, 3.5, only);
  EXPECT_EQ(ids.size(), 3u);
  // With no selection given, the run's only one stands in for it, and exchanged times give the
  // same IDs in the same order.
  EXPECT_EQ(fragmentSpectrumIDsFromTimeToTimeForPrecursor(*run_, 3.5, 1.5, nullptr), ids);
  // A second selection makes a missing argument ambiguous, and the answer becomes empty instead of
  // a guess.
  newSelection(run_, 600.0);
  EXPECT_TRUE(fragmentSpectrumIDsFromTimeToTimeForPrecursor(*run_, 1.5, 3.5, nullptr).empty()) << "two selections";
}

// Parallel fragmentation: fragment spectra of two overlapping windows A and B, which share the
// current fragment spectrum at 2.0 min. Each spectrum holds a peak at m/z 300.
class FragmentPeakPrecursorTest : public PrecursorLookupTest {
protected:
  // Sets the two models before any spectrum is written. The first provides the chromatographic
  // peak width, which decides how far away a neighbouring spectrum may lie; the second has the
  // 0.01 spacing that the test peaks use.
  void SetUp() override {
    PrecursorLookupTest::SetUp();
    auto widths = std::make_shared<SpectrumModel>();
    widths->setChromatographicPeakWidthParameters({{0.0, 50.0}, {1.5, 1.5}, {0.0, 0.0}});
    run_->setSpectrumModel(widths);
    auto grid = std::make_shared<SpectrumModel>();
    grid->setXAxisModelCoefficients({0.0, 0.01});
    run_->setFragmentSpectrumModel(grid);
    a_ = newSelection(run_, 500.0);
    b_ = newSelection(run_, 502.0);
  }

  // A fragment spectrum at start of the selections with a peak of height at peakMZ.
  FragmentSpectrum* spectrumWithPeak(double start, const std::vector<PrecursorSelection*>& selections, double height,
                                     double peakMZ = 300.0) {
    FragmentSpectrum* spectrum = newFragmentSpectrum(run_, start, selections);
    std::vector<double> x;
    std::vector<double> y;
    // Five points fall off to both sides: a height of 100 gives 100 in the middle, 20 beside it
    // and about 5.9 at the edges, so the maximum is exactly the given height.
    for (int i = -2; i <= 2; ++i) {
      x.push_back(peakMZ + 0.01 * i);
      y.push_back(height / (1.0 + 4.0 * i * i));
    }
    // The counter gives each spectrum a file of its own, so that no spectrum overwrites another's
    // points.
    Expected<void> written = spectrum->importPointsWithXValuesYValuesToRelativeFilePath(
        x, y, fmt::format("MassSpectrometry Data/Run/fragment-{}.dat", ++written_));
    EXPECT_TRUE(written.has_value()) << written.error().message();
    return spectrum;
  }

  PrecursorSelection* precursorOfPeak(FragmentSpectrum* current) {
    // The interval is a start and a length, 299.9 to 300.1. It holds the whole default peak, while
    // a peak moved to 300.2 lies outside it.
    return precursorForMaxFragmentInXRangeForFragmentSpectrumOrAtTimePoint(*run_, Interval{299.9, 0.2}, current, 2.0);
  }

  PrecursorSelection* a_ = nullptr;
  PrecursorSelection* b_ = nullptr;
  int written_ = 0;
};

TEST_F(FragmentPeakPrecursorTest, NoSpectrumOrOneSelectionNeedsNoData) {
  EXPECT_EQ(precursorForMaxFragmentInXRangeForFragmentSpectrumOrAtTimePoint(*run_, Interval{299.9, 0.2}, nullptr, 2.0),
            nullptr);
  // A single selection leaves nothing to decide, so it is returned although this spectrum has no
  // points to read.
  FragmentSpectrum* alone = newFragmentSpectrum(run_, 2.0, {a_});  // no points at all
  EXPECT_EQ(precursorOfPeak(alone), a_);
}

// The smallest total difference from the current peak's height of 100 wins: 110 for the first
// selection against 70 for the second. The previous spectra alone would choose the first, 60
// against 70, so both sides must be counted.
TEST_F(FragmentPeakPrecursorTest, TheSelectionWhoseNeighboursShowTheMostSimilarPeakWins) {
  spectrumWithPeak(1.0, {a_}, 40.0);
  spectrumWithPeak(1.5, {b_}, 30.0);
  FragmentSpectrum* current = spectrumWithPeak(2.0, {a_, b_}, 100.0);
  spectrumWithPeak(2.5, {b_}, 100.0);
  spectrumWithPeak(3.0, {a_}, 150.0);
  save();
  EXPECT_EQ(precursorOfPeak(current), b_)
      << "B differs by 70 + 0, A by 60 + 50; the peak width of 1.5 min reaches both of A's neighbours";
}

// By height alone the first selection would win with a difference of 0 against 60 + 60. Its
// neighbours' peaks lie outside the searched range, so they must not count as matches.
TEST_F(FragmentPeakPrecursorTest, APeakOutsideTheToleranceCannotWin) {
  spectrumWithPeak(1.0, {a_}, 100.0, 300.2);
  spectrumWithPeak(1.5, {b_}, 40.0);
  FragmentSpectrum* current = spectrumWithPeak(2.0, {a_, b_}, 100.0);
  spectrumWithPeak(2.5, {b_}, 40.0);
  spectrumWithPeak(3.0, {a_}, 100.0, 300.2);
  save();
  EXPECT_EQ(precursorOfPeak(current), b_) << "A's equally intense peaks lie 0.2 away from the reference";
}

// A side is compared only if both candidates have a spectrum there. Counting the next one would
// give the second selection 5 + 20 = 25 against 10 and turn the result round.
TEST_F(FragmentPeakPrecursorTest, WhenOneCandidateHasNoNextSpectrumOnlyPreviousOnesCompare) {
  spectrumWithPeak(1.0, {a_}, 90.0);  // A has nothing after the current spectrum
  spectrumWithPeak(1.5, {b_}, 95.0);
  FragmentSpectrum* current = spectrumWithPeak(2.0, {a_, b_}, 100.0);
  spectrumWithPeak(2.5, {b_}, 80.0);
  save();
  EXPECT_EQ(precursorOfPeak(current), b_)
      << "B's previous differs by 5, A's by 10; B's next spectrum (20 off) must not count";
}

TEST_F(FragmentPeakPrecursorTest, NoReferencePeakOrNoNeighbourGivesNothing) {
  spectrumWithPeak(1.0, {a_}, 90.0);
  // One selection has similar neighbours on both sides and the other has none. The first is still
  // not returned by default, because a choice needs a side on which both can be compared.
  FragmentSpectrum* current = spectrumWithPeak(2.0, {a_, b_}, 100.0);
  spectrumWithPeak(3.0, {a_}, 90.0);
  save();
  EXPECT_EQ(precursorForMaxFragmentInXRangeForFragmentSpectrumOrAtTimePoint(*run_, Interval{500.0, 1.0}, current, 2.0),
            nullptr)
      << "the current spectrum has no point in the range";
  EXPECT_EQ(precursorOfPeak(current), nullptr) << "B has no spectrum but the current one: no side can be compared";
}

// ---- normalisation links

class NormalizationLinkTest : public PrecursorLookupTest {
protected:
  // Inserts a normalisation and links it through the run's mutable set. The check is an EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  ChromatogramNormalization* newNormalization() {
    auto* normalization = *context().insertNewObject<ChromatogramNormalization>("ChromatogramNormalization");
    EXPECT_TRUE(run_->mutableChromatogramNormalizations().insert(normalization).has_value());
    return normalization;
  }
  MolecularReferenceGroup* newGroup() {
    return *context().insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup");
  }
};

TEST_F(NormalizationLinkTest, AReferenceGroupDeletesTheNormalizations) {
  ChromatogramNormalization* first = newNormalization();
  ChromatogramNormalization* second = newNormalization();
  save();
  // Clearing is tried first, while both normalisations still exist; after a real group has been
  // set there would be none left to observe.
  run_->setMolecularReferenceGroup(nullptr);
  EXPECT_FALSE(first->isDeleted()) << "clearing the group leaves the normalisations";
  MolecularReferenceGroup* group = newGroup();
  run_->setMolecularReferenceGroup(group);
  EXPECT_TRUE(first->isDeleted());
  EXPECT_TRUE(second->isDeleted());
  // The relationship is read after a save, once the deletions have been carried out.
  save();
  EXPECT_TRUE(run_->chromatogramNormalizations().empty());
  EXPECT_EQ(run_->molecularReferenceGroup(), group);
}

// The rule seen from the other side: linking normalisations drops the reference group, whether
// they are set as a whole or added one at a time. An empty set normalises nothing and therefore
// leaves the group.
TEST_F(NormalizationLinkTest, NormalizationsClearTheReferenceGroup) {
  MolecularReferenceGroup* group = newGroup();
  run_->setMolecularReferenceGroup(group);
  run_->setChromatogramNormalizations({});
  EXPECT_EQ(run_->molecularReferenceGroup(), group) << "an empty set keeps the group";

  auto* normalization = *context().insertNewObject<ChromatogramNormalization>("ChromatogramNormalization");
  run_->setChromatogramNormalizations({normalization});
  EXPECT_EQ(run_->molecularReferenceGroup(), nullptr);
  EXPECT_EQ(normalization->chromatogram(), run_);

  // Setting the group again deletes the normalisation linked above, so only the one added
  // afterwards can remain at the end.
  run_->setMolecularReferenceGroup(group);
  auto* added = *context().insertNewObject<ChromatogramNormalization>("ChromatogramNormalization");
  run_->addChromatogramNormalizationsObject(added);
  EXPECT_EQ(run_->molecularReferenceGroup(), nullptr);
  EXPECT_TRUE(normalization->isDeleted()) << "the group in between deleted it";
  save();
  EXPECT_EQ(run_->chromatogramNormalizations(), std::vector<ChromatogramNormalization*>{added});
}

TEST_F(NormalizationLinkTest, SettingByKeyRunsTheRuleAndTheStoreSetterDoesNot) {
  ChromatogramNormalization* normalization = newNormalization();
  MolecularReferenceGroup* group = newGroup();
  // This setter writes the relationship directly, so for a moment the run has both a normalisation
  // and a group.
  ASSERT_TRUE(run_->setModeledValueForKey(Chromatogram::Keys::molecularReferenceGroup, group).has_value());
  EXPECT_FALSE(normalization->isDeleted()) << "the store's own setter knows no rule";
  // The group is removed by the same direct setter, so the next call sets it anew with the
  // normalisation still in place for the rule to delete.
  ASSERT_TRUE(run_->setModeledValueForKey(Chromatogram::Keys::molecularReferenceGroup, PropertyValue()).has_value());

  ASSERT_TRUE(run_->setValueForKey(Chromatogram::Keys::molecularReferenceGroup, group).has_value());
  EXPECT_TRUE(normalization->isDeleted());
  EXPECT_EQ(run_->molecularReferenceGroup(), group);

  auto* added = *context().insertNewObject<ChromatogramNormalization>("ChromatogramNormalization");
  // The rule must work by key in this direction as well: the list replaces the group, and the
  // inverse link to the run is set.
  ASSERT_TRUE(run_->setValueForKey(Chromatogram::Keys::chromatogramNormalizations, ObjectList{added}).has_value());
  EXPECT_EQ(run_->molecularReferenceGroup(), nullptr);
  EXPECT_EQ(added->chromatogram(), run_);
}

// Restoring a removed run must bring back its links as they were. Running the rule on the way
// would delete objects that the restoration does not mean to touch.
TEST_F(NormalizationLinkTest, UndoRestoresTheReferenceGroupWithoutTheRule) {
  MolecularReferenceGroup* group = newGroup();
  run_->setMolecularReferenceGroup(group);
  // The dictionary is taken while the group is linked, so it carries that link to the new run.
  Expected<ObjectDictionary> removed = objectAsDictionary(*run_);
  ASSERT_TRUE(removed.has_value());

  auto* restored = *context().insertNewObject<Chromatogram>("Chromatogram");
  auto* normalization = *context().insertNewObject<ChromatogramNormalization>("ChromatogramNormalization");
  // The normalisation is linked before the restoration, so that the rule, if it ran, would have
  // something to delete.
  ASSERT_TRUE(restored->mutableChromatogramNormalizations().insert(normalization).has_value());
  ASSERT_TRUE(restoreObjectFromDictionary(*restored, *removed).has_value());
  EXPECT_EQ(restored->molecularReferenceGroup(), group);
  EXPECT_FALSE(normalization->isDeleted());
}

}  // namespace
}  // namespace tessivane
