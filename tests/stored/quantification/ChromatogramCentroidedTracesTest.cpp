// The chromatogram of a centroided m/z and the new trace made of it, on synthetic runs.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "stored/ChromatogramSpectrum.h"
#include "stored/quantification/ChromatogramCentroidedTraces.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

using testing::SyntheticIon;
using testing::SyntheticRunSpec;

// The ion lies on a sampled time: start times run from 1.0 in steps of 0.05, so 2.0 is the start
// of the 21st of the 41 spectra and the true maximum of the trace.
constexpr double tracedIonMz = 401.0;
constexpr double tracedApexTime = 2.0;

// Builds and saves a run with a single ion whose intensity at each point can be recomputed from
// the spec. The tests ask for the trace near an m/z and time, then compare its points, the m/z it
// settled on and its integration interval with that spec, and look in the derived folder for files
// left behind.
class ChromatogramCentroidedTracesTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    // The spec has to be complete before the run is written from it. It stays in the fixture
    // because the tests work out their expected values from it.
    spec_.startTimes = testing::evenStartTimes(41, 1.0, 0.05);
    spec_.ions = {SyntheticIon{.mz = tracedIonMz, .apexTime = tracedApexTime, .timeSigma = 0.15, .height = 2000.0}};
    run_ = savedRun(spec_).run;
    ASSERT_NE(run_, nullptr);
  }

  // Bundles the returned points with the two values that the function writes through pointers.
  struct Trace {
    Expected<std::vector<XYPoint>> points;
    double centroidedX = 0.0;
    Interval interval;
  };
  Trace trace(double mz, double time, double width) {
    // The start values of -1 reveal a call that leaves its outputs unwritten. Even for a request
    // at m/z -1 the interval tells them apart, since its length must become 0.
    Trace result{std::vector<XYPoint>{}, -1.0, Interval{-1.0, -1.0}};
    result.points = chromatogramDataPointsForCentroidedXNearXAtX2WithX2WidthCentroidedXIntegrationInterval(
        *run_, mz, time, width, &result.centroidedX, &result.interval);
    return result;
  }

  // The files of the run's "derived" folder.
  std::vector<std::string> derivedFiles() {
    // A folder that cannot be resolved or does not exist gives the same empty list as a folder
    // without files. Directory order is unspecified, so callers compare with at most one name.
    std::vector<std::string> names;
    Expected<std::string> folder = library().relativePathForSpectrumFolderOfChromatogram(
        run_->dataFolderRelativePath(), run_->chromatogramName(), false);
    if (!folder) return names;
    Expected<std::filesystem::path> url = library().URLForRelativePath(*folder);
    if (!url || !std::filesystem::exists(*url)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(*url))
      names.push_back(entry.path().filename().string());
    return names;
  }

  SyntheticRunSpec spec_;
  Chromatogram* run_ = nullptr;
};

TEST_F(ChromatogramCentroidedTracesTest, SumsTheCentroidsOnTheMZOfEachSpectrumOfTheWindow) {
  // Asked a little off the ion: the m/z moves onto its centroid.
  const Trace found = trace(tracedIonMz + 0.01, tracedApexTime, 0.5);
  ASSERT_TRUE(found.points.has_value()) << found.points.error().description();
  EXPECT_NEAR(found.centroidedX, tracedIonMz, 0.002);
  // The interval reaches one peak width to either side of the centroided m/z, so half its length
  // is the width.
  const double peakWidth = found.interval.length / 2.0;
  EXPECT_GT(peakWidth, 0.0);
  EXPECT_NEAR(found.interval.location, found.centroidedX - peakWidth, 1e-12);

  // The spectra from 1.75 to 2.25 minutes, one point each at its start time.
  ASSERT_EQ(found.points->size(), 11u);
  for (std::size_t k = 0; k < found.points->size(); ++k)
    EXPECT_NEAR((*found.points)[k].x, 1.75 + 0.05 * static_cast<double>(k), 1e-9);
  const auto apex = std::max_element(found.points->begin(), found.points->end(),
                                     [](const XYPoint& a, const XYPoint& b) { return a.y < b.y; });
  EXPECT_NEAR(apex->x, tracedApexTime, 1e-9);
  // A centroid carries the peak's summed intensity: the apex spectrum's points around the ion.
  double apexSum = 0.0;
  // The expected sum is worked out from the spec over eleven grid points around the ion,
  // independently of the stored spectra. The comparison allows 1 % for the centroiding.
  for (std::size_t i = 95; i <= 105; ++i) apexSum += testing::syntheticIntensity(spec_, spec_.grid.mzAt(i), tracedApexTime);
  EXPECT_NEAR(apex->y, apexSum, 0.01 * apexSum);

  // The temporary summed spectrum is gone from the run; after the save no file of it remains.
  EXPECT_TRUE(run_->spectrumDerived().empty());
  save();
  EXPECT_TRUE(derivedFiles().empty());
}

// The m/z moves to a nearby centroid only within a limit of one and a half peak widths. The width
// is first measured on the ion, then the request is placed 1.6 widths above it, just past the
// limit, and must come back exactly as asked.
TEST_F(ChromatogramCentroidedTracesTest, MZStaysWhenTheNearbyCentroidsLieFurtherThanOneAndAHalfWidthsBelow) {
  const Trace onIon = trace(tracedIonMz, tracedApexTime, 0.2);
  ASSERT_TRUE(onIon.points.has_value());
  const double peakWidth = onIon.interval.length / 2.0;
  const double asked = tracedIonMz + 1.6 * peakWidth;
  const Trace above = trace(asked, tracedApexTime, 0.2);
  ASSERT_TRUE(above.points.has_value());
  EXPECT_EQ(above.centroidedX, asked);
  EXPECT_NEAR(above.interval.location, asked - above.interval.length / 2.0, 1e-12);
}

