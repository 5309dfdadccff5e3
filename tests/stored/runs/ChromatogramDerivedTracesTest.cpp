// Traces and placeholders derived from a run: the flat null chromatogram over the run's time,
// the flat null spectra over its m/z range, and the recount of its members.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "stored/runs/LinkedSpectraTrace.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane {
namespace {

// Each test builds its own run in the store through the helpers of the base fixture. Those that
// derive a trace from real spectra first link them with
// generateSerialSpectrumRelationshipWithImportManager and then call analyzeForDeltaTimeMin, in
// that order.
class ChromatogramDerivedTracesTest : public testing::RunStoreTest {
protected:
  void save() { RunStoreTest::save(); }

  // Sets nothing but the end of the m/z range and the owning run. That is enough for the null
  // spectrum's range and the recount; tests that need start times and intensities use addSpectraAt
  // instead.
  Spectrum* addSpectrum(Chromatogram* run, double endX) {
    auto* spectrum = *context().insertNewObject<Spectrum>("Spectrum");
    spectrum->setEndX(endX);
    spectrum->setChromatogramNative(run);
    return spectrum;
  }
};

// The inner points sit at 0.1 % and 99.9 % of the duration, so 20 min gives 0, 0.02, 19.98 and 20.
// The comparison is exact, which is why the expected positions are written as products instead of
// rounded literals.
TEST_F(ChromatogramDerivedTracesTest, NullChromatogramSpansTheRun) {
  Chromatogram* run = newRun();
  run->setDuration(20.0);
  EXPECT_EQ(nullChromatogramData(*run),
            (std::vector<XYPoint>{{0.0, 1e-10}, {0.001 * 20.0, 0.0}, {0.999 * 20.0, 0.0}, {20.0, 1e-10}}));
  run->setDuration(0.0);
  EXPECT_EQ(nullChromatogramData(*run).back(), (XYPoint{1.0, 1e-10})) << "a run of duration 0 spans 0 to 1";
  const NullChromatogramDataPoints points = nullChromatogramDataPoints(*run);
  EXPECT_EQ(points.xValues, (std::vector<double>{0.0, 0.001, 0.999, 1.0}));
  EXPECT_EQ(points.yValues, (std::vector<double>{1e-10, 0.0, 0.0, 1e-10}));
  // yMax is 0 although the two end points are 1e-10: it is not the maximum of yValues.
  EXPECT_EQ(points.yMax, 0.0);
}

// The waiting trace reads back as its four points, zeros included, whatever the run's time grid:
// with fewer the pane draws a slope where the trace is flat.
TEST_F(ChromatogramDerivedTracesTest, NullChromatogramReadsBackItsFourPoints) {
  struct Case {
    const char* what;
    std::vector<double> starts;
    double duration;
  };
  // For a 30 min run the second point lies at 0.001 * 30 = 0.03 min, less than a third of the 0.1
  // min spacing, so snapping it to that spacing would merge it with the first point. The last case
  // has its first spectrum at 15 min, where a trace starting at 0 has to reach far back before the
  // spectra.
  const Case cases[] = {
      {"no spectra", {}, 30.0},
      {"spectra 0.1 min apart: a grid coarser than a thousandth of the run", {1.0, 1.1, 1.2, 1.3}, 30.0},
      {"spectra 2 s apart on a long run", {0.5, 0.533, 0.567}, 60.0},
      {"a first spectrum late in the run", {15.0, 15.1, 15.2}, 30.0},
  };
  for (const Case& c : cases) {
    Chromatogram* run = newRun();
    addSpectraAt(run, c.starts);
    save();
    generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
    analyzeForDeltaTimeMin(*run);
    // Set after the linking and the analysis, so that nullChromatogram works with the duration of
    // the case whatever those steps did to the run.
    run->setDuration(c.duration);
    ChromatogramSpectrum* trace = nullChromatogram(*run);
    ASSERT_NE(trace, nullptr) << c.what;
    save();
    // Refreshing after the save makes the trace answer from what was stored, not from points it
    // may still hold in memory.
    ASSERT_TRUE(context().refreshObject(trace).has_value());
    const std::vector<XYPoint> read = trace->dataArray();
    ASSERT_EQ(read.size(), 4U) << c.what;
    EXPECT_EQ(read[1].y, 0.0) << c.what;
    EXPECT_EQ(read[2].y, 0.0) << c.what;
    // The tolerance is a millionth of 1e-10: rounding in storage passes, but an end point that was
    // flattened to 0 does not.
    for (const XYPoint& end : {read.front(), read.back()}) EXPECT_NEAR(end.y, 1e-10, 1e-16) << c.what;
    // Strictly increasing times rule out four points of which two share a position.
    for (std::size_t i = 1; i < read.size(); ++i) EXPECT_LT(read[i - 1].x, read[i].x) << c.what;
    EXPECT_NEAR(read.back().x, c.duration, 0.1) << c.what << ": the trace spans the run";
    EXPECT_LE(read.front().x, c.starts.empty() ? 0.0 : c.starts.front()) << c.what;
  }
}

// The inner points lie 1 % of the span after the start and 0.1 % of it before the end. From 0 to
// 100 that gives 1 and 99.9; from 100 to 1100, a span of 1000, it gives 110 and 1099.
TEST_F(ChromatogramDerivedTracesTest, NullSpectrumRunsFromGridZeroToTheSpectraEnd) {
  Chromatogram* run = newRun();
  EXPECT_EQ(nullSpectrumDataPoints(*run), (std::vector<XYPoint>{{0.0, 1.0}, {1.0, 0.001}, {99.9, 0.001}, {100.0, 1.0}}))
      << "no model, no spectra: 0 to 100";
  auto model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  // The first coefficient is the m/z at grid position 0, so the null spectrum now starts at 100
  // instead of 0.
  model->setXAxisModelCoefficients({100.0, 0.01});
  run->setSpectrumModel(model);
  for (int i = 0; i < 3; ++i) addSpectrum(run, 1100.0);
  const std::vector<XYPoint> points = nullSpectrumDataPoints(*run);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_DOUBLE_EQ(points[0].x, 100.0);
  EXPECT_DOUBLE_EQ(points[1].x, 110.0);
  EXPECT_DOUBLE_EQ(points[2].x, 1099.0);
  EXPECT_DOUBLE_EQ(points[3].x, 1100.0);
  EXPECT_EQ(nullFragmentSpectrumDataPoints(*run).back().x, 1100.0) << "too few fragment spectra: the MS1 ones";
}

// An end of 0.5 is not used as the range; the result is the same end of 100 as for a run without
// spectra.
TEST_F(ChromatogramDerivedTracesTest, SpectraEndingBelowOneEndAtOneHundred) {
  Chromatogram* run = newRun();
  addSpectrum(run, 0.5);
  EXPECT_EQ(nullSpectrumDataPoints(*run).back().x, 100.0);
}

// Two traces of the same kind from the same run must not share a file, or deleting one would take
// away the data of the other.
TEST_F(ChromatogramDerivedTracesTest, EveryTraceHasAFileOfItsOwnThatGoesOnlyWithIt) {
  Chromatogram* run = newRun();
  addSpectraAt(run, {1.0, 1.5, 2.0});
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  analyzeForDeltaTimeMin(*run);
  ChromatogramSpectrum* first = totalIonChromatogram(*run);
  ChromatogramSpectrum* second = totalIonChromatogram(*run);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(fileName(*first), derivedDataFileName("totalIonChromatogram", *first));
  EXPECT_EQ(fileName(*second), derivedDataFileName("totalIonChromatogram", *second));
  EXPECT_NE(fileName(*first), fileName(*second));
  // The spectra sum to 100 plus their start time, so each y value shows which spectrum it came
  // from.
  EXPECT_EQ(first->dataArray(), (std::vector<XYPoint>{{1.0, 101.0}, {1.5, 101.5}, {2.0, 102.0}}));
  save();
  // Both paths are copied while the traces exist, because the first one can't be asked for its
  // path once it is deleted.
  const std::filesystem::path firstFile = *first->dataFileURL();
  const std::filesystem::path secondFile = *second->dataFileURL();
  ASSERT_TRUE(std::filesystem::exists(firstFile));
  ASSERT_TRUE(context().deleteObject(first).has_value());
  save();
  EXPECT_FALSE(std::filesystem::exists(firstFile));
  EXPECT_TRUE(std::filesystem::exists(secondFile)) << "another trace's file stays";
}

// The name is the kind, a hyphen and the primary key of the row, so key 7 would give
// "spectrum-1125-7". A kind may contain hyphens and digits itself.
TEST_F(ChromatogramDerivedTracesTest, DerivedFilesAreNamedAfterTheirKindAndRow) {
  Chromatogram* run = newRun();
  EXPECT_EQ(derivedDataFileName("spectrum-1125", *run), fmt::format("spectrum-1125-{}", run->objectID().primaryKey()));
  // Two placeholders of one run: each keeps a file of its own, the first is not overwritten.
  Spectrum* first = nullSpectrum(*run);
  Spectrum* second = nullSpectrum(*run);
  ChromatogramSpectrum* trace = nullChromatogram(*run);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(trace, nullptr);
  struct Case {
    SpectrumSingle* made;
    const char* kind;
  };
  // The base class pointer lets spectra and the chromatogram trace go through the same checks.
  for (const Case& c : {Case{first, "nullSpectrum"}, Case{second, "nullSpectrum"}, Case{trace, "nullChromatogram"}}) {
    EXPECT_EQ(fileName(*c.made), derivedDataFileName(c.kind, *c.made));
    ASSERT_TRUE(c.made->dataFileURL().has_value());
    EXPECT_TRUE(std::filesystem::exists(*c.made->dataFileURL())) << c.kind;
  }
  EXPECT_FALSE(first->dataArray().empty()) << "the first placeholder's points are still there";
}

TEST_F(ChromatogramDerivedTracesTest, TraceAnswersAsATraceThroughTheSpectrumBase) {
  Chromatogram* run = newRun();
  addSpectraAt(run, {1.0, 1.5, 2.0});
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  analyzeForDeltaTimeMin(*run);
  ChromatogramSpectrum* trace = totalIonChromatogram(*run);
  ASSERT_NE(trace, nullptr);
  // 7.0 is far from the 0.5 min spacing of the spectra, so the answer below can only come from
  // this value and not from the time grid.
  trace->setDeltaXMin(7.0);
  // Calling through the base reference shows that both methods dispatch to the trace's own
  // versions; without that, code holding a SpectrumSingle would get a spectrum's answers.
  const SpectrumSingle& base = *trace;
  EXPECT_EQ(base.xUncertaintyAtX(1.5), 7.0);
  EXPECT_EQ(base.nullSpectrumDataPoints(), trace->nullSpectrumDataPoints());
}

TEST_F(ChromatogramDerivedTracesTest, AChainShorterThanTheSpectraAddsNoZeroPoints) {
  Chromatogram* run = newRun();
  addSpectraAt(run, {1.0, 1.5, 2.0});
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  addSpectraAt(run, {2.5});  // not linked into the chain
  // The count passed is 4 but the chain ends after 3 spectra. The walk has to stop at the end of
  // the chain and return 3 points, not fill the fourth with zeros.
  const std::vector<XYPoint> trace =
      traceOfLinkedSpectra(firstSpectrum(*run), run->spectrum().size(), LinkedSpectraValue::ySum);
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace.back().x, 2.0);
  EXPECT_GT(trace.back().y, 0.0);
}

