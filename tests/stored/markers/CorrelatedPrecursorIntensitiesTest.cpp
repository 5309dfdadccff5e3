// CorrelatedPrecursor's intensities measured in a synthetic parallel-fragmentation run: the
// precursor summed over its elution in the MS1 spectra, its fragments in the one fragment spectrum
// of its window at the list's time, and what stays as it was when something is missing.
#include "stored/markers/CorrelatedPrecursorIntensities.h"

#include <gtest/gtest.h>

#include "foundations/Interval.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/MarkerStoreTest.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "support/stored/ParallelFragmentationRun.h"

namespace tessivane {
namespace {

using testing::ParallelFragmentationRunSpec;

// A small synthetic run is built in the store, and what updateIntensities() stores in a candidate
// is compared with sums worked out here directly from the spectra. The candidate knows its list
// only by ID, and the measurement goes from that list to its group and on to the chromatogram and
// the fragments. SetUp() therefore links all of these before candidate() is called. The last test
// takes single links or values away and checks which intensity keeps its old number.
class CorrelatedPrecursorIntensitiesTest : public testing::MarkerStoreTest {
protected:
  void SetUp() override {
    MarkerStoreTest::SetUp();
    spec = ParallelFragmentationRunSpec::tiny();
    Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
    ASSERT_TRUE(built.has_value()) << built.error().description();
    run = *built;
    Expected<MarkerFragmentGroup*> markers = testing::makeParallelFragmentationMarkers(context(), spec, {0}, 0);
    ASSERT_TRUE(markers.has_value()) << markers.error().description();
    fragments = *markers;
    group = insert<PrecursorListGroup>("PrecursorListGroup");
    group->setChromatogram(run.run);
    ASSERT_TRUE(group->setMarkerFragmentGroup(fragments).has_value());
    fragments = group->markerFragmentGroup();  // the group holds a copy of its own
    list = insert<PrecursorList>("PrecursorList");
    // The list's time is the precursor's apex, and the tests place both the MS1 span and the
    // search for the fragment spectrum relative to it.
    list->setRetentionTime(precursor().apexTime);
    list->setPrecursorListGroup(group);
    save();
  }

  const testing::ElutingPrecursor& precursor() const { return spec.precursors[0]; }
  // Several windows may hold the precursor's m/z, and the first is taken. The spec must have at
  // least one, because front() on an empty result is undefined.
  PrecursorSelection* windowOfPrecursor() const {
    return run.windows[testing::windowsHolding(spec, precursor().mz).front()];
  }
  // Each fragment in the list group's own copy counts as correlated, so the fragment sum covers
  // the whole group. The list and the fragments must exist before this is called.
  std::shared_ptr<CorrelatedPrecursor> candidate(PrecursorSelection* selection) {
    auto made = std::make_shared<CorrelatedPrecursor>(precursor().mz, 0.1, selection->objectID(), list->objectID(),
                                                      &context());
    std::set<Uuid> ids;
    for (const std::shared_ptr<MarkerFragment>& fragment : fragments->markerFragments().value_or(MarkerFragmentSet()))
      ids.insert(fragment->id());
    made->setCorrelatedFragmentIDs(std::move(ids));
    return made;
  }

