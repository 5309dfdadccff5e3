// Tests of the fragment spectrum a fragment spectrum pane opened from a map shows: the candidates
// near a time range that holds none, and the candidate whose precursor lies nearest.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tessivane/displays/chromatogram/rules/FragmentSpectrumChoice.h"

namespace tessivane::testing {
namespace {

TEST(FragmentSpectrumChoice, ARangeWithoutSpectraTakesTheOneNearestToItsStart) {
  const std::vector<double> times{1.0, 2.0, 3.0, 4.0};
  struct Case {
    const char* what;
    double earlier, later;
    std::size_t expected;
  };
  const Case cases[] = {
      {"nearer to the one before", 2.2, 2.4, 1},
      {"nearer to the one after", 2.8, 2.9, 2},
      {"a tie keeps the earlier", 2.5, 2.6, 1},
      {"before the first", 0.2, 0.5, 0},
      {"after the last", 7.0, 8.0, 3},
  };
  for (const Case& c : cases) {
    const std::optional<FragmentSpectrumPositions> found = fragmentSpectraNearTimeRange(times, c.earlier, c.later);
    ASSERT_TRUE(found.has_value()) << c.what;
    EXPECT_EQ(*found, (FragmentSpectrumPositions{c.expected, c.expected})) << c.what;
  }
  EXPECT_FALSE(fragmentSpectraNearTimeRange({}, 1.0, 2.0).has_value()) << "a run without fragment spectra";
  // Spectra at the range's ends (which a fetch of the range would have found) are all candidates.
  EXPECT_EQ(fragmentSpectraNearTimeRange(times, 2.0, 3.5), (FragmentSpectrumPositions{1, 2}));
}

TEST(FragmentSpectrumChoice, TheNearestPrecursorWinsAndSpectraWithoutOneArePassedOver) {
  struct Case {
    const char* what;
    std::vector<std::optional<double>> precursors;
    double mz;
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"the nearest", {500.0, 501.2, 499.5}, 501.0, 1},
      {"the first of equally near ones", {499.0, 501.0}, 500.0, 0},
      {"without precursor never", {std::nullopt, 520.0}, 500.0, 1},
      {"none with a precursor", {std::nullopt, std::nullopt}, 500.0, std::nullopt},
      {"no candidates", {}, 500.0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(candidateWithNearestPrecursor(c.precursors, c.mz), c.expected) << c.what;
}

}  // namespace
}  // namespace tessivane::testing