TEST_F(ChromatogramDerivedTracesTest, TracesCarryTheirMarkersSelectionAndPolarity) {
  Chromatogram* run = newRun();
  addSpectraAt(run, {1.0, 2.0});  // negative scans
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  analyzeForDeltaTimeMin(*run);
  struct Case {
    const char* what;
    ChromatogramSpectrum* trace;
    // Expected for both startX2 and endX2; the null traces leave the two unset.
    std::optional<double> marker;
    std::string selectionInfo;
    // Unset and false are different answers here: the base peak and total ion traces leave the
    // flag unset, while the null chromatogram sets it to false.
    std::optional<bool> isFragment;
    std::string name;
  };
  // All four traces are made here, before the loop checks them for null. The checks after the loop
  // pick entries 0 and 2 by position, so a reordering has to change those as well.
  const Case cases[] = {
      {"base peak", basePeakChromatogram(*run), ChromatogramSpectrum::basePeakMarker, "base peak chromatogram",
       std::nullopt, "Base Peak Chromatogram"},
      {"total ion", totalIonChromatogram(*run), ChromatogramSpectrum::totalIonMarker, "total ion chromatogram",
       std::nullopt, "Total Ion Chromatogram"},
      {"null", nullChromatogram(*run), std::nullopt, "null chromatogram", false, ""},
      {"null fragment", nullFragmentChromatogram(*run), std::nullopt, "null fragment chromatogram", true,
       "Multiple Ion Frag. Chrom."},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.trace, nullptr) << c.what;
    EXPECT_EQ(c.trace->startX2(), c.marker) << c.what;
    EXPECT_EQ(c.trace->endX2(), c.marker) << c.what;
    EXPECT_EQ(c.trace->selectionInfo(), c.selectionInfo) << c.what;
    EXPECT_EQ(c.trace->isFragmentChromatogram(), c.isFragment) << c.what;
    EXPECT_EQ(c.trace->descriptiveName(), c.name) << c.what;
    EXPECT_EQ(c.trace->polarity(), false) << c.what << ": the run's polarity";
    EXPECT_EQ(c.trace->chromatogram(), run) << c.what;
  }
  EXPECT_EQ(cases[0].trace->dataArray(), (std::vector<XYPoint>{{1.0, 50.5}, {2.0, 51.0}}));
  // The sum is exactly 0 even though the end points carry 1e-10, while the points themselves
  // remain readable.
  EXPECT_EQ(cases[2].trace->ySum(), 0.0) << "a placeholder reads as empty";
  EXPECT_FALSE(cases[2].trace->dataArray().empty());
  Spectrum* placeholder = nullSpectrum(*run);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->polarity(), true) << "a null spectrum is positive whatever the run";
  EXPECT_FALSE(placeholder->isPermanent());
  EXPECT_EQ(placeholder->yMax(), 0.0);
}

