// A synthetic parallel-fragmentation run written as indexed mzML imports into the same run that
// the generator builds in the store: the same MS1 spectra, one selection per isolation window
// holding the same fragment spectra. Also the truth table and transition list beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rawforge/FormatImportTestFixture.h"
#include "rawforge/MZMLImportOperation.h"
#include "support/stored/ParallelFragmentationFiles.h"
#include "support/stored/ParallelFragmentationRun.h"

namespace tessivane {
namespace {

using testing::ParallelFragmentationRunSpec;

// What a run holds, in a form that compares across the two ways of making it.
struct RunContent {
  struct Points {
    double time = 0;
    std::vector<XYPoint> points;
  };
  struct Window {
    double mz = 0;
    double lowerOffset = 0;
    double upperOffset = 0;
    std::vector<Points> spectra;
  };
  bool parallelFragmentation = false;
  std::vector<Points> spectra;
  std::vector<Window> windows;
};

// A spectrum without a start time gets -1, which sorts before real times and stands apart from a
// start at 0.
RunContent::Points pointsOf(Spectrum& spectrum) {
  return RunContent::Points{spectrum.startX2().value_or(-1), spectrum.dataArray()};
}

// Copies the run into plain values and sorts them, so that two runs can be compared index by index
// whatever order the store returns. Values absent from the store read as 0, or as false for the
// flag, and members that are not of the class Spectrum are passed over.
RunContent contentOf(Chromatogram& run) {
  RunContent content;
  content.parallelFragmentation = run.parallelFragmentation().value_or(false);
  for (SpectrumSingle* single : run.spectrum())
    if (auto* spectrum = dynamic_cast<Spectrum*>(single)) content.spectra.push_back(pointsOf(*spectrum));
  for (PrecursorSelection* selection : run.precursorSelections()) {
    RunContent::Window window{selection->mz().value_or(0), selection->selectionLowerOffset().value_or(0),
                              selection->selectionUpperOffset().value_or(0), {}};
    for (FragmentSpectrum* spectrum : selection->fragmentSpectra()) window.spectra.push_back(pointsOf(*spectrum));
    content.windows.push_back(std::move(window));
  }
  // std::sort does not keep the order of equal elements, so the spectra of one list need distinct
  // times, and the windows distinct m/z values, for the two runs to line up.
  auto byTime = [](const RunContent::Points& a, const RunContent::Points& b) { return a.time < b.time; };
  std::sort(content.spectra.begin(), content.spectra.end(), byTime);
  for (RunContent::Window& window : content.windows) std::sort(window.spectra.begin(), window.spectra.end(), byTime);
  std::sort(content.windows.begin(), content.windows.end(),
            [](const RunContent::Window& a, const RunContent::Window& b) { return a.mz < b.mz; });
  return content;
}

// The ASSERT lines guard the indexing below them. A failed one leaves this function but not the
// test that called it, which goes on to its next check.
void expectSamePoints(const std::vector<RunContent::Points>& imported, const std::vector<RunContent::Points>& built) {
  ASSERT_EQ(imported.size(), built.size());
  for (std::size_t s = 0; s < built.size(); ++s) {
    // Times are compared in single precision, within the few units in the last place that
    // EXPECT_FLOAT_EQ allows.
    EXPECT_FLOAT_EQ(static_cast<float>(imported[s].time), static_cast<float>(built[s].time)) << s;
    ASSERT_EQ(imported[s].points.size(), built[s].points.size()) << "spectrum " << s;
    // The data points files keep intensities to a precision relative to the spectrum's largest.
    double largest = 0;
    // The largest intensity sets the tolerance for the whole spectrum: with a largest of 20000,
    // each intensity may be off by 2. The m/z tolerance is absolute.
    for (const XYPoint& point : built[s].points) largest = std::max(largest, point.y);
    for (std::size_t p = 0; p < built[s].points.size(); ++p) {
      EXPECT_NEAR(imported[s].points[p].x, built[s].points[p].x, 1e-4) << s << ", " << p;
      EXPECT_NEAR(imported[s].points[p].y, built[s].points[p].y, 1e-4 * largest) << s << ", " << p;
    }
  }
}

// A file that cannot be opened gives an empty list, which the callers' checks of the line count
// catch. A line break at the end of the file adds no empty line.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream stream(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Adds nothing of its own: the folder, the context, the library and the import helpers come from
// the fixture.
class ParallelFragmentationImportTest : public testing::FormatImportTestFixture {};

TEST_F(ParallelFragmentationImportTest, TheMzMLOfARunImportsIntoTheRunBuiltInTheStore) {
  const ParallelFragmentationRunSpec spec = ParallelFragmentationRunSpec::tiny();
  const std::filesystem::path file = folder_.path() / "parallel.mzML";
  ASSERT_TRUE(testing::writeParallelFragmentationMzML(spec, file).has_value());
  // The import encodes the points on the grids of the run's models, as the store build does.
  auto operation = std::make_shared<MZMLImportOperation>();
  operation->setSpectrumModel(spec.ms1Grid.spectrumModel());
  operation->setFragmentSpectrumModel(spec.fragmentGrid.spectrumModel());
  importWith<MZMLImportOperation>(file, {}, operation);
  ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
  ASSERT_TRUE(operation->importedChroID().has_value());

  Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  // The ID is taken before the reset because both runs are then looked up again by ID, instead of
  // being used through pointers from before it.
  const ManagedObjectID builtID = built->run->objectID();
  context().reset();
  // A failed lookup and an object of another class both end as a null pointer here, which the
  // assertions below report.
  auto* importedRun =
      dynamic_cast<Chromatogram*>(context().existingObjectWithID(*operation->importedChroID()).value_or(nullptr));
  auto* builtRun = dynamic_cast<Chromatogram*>(context().existingObjectWithID(builtID).value_or(nullptr));
  ASSERT_NE(importedRun, nullptr);
  ASSERT_NE(builtRun, nullptr);
  const RunContent imported = contentOf(*importedRun);
  const RunContent expected = contentOf(*builtRun);

  EXPECT_TRUE(imported.parallelFragmentation);
  EXPECT_TRUE(expected.parallelFragmentation);
  expectSamePoints(imported.spectra, expected.spectra);
  ASSERT_EQ(imported.windows.size(), 3u) << "one selection per window";
  ASSERT_EQ(expected.windows.size(), 3u);
  for (std::size_t w = 0; w < 3; ++w) {
    // expectSamePoints names just the spectrum and the point in its messages, so the trace adds
    // the window.
    SCOPED_TRACE(w);
    // Target and offsets have to match exactly, unlike the points, which are compared within a
    // tolerance.
    EXPECT_EQ(imported.windows[w].mz, expected.windows[w].mz);
    EXPECT_EQ(imported.windows[w].lowerOffset, expected.windows[w].lowerOffset);
    EXPECT_EQ(imported.windows[w].upperOffset, expected.windows[w].upperOffset);
    expectSamePoints(imported.windows[w].spectra, expected.windows[w].spectra);
  }
}

TEST_F(ParallelFragmentationImportTest, TheTruthAndTransitionsListEveryFragment) {
  const ParallelFragmentationRunSpec spec = ParallelFragmentationRunSpec::tiny();
  const std::filesystem::path truth = folder_.path() / "truth.tsv";
  const std::filesystem::path transitions = folder_.path() / "transitions.tsv";
  ASSERT_TRUE(testing::writeParallelFragmentationTruth(spec, truth).has_value());
  ASSERT_TRUE(testing::writeParallelFragmentationTransitions(spec, transitions).has_value());

  const std::vector<std::string> truthLines = linesOf(truth);
  // One header, then a line per fragment: 3 + 3 for the precursors, the same six that the
  // transition list holds, and 2 + 2 for the interferers, 11 lines in all.
  ASSERT_EQ(truthLines.size(), 1u + 3 + 3 + 2 + 2);
  // Whole lines are compared, so the column order, the tabs and the way numbers are printed are
  // fixed by this test too.
  EXPECT_EQ(truthLines[1], "precursor\t0\t412.71\t2\t0.8\t0.08\t0.5\t20000\t0\t300.15\t0.8");
  EXPECT_EQ(truthLines.back(), "interferer\t1\t462.9\t3\t1.6\t0.08\t0\t9000\t2\t702.4\t0.5");

  const std::vector<std::string> transitionLines = linesOf(transitions);
  ASSERT_EQ(transitionLines.size(), 1u + 3 + 3) << "the precursors' fragments, no interferer";
  // Just the first three column names are checked, so columns after them can change without
  // failing this line.
  EXPECT_TRUE(transitionLines[0].starts_with("PrecursorMz\tProductMz\tLibraryIntensity"));
  EXPECT_EQ(transitionLines[4], "437.23\t350.19\t9000\t1.2\tPEPTIDECK\t2\tSYNTHETIC\tprecursor_1\tprecursor_1_0\t0");
}

}  // namespace
}  // namespace tessivane
