// Tests of the rules of the spectrum pane around its curve: following linked panes within their
// tolerances, the label-aware y range, the title, the pasteboard type by spectrum class, the
// choice of how a shown trace is derived again and the marks of projected protein masses.
#include <cmath>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/spectrum/rules/FollowedBounds.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/spectrum/rules/LabelAwareRange.h"
#include "tessivane/displays/spectrum/rules/ProteinMassMarks.h"
#include "tessivane/displays/spectrum/rules/SpectrumPaneTexts.h"
#include "tessivane/displays/spectrum/rules/TraceRecalculation.h"

namespace tessivane::testing {
namespace {

// The expected value is the redraw to make, or nullopt when the pane stays as it is. Each case
// derives its tolerances from its own target rectangle and then compares that target with the
// current one, so a step in a case counts against the scale it would be shown at.
TEST(FollowedBounds, ChangesWithinTheTolerancesAreIgnored) {
  const Rect current{100.0, 0.0, 100.0, 1000.0};
  // A view 400 x 200 points: one point is 0.25 in x and 5 in y; 1.8 u = 0.09.
  const auto tolerances = [](const Rect& to) { return followTolerances(to, 400.0, 200.0, 0.05); };
  struct Case {
    const char* what;
    Rect to;
    bool followY;
    std::optional<FollowRedraw> redraw;
  };
  // The steps straddle the tolerances: 0.2 and 0.3 lie either side of 0.25 in x, and 4 and 50
  // either side of 5 in y. A y shift of 50 matters only with followY set, and then the whole
  // rectangle is drawn again. NaN is ignored even with both axes linked.
  const Case cases[] = {
      {"x moved less than a point", {100.2, 0, 100, 1000}, false, std::nullopt},
      {"x moved more than a point", {100.3, 0, 100, 1000}, false, FollowRedraw::xRange},
      {"width changed", {100.0, 0, 101, 1000}, false, FollowRedraw::xRange},
      {"only y moved, x axis link", {100.0, 50, 100, 1000}, false, std::nullopt},
      {"only y moved, both axes", {100.0, 50, 100, 1000}, true, FollowRedraw::wholeRectangle},
      {"y moved less than a point, both axes", {100.0, 4, 100, 1000}, true, std::nullopt},
      {"not finite", {std::nan(""), 0, 100, 1000}, true, std::nullopt},
  };
  // For the changed width, one point is 101 / 400 = 0.2525, still well below the change of 1, so
  // the x range is redrawn.
  for (const Case& c : cases) EXPECT_EQ(followedRedraw(current, c.to, tolerances(c.to), c.followY), c.redraw) << c.what;
  // A large uncertainty widens the x tolerance: 1.8 x 0.5 = 0.9.
  EXPECT_DOUBLE_EQ(followTolerances(current, 400.0, 200.0, 0.5).x, 0.9);
}

// A label is an anchor in data units with a width and height in points. With 100 x units on 400
// points, a 40 point label covers 10 units, that is 5 to either side of its anchor; it counts only
// if this span lies within the shown x range.
TEST(LabelAwareRange, LabelsInsideTheRangeWidenTheYRange) {
  const Rect shown{0.0, 100.0, 100.0, 700.0};  // a view 400 x 200 shows x 0 to 100
  struct Case {
    const char* what;
    std::vector<PlacedLabel> labels;
    Rect widened;
  };
  // The top in the second case is 100 + 900 = 1000, which equals 900 / (1 - 20 / 200): the anchor
  // plus room for a label that takes a tenth of the view. A label of 200 points would make that
  // divisor 0, so it can't raise the top. The low anchor moves y from 100 to 40 and leaves the
  // height at 700.
  const Case cases[] = {
      {"none", {}, shown},
      {"40 points wide at x 50 counts; its top", {{{50.0, 900.0}, 40.0, 20.0}}, {0.0, 100.0, 100.0, 900.0}},
      {"at x 3 its left edge -2 lies outside", {{{3.0, 900.0}, 40.0, 20.0}}, shown},
      {"a low anchor lowers the range", {{{50.0, 40.0}, 40.0, 20.0}}, {0.0, 40.0, 100.0, 700.0}},
      {"a label as high as the view counts low only", {{{50.0, 900.0}, 40.0, 200.0}}, shown},
  };
  for (const Case& c : cases) EXPECT_EQ(boundsConsideringLabels(shown, c.labels, 400.0, 200.0), c.widened) << c.what;
}

TEST(SpectrumPaneTexts, TheTitleNamesTheChromatogramReferencesAndCentroiding) {
  struct Case {
    TitleParts parts;
    const char* title;
  };
  // The last case has both flags set but no chromatogram: "Ref." belongs inside the brackets after
  // the chromatogram's name, so without that name it's left out, while ", centroided" still
  // follows.
  const Case cases[] = {
      {{"S", std::nullopt, false, false}, "S"},
      {{"S", "C", false, false}, "S (C)"},
      {{"S", "C", true, true}, "S (C, Ref.), centroided"},
      {{"S", std::nullopt, true, true}, "S, centroided"},
  };
  for (const Case& c : cases) EXPECT_EQ(spectrumPaneTitle(c.parts), c.title);
}

TEST(SpectrumPaneTexts, OnePasteboardTypeByTheExactSpectrumClass) {
  EXPECT_EQ(linkageTypeForSpectrumClass(ShownSpectrumClass::chromatogramSpectrum), "ChromatogramLinkage");
  EXPECT_EQ(linkageTypeForSpectrumClass(ShownSpectrumClass::fragmentSpectrum), "FragmentLinkage");
  EXPECT_EQ(linkageTypeForSpectrumClass(ShownSpectrumClass::spectrum), "SpectrumLinkage");
  // There is no fallback to the plain spectrum type here: a caller has to handle a class that
  // yields no type.
  EXPECT_EQ(linkageTypeForSpectrumClass(ShownSpectrumClass::spectrumSingle), std::nullopt);
}

// The variant's alternative is the decision. For a chromatogram trace, startX2 doubles as a
// marker: minus the largest float means base peak, plus the largest float total ion, and an empty
// range from 0 to 0 an empty trace. Other ranges are read as the limits of an extracted ion trace.
TEST(TraceRecalculation, TheSecondRangeNamesTheSource) {
  // The markers are the float limit widened to double. The double limit is a different number and
  // would not match them.
  constexpr double largestFloat = std::numeric_limits<float>::max();
  const auto trace = [](double s2, double e2, double start = 10.0, double end = 20.0, double width = 0.0) {
    return RecalculationInput{.isChromatogramTrace = true, .startX2 = s2, .endX2 = e2, .startX = start, .endX = end,
                              .uncertaintyAtEndX = 0.05, .widthOfChromatogram = width};
  };
  EXPECT_TRUE(std::holds_alternative<BasePeakTrace>(recalculationFor(trace(-largestFloat, 0.0))));
  EXPECT_TRUE(std::holds_alternative<TotalIonTrace>(recalculationFor(trace(largestFloat, 0.0))));
  EXPECT_TRUE(std::holds_alternative<EmptyTrace>(recalculationFor(trace(0.0, 0.0))));

  // std::get throws if the variant holds another alternative, so a wrong choice fails the test
  // here before the limits are compared.
  const auto whole = std::get<ExtractedIonTrace>(recalculationFor(trace(500.0, 500.5)));
  EXPECT_EQ(whole.fromX, 500.0);
  EXPECT_EQ(whole.toX, 500.5);
  EXPECT_EQ(whole.aroundTime, std::nullopt);  // 10 minutes wide: more than u + width 0
  // The time is the middle of the trace, (10 + 12) / 2 = 11. It is given because the trace is no
  // wider than the uncertainty plus the chromatogram width.
  const auto around = std::get<ExtractedIonTrace>(recalculationFor(trace(500.0, 500.5, 10.0, 12.0, 2.0)));
  EXPECT_EQ(around.aroundTime, 11.0);  // 2 minutes wide, within 0.05 + 2

  // For an exact spectrum the same second range is read as times, from 3.0 to 4.5, and not as m/z
  // limits.
  const auto summed = std::get<SumOfSpectra>(
      recalculationFor(RecalculationInput{.isExactlySpectrum = true, .startX2 = 3.0, .endX2 = 4.5}));
  EXPECT_EQ(summed.fromTime, 3.0);
  EXPECT_EQ(summed.toTime, 4.5);
  // A default input is neither a chromatogram trace nor an exact spectrum, so nothing can be
  // derived again.
  EXPECT_TRUE(std::holds_alternative<NoRecalculation>(recalculationFor(RecalculationInput{})));
}

// A mass M at charge z stands at M / z + proton. Higher charges therefore lie at lower m/z and
// ever closer together, which is why the series needs both a spacing limit and a highest charge.
TEST(ProteinMassMarks, EveryChargeWhoseMzIsShownIsMarkedWithinBounds) {
  constexpr double proton = 1.007276466812;
  // Reduces the marks to mass index and charge, so the table compares exact integers; the m/z
  // value is checked apart, with a tolerance.
  const auto charges = [](const std::vector<ProteinMassMark>& marks) {
    std::vector<std::pair<std::size_t, int>> found;
    for (const ProteinMassMark& mark : marks) found.emplace_back(mark.massIndex, mark.charge);
    return found;
  };
  struct Case {
    const char* what;
    std::vector<ProjectedMass> masses;
    double fromX, toX, spacing;
    std::vector<std::pair<std::size_t, int>> marked;
  };
  // For 10 000 Da, charge 10 gives 1001.0, just above 1000, charge 17 gives 589.2, and charge 18
  // gives 556.6, below 580: hence 11 to 17. In the third case the valid mass keeps its list index
  // 3 although the masses before it are skipped; 2000 Da gives 667.7 at charge 3 and 501.0 at
  // charge 4.
  const Case cases[] = {
      {"10 000 Da from 580 to 1000", {{10'000.0, 0.0}}, 580.0, 1000.0, 0.0, {{0, 11}, {0, 12}, {0, 13}, {0, 14}, {0, 15}, {0, 16}, {0, 17}}},
      {"the range's start is in", {{999.0 - proton, 0.0}}, 999.0, 1000.0, 0.0, {{0, 1}}},
      {"masses of 0, below or not a number", {{0.0, 0.0}, {-5.0, 0.0}, {std::nan(""), 0.0}, {2000.0, 0.0}}, 500.0, 700.0, 0.0, {{3, 3}, {3, 4}}},
      {"a reversed range", {{10'000.0, 0.0}}, 700.0, 600.0, 0.0, {}},
      {"a range from the proton mass down", {{10'000.0, 0.0}}, proton, 1000.0, 0.0, {}},
      {"a mass of 1e12 lies beyond the highest charge", {{1.0e12, 0.0}}, 400.0, 2000.0, 0.0, {}},
      // Bars at 11 to 17 stand 75.8 down to 36.8 apart: from 16 on they would be closer than 45.
      {"bars closer than the spacing stop", {{10'000.0, 0.0}}, 580.0, 1000.0, 45.0, {{0, 11}, {0, 12}, {0, 13}, {0, 14}, {0, 15}}},
  };
  for (const Case& c : cases) EXPECT_EQ(charges(proteinMassMarks(c.masses, c.fromX, c.toX, c.spacing)), c.marked) << c.what;
  // The marks of a mass run from its lowest charge upwards, so the first one is charge 11, near
  // 910.1.
  EXPECT_NEAR(proteinMassMarks({{10'000.0, 0.0}}, 580.0, 1000.0, 0.0).front().mz, 10'000.0 / 11 + proton, 1e-9);
  // Just above the proton mass the charges would never end: they stop at the highest marked.
  const std::vector<ProteinMassMark> crowded = proteinMassMarks({{1.0e6, 0.0}}, proton + 1e-6, 1.0e9, 0.0);
  // At 1e-6 above the proton mass the charge would be 1e6 / 1e-6 = 1e12. The check for marks comes
  // first because back() on an empty vector is undefined.
  ASSERT_FALSE(crowded.empty());
  EXPECT_EQ(crowded.back().charge, highestMarkedCharge);
}

}  // namespace
}  // namespace tessivane::testing