TEST_F(ChromatogramDerivedTracesTest, FragmentTracesOnlyForParallelFragmentation) {
  Chromatogram* run = newRun();
  newFragmentSpectrum(run, 1.0, {});
  // Counted before the refused calls, so that a trace inserted and then abandoned would show up
  // even though nullptr is returned.
  const std::size_t derivedBefore = run->spectrumDerived().size();
  EXPECT_EQ(basePeakFragmentChromatogram(*run), nullptr);
  EXPECT_EQ(totalFragmentIonChromatogram(*run), nullptr);
  EXPECT_EQ(run->spectrumDerived().size(), derivedBefore) << "nothing is made";
  // The run and its fragment spectrum stay the same; the flag alone decides whether a trace is
  // made.
  run->setParallelFragmentation(true);
  ChromatogramSpectrum* trace = basePeakFragmentChromatogram(*run);
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->isFragmentChromatogram(), true);
  EXPECT_EQ(trace->descriptiveName(), "Base Peak Frag. Chrom.");
  PrecursorSelection* selection = newSelection(run);
  FragmentSpectrum* placeholder = nullFragmentSpectrumForPrecursors(*run, {selection});
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->precursorSelections(), (std::vector<PrecursorSelection*>{selection}));
  EXPECT_EQ(fileName(*placeholder), derivedDataFileName("nullFragmentSpectrum", *placeholder));
}

