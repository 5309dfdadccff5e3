// The chromatographic peak match of a spectrum's peaks to a reference trace: the distance of one
// trace, the ranking, and the answers of MS1 and fragment spectra of synthetic runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "stored/quantification/ChromatographicPeakMatch.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

using Trace = std::vector<XYPoint>;

TEST(CurveDistance, ScalesTheTraceToTheReferenceOverTheComparedStretch) {
  struct Case {
    const char* what;
    Trace reference;
    Trace trace;
    double distance;
  };
  const Trace peak{{0, 0}, {1, 10}, {2, 0}};
  const Trace ramp{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
  const Case cases[] = {
      {"twice the reference: scale 0.5", peak, {{0, 0}, {1, 20}, {2, 0}}, 0.0},
      // 5, 10, 5 at the reference times, scaled by 0.5.
      {"interpolated at the reference times", peak, {{-0.5, 0}, {0.5, 10}, {1.5, 10}, {2.5, 0}}, 10.0},
      {"another shape", peak, {{0, 10}, {1, 0}, {2, 0}}, 20.0},
      {"no trace: nothing to scale", peak, {}, 10.0},
      {"a trace that is all 0 keeps scale 1", peak, {{0, 0}, {2, 0}}, 10.0},
      // From reference position 2 (t 2, the last at or before 2.5) to 4: the trace is 0 at t 2
      // (outside it), 3 and 4 at t 3 and 4; scale (3 + 4 + 5) / 7.
      {"a trace starting after the reference", ramp, {{2.5, 2}, {3, 3}, {4, 4}}, 3.0 + (36.0 / 7 - 4) + (48.0 / 7 - 5)},
      // From position 0 to 2 (the last at or before 2.5): 1, 2, 3 against 1, 2, 3.
      {"a trace ending before the reference", ramp, {{-1, 0}, {0, 1}, {2.5, 3.5}}, 0.0},
      {"a trace entirely after the reference", peak, {{5, 1}, {6, 1}}, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(curveDistanceOfTraceToReference(c.reference, c.trace), c.distance, 1e-12) << c.what;
}

TEST(PeakMatchRanking, SortsAndDividesByTheLargestDistance) {
  Expected<ChromatographicPeakMatch> ranked = rankedPeakMatch({4.0, 2.0}, {500.0, 600.0});
  ASSERT_TRUE(ranked.has_value());
  EXPECT_EQ(ranked->curveDistances, (std::vector<double>{0.5, 1.0}));
  EXPECT_EQ(ranked->xValues, (std::vector<double>{600.0, 500.0}));

  ranked = rankedPeakMatch({0.0, 0.0, 0.0}, {1.0, 2.0, 3.0});
  ASSERT_TRUE(ranked.has_value());
  EXPECT_EQ(ranked->curveDistances, (std::vector<double>{0.0, 0.0, 0.0})) << "all 0: no division";

  ranked = rankedPeakMatch({}, {});
  ASSERT_TRUE(ranked.has_value());
  EXPECT_TRUE(ranked->curveDistances.empty());
}

// A run with parallel fragmentation whose ions A (400.8, apex 0.8 min) and B (402.0, apex 1.2 min)
// are both present at 1.0 min, each with a fragment (110.0 and 120.0).
class SpectrumPeakMatchTest : public testing::SyntheticRunStoreTest {
protected:
  static constexpr double mzA = 400.8;
  static constexpr double mzB = 402.0;

  testing::SyntheticRun parallelRun(bool parallel = true) {
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(41, 0.0, 0.05);
    spec.mzSigma = 0.02;
    spec.ions = {{.mz = mzA, .apexTime = 0.8, .fragments = {{110.0, 0.5}}},
                 {.mz = mzB, .apexTime = 1.2, .fragments = {{120.0, 0.5}}}};
    spec.fragmentSpectra = true;
    spec.parallelFragmentation = parallel;
    spec.fragmentGrid = {100.0, 0.01, 3000};
    return savedRun(spec);
  }

  // The MS1 trace of ion A from 0.4 to 1.6 min.
  static Trace referenceOfA(Chromatogram& run) {
    return chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(run, mzA - 0.1, mzA + 0.1, 0.4, 1.6, 1);
  }

  // The reference's own ion matches best, the other ion (eluting later) worst; the baseline's
  // flat traces lie in between.
  static void expectBestAndWorstMatch(const ChromatographicPeakMatchAnswer& answer, double best, double worst) {
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value()) << answer->error().message();
    const ChromatographicPeakMatch& match = **answer;
    ASSERT_GE(match.curveDistances.size(), 2u);
    ASSERT_EQ(match.xValues.size(), match.curveDistances.size());
    EXPECT_NEAR(match.xValues.front(), best, 0.05);
    EXPECT_NEAR(match.xValues.back(), worst, 0.05);
    EXPECT_LT(match.curveDistances.front(), 0.05);
    EXPECT_EQ(match.curveDistances.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(match.curveDistances.begin(), match.curveDistances.end()));
  }
};

TEST_F(SpectrumPeakMatchTest, TheIonOfTheReferenceMatchesBest) {
  testing::SyntheticRun built = parallelRun();
  ASSERT_NE(built.run, nullptr);
  analyzeSpectrumPeaks(*built.run);
  const Trace reference = referenceOfA(*built.run);
  ASSERT_GT(reference.size(), 20u);
  expectBestAndWorstMatch(built.spectra[20]->chromatographicPeakMatchValueForData(reference), mzA, mzB);
  expectBestAndWorstMatch(built.fragmentSpectra[20]->chromatographicPeakMatchValueForData(reference), 110.0, 120.0);
}

TEST_F(SpectrumPeakMatchTest, EveryPeakIsComparedOverTheReferenceSpan) {
  testing::SyntheticRun built = parallelRun();
  ASSERT_NE(built.run, nullptr);
  analyzeSpectrumPeaks(*built.run);
  const Trace reference{{0.4, 1}, {0.6, 5}, {0.8, 10}, {1.0, 5}, {1.2, 1}};
  std::vector<std::pair<double, double>> timeSpans;
  int calls = 0;
  const PeakTraceSource source{
      [](double x) {
        return std::optional<Interval>(Interval{x - 0.05, 0.1});
      },
      [&](double, double, double t1, double t2) {
        timeSpans.emplace_back(t1, t2);
        // The first trace starts late; the later ones cover the reference.
        return ++calls == 1 ? Trace{{0.9, 8}, {1.3, 1}} : Trace{{0.4, 2}, {0.6, 10}, {0.8, 20}, {1.0, 10}, {1.2, 2}};
      }};
  Expected<ChromatographicPeakMatch> match = chromatographicPeakMatchOfSpectrum(*built.spectra[20], reference, source);
  ASSERT_TRUE(match.has_value()) << match.error().message();
  ASSERT_GE(calls, 2);
  for (const auto& span : timeSpans) EXPECT_EQ(span, std::make_pair(0.4, 1.2));
  EXPECT_EQ(match->curveDistances.back(), 1.0) << "the late trace is the worst match";
  EXPECT_EQ(match->curveDistances.front(), 0.0) << "a later trace compares over the whole reference again";
}

TEST_F(SpectrumPeakMatchTest, WithoutParallelFragmentationOnlyFragmentSpectraReportAnError) {
  testing::SyntheticRun built = parallelRun(false);
  ASSERT_NE(built.run, nullptr);
  const Trace reference{{0.4, 0}, {0.8, 10}, {1.2, 0}};
  EXPECT_FALSE(built.spectra[20]->chromatographicPeakMatchValueForData(reference).has_value());
  const ChromatographicPeakMatchAnswer answer =
      built.fragmentSpectra[20]->chromatographicPeakMatchValueForData(reference);
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->has_value());
  EXPECT_EQ(answer->error().domain(), "Tessivane_Error");
  EXPECT_EQ(answer->error().code(), 181);
  EXPECT_EQ(answer->error().message(), "The chromatogram does not hold \"All Fragmentation\" data");

  EXPECT_FALSE(built.fragmentSpectra[20]->chromatographicPeakMatchValueForData({}).has_value())
      << "an empty reference: no answer, error or not";
  built.run->setParallelFragmentation(true);
  EXPECT_FALSE(built.spectra[20]->chromatographicPeakMatchValueForData({}).has_value());
}

}  // namespace
}  // namespace tessivane
