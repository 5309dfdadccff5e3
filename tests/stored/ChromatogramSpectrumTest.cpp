// A chromatogram trace stored as a spectrum: its time grid, placeholder points, uncertainty,
// writers, names and descriptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane {
namespace {

// The tests build a run, add spectra at chosen times and, where a measured time step matters,
// generate the serial spectra and then analyse the step. Only after that do they ask a trace for
// its grid or write points to it.
class ChromatogramSpectrumTest : public testing::RunStoreTest {
protected:
  // Sets nothing but the run, so bounds, names and the smallest step are still unset when a test
  // starts. Null is allowed and gives a trace without a run.
  ChromatogramSpectrum* newTrace(Chromatogram* run) {
    auto* trace = *context().insertNewObject<ChromatogramSpectrum>("ChromatogramSpectrum");
    trace->setChromatogramDerived(run);
    return trace;
  }
};

TEST_F(ChromatogramSpectrumTest, TimeGridStartsTenMinutesBeforeTheRunNotBelowZero) {
  // A start at 25 gives a grid from 25 - 10 = 15; a start at 5 would give -5 and is held at 0.
  for (auto [firstStart, x0] : {std::pair{5.0, 0.0}, std::pair{25.0, 15.0}}) {
    Chromatogram* run = newRun();
    addSpectraAt(run, {firstStart, firstStart + 0.02});
    generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
    // This call gives the run its step, here 0.02 from the two start times. Without it the grid
    // would use the fallback step.
    analyzeForDeltaTimeMin(*run);
    const std::shared_ptr<const SpectrumModel> model = newTrace(run)->spectrumModel();
    ASSERT_NE(model, nullptr);
    EXPECT_DOUBLE_EQ(model->xForIndex(0), x0) << "first start " << firstStart;
    EXPECT_NEAR(model->xForIndex(1) - model->xForIndex(0), 0.02, 1e-12);
  }
}

TEST_F(ChromatogramSpectrumTest, ARunWithoutATimeStepYetGetsTheFallbackStep) {
  Chromatogram* run = newRun();
  // The spectra lie 0.02 apart, but the step is not analysed, so the run has none and the grid
  // steps by 0.001 instead.
  addSpectraAt(run, {5.0, 5.02});
  ASSERT_FALSE(run->deltaTimeMin().has_value());
  const std::shared_ptr<const SpectrumModel> model = newTrace(run)->spectrumModel();
  EXPECT_NEAR(model->xForIndex(1) - model->xForIndex(0), 0.001, 1e-12) << "never a grid step of 0";
}

TEST_F(ChromatogramSpectrumTest, TraceWithoutRunHasADefaultModelAndPlaceholderFromZeroToOne) {
  ChromatogramSpectrum* trace = newTrace(nullptr);
  // Either form of a default model passes: no coefficients at all, or a linear coefficient of 0.
  EXPECT_TRUE(trace->spectrumModel()->xAxisModelCoefficients().empty() || trace->spectrumModel()->c1() == 0.0);
  // The placeholder has intensity 1 at both ends and drops to 0.001 at 0.01 inside each end.
  EXPECT_EQ(trace->nullSpectrumDataPoints(),
            (std::vector<XYPoint>{{0.0, 1.0}, {0.01, 0.001}, {0.99, 0.001}, {1.0, 1.0}}));
  EXPECT_EQ(trace->importDataPointsDataToRelativeFilePath({}, "trace"), false) << "no points, nothing written";
  EXPECT_EQ(trace->dataFileRelativePath(), std::nullopt);
}

TEST_F(ChromatogramSpectrumTest, UncertaintyNeverFallsBelowTheSmallestStep) {
  Chromatogram* run = newRun();
  addSpectraAt(run, {1.0, 1.01});
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  analyzeForDeltaTimeMin(*run);
  ChromatogramSpectrum* trace = newTrace(run);
  // No smallest step is set yet, so the uncertainty is the spacing of the two spectra, 1.01 - 1.0
  // = 0.01.
  EXPECT_NEAR(trace->xUncertaintyAtX(1.0), 0.01, 1e-9);
  // The larger value wins: 0.5 set here against 0.01 measured gives 0.5.
  trace->setDeltaXMin(0.5);
  EXPECT_EQ(trace->xUncertaintyAtX(1.0), 0.5);
}

TEST_F(ChromatogramSpectrumTest, ZeroIntensitiesAreKept) {
  Chromatogram* run = newRun();
  addSpectraAt(run, {1.0, 1.1, 1.2});
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  analyzeForDeltaTimeMin(*run);
  ChromatogramSpectrum* trace = newTrace(run);
  // The zeros sit at both ends, where trimming empty points would shorten the trace from three
  // points to one.
  const std::vector<XYPoint> points{{1.0, 0.0}, {1.1, 5.0}, {1.2, 0.0}};
  ASSERT_EQ(trace->importDataPointsDataToRelativeFilePath(points, "/MassSpectrometry Data/trace"), true);
  EXPECT_EQ(trace->dataArray().size(), 3u);
}

TEST_F(ChromatogramSpectrumTest, WrittenPointsKeepTheTimeGridOfTheirWrite) {
  Chromatogram* run = newRun();
  addSpectraAt(run, {1.0, 1.1, 1.2});
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  analyzeForDeltaTimeMin(*run);
  ChromatogramSpectrum* trace = newTrace(run);
  // The model read from the run is computed for the caller and not stored on the trace; the write
  // below is what attaches one.
  EXPECT_EQ(trace->mySpectrumModel(), nullptr) << "reading the grid keeps nothing";
  const std::vector<XYPoint> points{{1.0, 2.0}, {1.1, 5.0}, {1.2, 3.0}};
  ASSERT_EQ(trace->importDataPointsDataToRelativeFilePath(points, "/MassSpectrometry Data/grid-trace"), true);
  ASSERT_NE(trace->mySpectrumModel(), nullptr);
  // The run's step was 0.1 at the write. A grid taken from the run now would step by 0.05, so
  // reading 0.1 proves that the trace uses its own model.
  run->setDeltaTimeMin(0.05);
  EXPECT_NEAR(trace->spectrumModel()->xForIndex(1) - trace->spectrumModel()->xForIndex(0), 0.1, 1e-9)
      << "the written file's grid, not the run's new one";
  ASSERT_EQ(trace->dataArray().size(), 3u);
  EXPECT_NEAR(trace->dataArray()[1].x, 1.1, 1e-6);
}

TEST_F(ChromatogramSpectrumTest, NamesAndDescriptions) {
  Chromatogram* run = newRun();
  run->setChromatogramName("ABCDEFGH");
  ChromatogramSpectrum* trace = newTrace(run);
  trace->setStartX(1.0);
  trace->setEndX(2.5);
  // Bounds of 500 and 500 print as one value; once the end becomes 501, both are printed.
  trace->setStartX2(500.0);
  trace->setEndX2(500.0);
  EXPECT_EQ(trace->descriptiveName(), "Extr. Chrom. - m/z: 500.0") << "equal bounds shown once";
  trace->setEndX2(501.0);
  trace->setIsFragmentChromatogram(true);
  EXPECT_EQ(trace->descriptiveName(), "Extr. Frag. Chrom. - m/z: 500.0 - 501.0");
  trace->setSpectrumName("mine");
  PrecursorSelection* selection = newSelection(run, 600.0);
  trace->setPrecursorSelection(selection);
  // The parts follow a fixed order: kind, m/z range, precursor selection, then the trace's own
  // name.
  EXPECT_EQ(trace->descriptiveName(), "Extr. Frag. Chrom. - m/z: 500.0 - 501.0, Prec. Selection: 600, mine");
  // The m/z is the middle of the range, (500 + 501) / 2 = 500.50. The eight-letter run name is cut
  // to its first and last three letters around an ellipsis, while the six-letter name below stays
  // whole.
  EXPECT_EQ(trace->shortObjectDescription(), "(1.00 - 2.50) ABC\u2026FGH: 500.50");
  EXPECT_EQ(trace->objectDescription(), "time range (min): 1.00 - 2.50 Chrom. : ABCDEFGH, m/z: 500.50");
  run->setChromatogramName("ABCDEF");
  EXPECT_EQ(trace->shortObjectDescription(), "(1.00 - 2.50) ABCDEF: 500.50");
  // An interval holds a start and a length, not two ends: 500 to 501 is {500, 1}, and 1.0 to 2.5
  // is {1.0, 1.5}.
  EXPECT_EQ(trace->mzRange(), (Interval{500.0, 1.0}));
  EXPECT_EQ(trace->timeRange(), (Interval{1.0, 1.5}));
  EXPECT_EQ(trace->kindOfObject(), "Chromatogram Spectrum");
  std::vector<std::string> names;
  for (const PropertyDescriptor& row : trace->propertiesDescription()) names.push_back(row.propertyName());
  EXPECT_NE(std::find(names.begin(), names.end(), "Selected Mass Range(s): "), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Is Fragment Chrom. :"), names.end());
  ASSERT_GE(names.size(), 2u);
  // These two rows are checked by position from the end, so a row appended after the run breaks
  // the test; the rows above may stand anywhere.
  EXPECT_EQ(names[names.size() - 2], "Precursor Selection: ");
  EXPECT_EQ(names.back(), "Underlying Chrom.: ") << "the selection comes before the run";
}

}  // namespace
}  // namespace tessivane