// Neither call returns null for an empty run, but the results differ: the total ion trace answers
// with four placeholder points, while the base peak trace has no data file, so its path must be
// checked before use.
TEST_F(ChromatogramDerivedTracesTest, RunWithoutSpectraGivesPlaceholderTraces) {
  Chromatogram* run = newRun();
  analyzeForDeltaTimeMin(*run);
  ChromatogramSpectrum* total = totalIonChromatogram(*run);
  ASSERT_NE(total, nullptr);
  const std::vector<XYPoint> points = total->dataArray();
  ASSERT_EQ(points.size(), 4u) << "the trace's placeholder points";
  EXPECT_EQ(points.front().x, 0.0);
  ChromatogramSpectrum* basePeak = basePeakChromatogram(*run);
  ASSERT_NE(basePeak, nullptr);
  EXPECT_EQ(basePeak->dataFileRelativePath(), std::nullopt) << "no pairs, no file";
}

// The two kinds are counted apart: the fragment spectrum does not add to numberOfSpectra, which
// stays 2 and not 3.
TEST_F(ChromatogramDerivedTracesTest, RefreshMembersCount) {
  Chromatogram* run = newRun();
  addSpectrum(run, 500.0);
  addSpectrum(run, 500.0);
  newFragmentSpectrum(run, 1.0, {});
  refreshMembersCount(*run);
  EXPECT_EQ(run->numberOfSpectra(), 2);
  EXPECT_EQ(run->numberOfFragmentSpectra(), 1);
}

}  // namespace
}  // namespace tessivane
