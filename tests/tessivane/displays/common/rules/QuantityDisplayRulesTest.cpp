// The arithmetic of the quantity displays: the type a click asks for, the place quantified, the
// shaded band, the trace's file stem and selection info, and the window of two compared peaks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "tessivane/displays/common/rules/QuantityDisplayRules.h"

namespace tessivane {
namespace {

// With `changing` set, 1 and 2 swap whatever the matching flag says. The flag decides a stored 0
// alone, which becomes 2 with it and 1 without. Other numbers pass through, so 3 stays 3 and 7
// stays 7.
TEST(QuantityDisplayRules, AChangingClickSwapsTheModesAndResolvesNoneByTheDefault) {
  struct Case {
    std::int64_t stored;
    bool changing;
    bool byPeakMatching;
    std::int64_t requested;
  };
  const Case cases[] = {
      {1, false, true, 1}, {2, false, false, 2}, {0, false, true, 0},  // a plain click keeps the type
      {1, true, true, 2},  {2, true, true, 1},   {1, true, false, 2}, {2, true, false, 1},
      {0, true, true, 2},  {0, true, false, 1},  {3, true, true, 3},  {7, true, false, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(requestedQuantificationType(c.stored, c.changing, c.byPeakMatching), c.requested)
        << c.stored << (c.changing ? " changing" : "") << (c.byPeakMatching ? " by peak matching" : "");
}

// A mass shift of 6.0 at charge 2 gives 6.0 / 2 = 3.0. Zero, a missing charge and the negative -2
// leave the shift undivided, so there is neither a division by zero nor a change of sign.
TEST(QuantityDisplayRules, TheShiftPerChargeCountsChargeZeroOrNoneAsOne) {
  struct Case {
    double massShift;
    std::optional<std::int64_t> charge;
    double shift;
  };
  const Case cases[] = {{6.0, 2, 3.0}, {6.0, 3, 2.0}, {6.0, 1, 6.0}, {6.0, 0, 6.0}, {6.0, -2, 6.0}, {6.0, std::nullopt, 6.0}, {0.0, 2, 0.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(mzShiftOfPartner(c.massShift, c.charge), c.shift);
}

TEST(QuantityDisplayRules, AMissingStoredMzOrTimeFallsBackToThePeptideShiftedAndItsRetentionTime) {
  struct Case {
    std::optional<double> mz;
    std::optional<double> time;
    QuantificationPlace place;
  };
  // Peptide at m/z 500.0, shift 1.5, retention time 31.2.
  const Case cases[] = {
      {612.3, 20.5, {612.3, 20.5}},
      {612.3, std::nullopt, {501.5, 31.2}},
      {std::nullopt, 20.5, {501.5, 31.2}},
      {0.0, 20.5, {501.5, 31.2}},
      {612.3, 0.0, {501.5, 31.2}},
      {std::nullopt, std::nullopt, {501.5, 31.2}},
  };
  for (const Case& c : cases) EXPECT_EQ(quantificationPlace(c.mz, c.time, 500.0, 1.5, 31.2), c.place);
}

TEST(QuantityDisplayRules, TheBandSpansFourTimesTheLargerMagnitudeOfTheTrace) {
  struct Case {
    std::optional<double> yMin;
    std::optional<double> yMax;
    double half;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN or missing bound is left out of the comparison: -10.0 with NaN gives 10.0, and with both
  // bounds missing the result is 0.0.
  const Case cases[] = {{0.0, 800.0, 800.0}, {-900.0, 800.0, 900.0}, {nan, 800.0, 800.0},
                        {std::nullopt, 50.0, 50.0}, {-10.0, nan, 10.0}, {std::nullopt, std::nullopt, 0.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(bandHalfHeight(c.yMin, c.yMax), c.half);
  // The band starts at 20.0 and is 1.0 wide; it begins at -2 * 800 = -1600 and is 4 * 800 = 3200
  // high, so it lies evenly about zero.
  EXPECT_EQ(feedbackBand(20.0, 1.0, 800.0), (DataBand{20.0, -1600.0, 1.0, 3200.0}));
}

TEST(QuantityDisplayRules, TheTraceIsNamedByTheCentreInHundredths) {
  // Start 20.0 plus half the width 1.0 is 20.5, times 100 is 2050.
  EXPECT_EQ(quantitativeTraceFileStem(20.0, 1.0), "massChromatogram-2050");
  EXPECT_EQ(quantitativeTraceSelectionInfo(20.0, 1.0), "20.50\u00B10.50");
  EXPECT_EQ(quantitativeTraceFileStem(0.0, 0.0), "massChromatogram-0");
  EXPECT_EQ(quantitativeTraceSelectionInfo(0.0, 0.0), "0.00\u00B10.00");
  // The centre is 500.2449 + 0.0005 = 500.2454, or 50024.54 hundredths. The expected 50025 shows
  // rounding, where truncation would give 50024.
  EXPECT_EQ(quantitativeTraceFileStem(500.2449, 0.001), "massChromatogram-50025");
  // 1e12 in hundredths does not fit a 32-bit integer, so the number stops at its maximum,
  // 2147483647.
  EXPECT_EQ(quantitativeTraceFileStem(1e12, 0.0), "massChromatogram-2147483647");
  EXPECT_EQ(multipleIsotopeTraceName(2, 3), "Peptide Chrom. Charge: 2, 3 Isotopes");
}

TEST(QuantityDisplayRules, TheComparedPeaksAreShownWithAMarginOfTwoAndAHalf) {
  // The bounds are 497.0 - 2.5 and 500.0 + 2.5. The next call swaps the peaks and must give the
  // same window.
  EXPECT_EQ(referencePeakWindow(500.0, 497.0), (MzWindow{494.5, 502.5}));
  EXPECT_EQ(referencePeakWindow(497.0, 500.0), (MzWindow{494.5, 502.5}));
  // Equal peaks still leave a window 5.0 wide, never an empty one.
  EXPECT_EQ(referencePeakWindow(600.0, 600.0), (MzWindow{597.5, 602.5}));
}

}  // namespace
}  // namespace tessivane