// The last spectrum starts at 1.0 + 40 * 0.05 = 3.0 minutes. A window around minute 50 would hold
// no spectrum, so the time is brought back to the end of the run first.
TEST_F(ChromatogramCentroidedTracesTest, TimeOutsideTheRunIsLimitedToIt) {
  const Trace late = trace(tracedIonMz, 50.0, 0.2);
  ASSERT_TRUE(late.points.has_value());
  ASSERT_FALSE(late.points->empty());
  EXPECT_NEAR(late.points->back().x, spec_.startTimes.back(), 1e-9);
}

// An m/z of zero or below and a negative time width are errors. For a bad m/z the outputs are
// still written: the m/z as asked and an interval of length 0.
TEST_F(ChromatogramCentroidedTracesTest, BadRequestsAreErrorsAndLeaveNothingBehind) {
  for (const double mz : {-1.0, 0.0}) {
    const Trace bad = trace(mz, tracedApexTime, 0.2);
    ASSERT_FALSE(bad.points.has_value()) << mz;
    EXPECT_EQ(bad.points.error().code(), 103);
    EXPECT_EQ(bad.centroidedX, mz);
    EXPECT_EQ(bad.interval, (Interval{mz, 0.0}));
  }
  EXPECT_FALSE(trace(tracedIonMz, tracedApexTime, -0.1).points.has_value());

  // Making a trace from a bad request returns an object rather than null; callers recognise it by
  // its selection info.
  ChromatogramSpectrum* none = newChromatogramForCentroidedXNearXAtX2WithX2Width(*run_, -1.0, tracedApexTime, 0.2);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->selectionInfo(), "null chromatogram");
}

// A run without spectra is not an error: the points are present but empty, the m/z stays as asked
// and the interval has no width. The trace made from it is the same placeholder as for a bad
// request.
TEST_F(ChromatogramCentroidedTracesTest, RunWithoutSpectraGivesNoPoints) {
  Chromatogram* empty = newRun();
  double centroidedX = 0.0;
  Interval interval;
  const Expected<std::vector<XYPoint>> points =
      chromatogramDataPointsForCentroidedXNearXAtX2WithX2WidthCentroidedXIntegrationInterval(
          *empty, tracedIonMz, tracedApexTime, 0.2, &centroidedX, &interval);
  ASSERT_TRUE(points.has_value());
  EXPECT_TRUE(points->empty());
  EXPECT_EQ(centroidedX, tracedIonMz);
  EXPECT_EQ(interval, (Interval{tracedIonMz, 0.0}));
  ChromatogramSpectrum* trace =
      newChromatogramForCentroidedXNearXAtX2WithX2Width(*empty, tracedIonMz, tracedApexTime, 0.2);
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->selectionInfo(), "null chromatogram");
}

TEST_F(ChromatogramCentroidedTracesTest, NewTraceHoldsThePointsInItsMassChromatogramFile) {
  // The same request is made twice, first for the bare points and then for the stored trace, so
  // the two can be compared value by value.
  const Trace expected = trace(tracedIonMz, tracedApexTime, 0.5);
  ASSERT_TRUE(expected.points.has_value());
  ChromatogramSpectrum* made =
      newChromatogramForCentroidedXNearXAtX2WithX2Width(*run_, tracedIonMz, tracedApexTime, 0.5);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->chromatogramDerived(), run_);
  EXPECT_EQ(made->polarity(), run_->spectrumPolarity());
  const double half = expected.interval.length / 2.0;
  EXPECT_EQ(made->selectionInfo(), fmt::format("{:.2f}±{:.2f}", expected.centroidedX, half));
  EXPECT_EQ(made->startX2(), expected.interval.location);
  EXPECT_EQ(made->endX2(), expected.interval.end());
  ASSERT_TRUE(made->dataFileRelativePath().has_value());
  // The expected name takes the finished trace as an argument, so it can be built only after the
  // trace was made.
  const std::string fileName = derivedDataFileName("massChromatogram-40100", *made);
  EXPECT_EQ(std::filesystem::path(*made->dataFileRelativePath()).filename(), fileName);
  // The range from 0 to 100 minutes covers the whole run, so equal sizes rule out both lost and
  // additional points.
  const std::vector<XYPoint> stored = dataArrayBetweenXAndX(*made, 0.0, 100.0);
  ASSERT_EQ(stored.size(), expected.points->size());
  for (std::size_t k = 0; k < stored.size(); ++k) {
    EXPECT_NEAR(stored[k].x, (*expected.points)[k].x, 1e-4);
    // The tolerance follows the intensity; the small constant keeps it above zero where a point
    // has no intensity.
    EXPECT_NEAR(stored[k].y, (*expected.points)[k].y, 1e-3 * (*expected.points)[k].y + 1e-6);
  }
  save();
  // Exactly one file may remain, which also shows that the temporary summed spectrum left none.
  EXPECT_EQ(derivedFiles(), std::vector<std::string>{fileName});
}

}  // namespace
}  // namespace tessivane