  ParallelFragmentationRunSpec spec;
  testing::ParallelFragmentationRun run;
  MarkerFragmentGroup* fragments = nullptr;
  PrecursorListGroup* group = nullptr;
  PrecursorList* list = nullptr;
};

TEST_F(CorrelatedPrecursorIntensitiesTest, WindowsAreTwiceTheModelPeakOrTwoTenthsWide) {
  // Without a model the window reaches 0.1 to either side: 500.0 gives 499.9 to 500.1.
  const Interval fixed = candidateMeasurementWindow(nullptr, 500.0);
  EXPECT_DOUBLE_EQ(fixed.location, 499.9);
  EXPECT_DOUBLE_EQ(fixed.end(), 500.1);

  std::shared_ptr<const SpectrumModel> model = run.run->spectrumModel();
  ASSERT_NE(model, nullptr);
  const std::optional<Interval> peak = model->peakExtensionWithCentroidAtX(500.0);
  ASSERT_TRUE(peak.has_value());
  const Interval window = candidateMeasurementWindow(model.get(), 500.0);
  // The window keeps the peak's centre and doubles its length. A peak from 499.95 with length 0.10
  // gives a window from 499.90 with length 0.20, which ends at 500.10.
  EXPECT_DOUBLE_EQ(window.location, peak->location - 0.5 * peak->length);
  EXPECT_DOUBLE_EQ(window.length, 2 * peak->length);
}

TEST_F(CorrelatedPrecursorIntensitiesTest, ThePrecursorIsSummedOverItsElutionAndTheFragmentsInOneSpectrum) {
  auto measured = candidate(windowOfPrecursor());
  measured->updateIntensities();

  // The MS1 spectra from 0.3 expected peak widths before the list's time up to 0.7 after it.
  const double t = precursor().apexTime;
  const double width = run.run->chromatographicPeakModel()->peakWidthEstimationAtTime(t);
  ASSERT_GT(width, spec.cycleMinutes) << "the sum must span several spectra";
  const Interval ms1Window = candidateMeasurementWindow(run.run->spectrumModel().get(), precursor().mz);
  double precursorSum = 0;
  std::size_t summed = 0;
  for (Spectrum* spectrum : run.spectra) {
    const double start = *spectrum->startX2();
    // The span is one peak width long, with its start included and its end left out. With t = 10
    // and a width of 0.5, spectra from 9.85 up to but not including 10.35 are summed.
    if (start >= t - 0.3 * width && start < t + 0.7 * width) {
      precursorSum += ySumBetweenXAndX(*spectrum, ms1Window.location, ms1Window.end());
      ++summed;
    }
  }
  EXPECT_GE(summed, 3u);
  EXPECT_GT(precursorSum, 0);
  // The tolerance is relative, so it allows for rounding at any size of sum. The check for a
  // positive sum above keeps it from shrinking to zero and keeps two empty sums from agreeing.
  EXPECT_NEAR(measured->precursorIntensity(), precursorSum, 1e-9 * precursorSum);

  // The fragments in the window's first fragment spectrum at or after the list's time.
  FragmentSpectrum* spectrum = windowOfPrecursor()->fragmentSpectrumAtTimePoint(t);
  ASSERT_NE(spectrum, nullptr);
  ASSERT_GE(*spectrum->startX2(), t);
  // Fragment windows take their widths from the fragment spectrum model, not from the MS1 model
  // used for the precursor.
  std::shared_ptr<const SpectrumModel> fragmentModel = run.run->fragmentSpectrumModel();
  double fragmentSum = 0;
  for (const testing::SyntheticFragment& fragment : precursor().fragments) {
    const Interval window = candidateMeasurementWindow(fragmentModel.get(), fragment.mz);
    fragmentSum += ySumBetweenXAndX(*spectrum, window.location, window.end());
  }
  EXPECT_GT(fragmentSum, 1000);
  EXPECT_NEAR(measured->fragmentsIntensity(), fragmentSum, 1e-9 * fragmentSum);
  EXPECT_TRUE(measured->requiresIntensitiesUpdate()) << "the caller clears the flag";
}

TEST_F(CorrelatedPrecursorIntensitiesTest, WhatCannotBeMeasuredStaysAsItWas) {
  // A selection without fragment spectra: the precursor is measured, the fragments are not.
  PrecursorSelection* empty = insert<PrecursorSelection>("PrecursorSelection");
  empty->setChromatogram(run.run);
  empty->setMz(600.0);
  save();
  auto unselected = candidate(empty);
  // A sum of intensities does not give -1, so finding it afterwards shows that the value was left
  // alone rather than measured as 0.
  unselected->setFragmentsIntensity(-1);
  unselected->updateIntensities();
  EXPECT_GT(unselected->precursorIntensity(), 0);
  EXPECT_EQ(unselected->fragmentsIntensity(), -1);

  // No correlated fragments sum to 0.
  auto fragmentless = candidate(windowOfPrecursor());
  // An empty set of fragments is a measurable case and overwrites the -1 with 0. A missing
  // fragment spectrum, as above, leaves the old value in place.
  fragmentless->setCorrelatedFragmentIDs({});
  fragmentless->setFragmentsIntensity(-1);
  fragmentless->updateIntensities();
  EXPECT_EQ(fragmentless->fragmentsIntensity(), 0);

  // A list without its group, or without a time, changes nothing.
  auto ungrouped = candidate(windowOfPrecursor());
  ungrouped->setPrecursorIntensity(-1);
  ungrouped->setFragmentsIntensity(-1);
  list->setPrecursorListGroup(nullptr);
  ungrouped->updateIntensities();
  // The group is put back before the time is removed. Otherwise the second call would stop at the
  // missing group again and say nothing about the time.
  list->setPrecursorListGroup(group);
  list->setRetentionTime(std::nullopt);
  ungrouped->updateIntensities();
  EXPECT_EQ(ungrouped->precursorIntensity(), -1);
  EXPECT_EQ(ungrouped->fragmentsIntensity(), -1);
}

}  // namespace
}  // namespace tessivane
