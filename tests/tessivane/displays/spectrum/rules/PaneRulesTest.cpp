// Tests of the rules of the spectrum pane around its curve: following linked panes within their
// tolerances, the label-aware y range, the title, the pasteboard type by spectrum class and the
// choice of how a shown trace is derived again.
#include <limits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/spectrum/rules/FollowedBounds.h"
#include "tessivane/displays/spectrum/rules/LabelAwareRange.h"
#include "tessivane/displays/spectrum/rules/SpectrumPaneTexts.h"
#include "tessivane/displays/spectrum/rules/TraceRecalculation.h"

namespace tessivane::testing {
namespace {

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
  const Case cases[] = {
      {"x moved less than a point", {100.2, 0, 100, 1000}, false, std::nullopt},
      {"x moved more than a point", {100.3, 0, 100, 1000}, false, FollowRedraw::xRange},
      {"width changed", {100.0, 0, 101, 1000}, false, FollowRedraw::xRange},
      {"only y moved, x axis link", {100.0, 50, 100, 1000}, false, std::nullopt},
      {"only y moved, both axes", {100.0, 50, 100, 1000}, true, FollowRedraw::wholeRectangle},
      {"y moved less than a point, both axes", {100.0, 4, 100, 1000}, true, std::nullopt},
      {"not finite", {std::nan(""), 0, 100, 1000}, true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(followedRedraw(current, c.to, tolerances(c.to), c.followY), c.redraw) << c.what;
  // A large uncertainty widens the x tolerance: 1.8 x 0.5 = 0.9.
  EXPECT_DOUBLE_EQ(followTolerances(current, 400.0, 200.0, 0.5).x, 0.9);
}

TEST(LabelAwareRange, LabelsInsideTheRangeWidenTheYRange) {
  const Rect shown{0.0, 100.0, 100.0, 700.0};  // a view 400 x 200 shows x 0 to 100
  struct Case {
    const char* what;
    std::vector<PlacedLabel> labels;
    Rect widened;
  };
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
  EXPECT_EQ(linkageTypeForSpectrumClass(ShownSpectrumClass::spectrumSingle), std::nullopt);
}

TEST(TraceRecalculation, TheSecondRangeNamesTheSource) {
  constexpr double largestFloat = std::numeric_limits<float>::max();
  const auto trace = [](double s2, double e2, double start = 10.0, double end = 20.0, double width = 0.0) {
    return RecalculationInput{.isChromatogramTrace = true, .startX2 = s2, .endX2 = e2, .startX = start, .endX = end,
                              .uncertaintyAtEndX = 0.05, .widthOfChromatogram = width};
  };
  EXPECT_TRUE(std::holds_alternative<BasePeakTrace>(recalculationFor(trace(-largestFloat, 0.0))));
  EXPECT_TRUE(std::holds_alternative<TotalIonTrace>(recalculationFor(trace(largestFloat, 0.0))));
  EXPECT_TRUE(std::holds_alternative<EmptyTrace>(recalculationFor(trace(0.0, 0.0))));

  const auto whole = std::get<ExtractedIonTrace>(recalculationFor(trace(500.0, 500.5)));
  EXPECT_EQ(whole.fromX, 500.0);
  EXPECT_EQ(whole.toX, 500.5);
  EXPECT_EQ(whole.aroundTime, std::nullopt);  // 10 minutes wide: more than u + width 0
  const auto around = std::get<ExtractedIonTrace>(recalculationFor(trace(500.0, 500.5, 10.0, 12.0, 2.0)));
  EXPECT_EQ(around.aroundTime, 11.0);  // 2 minutes wide, within 0.05 + 2

  const auto summed = std::get<SummedSpectrum>(
      recalculationFor(RecalculationInput{.isExactlySpectrum = true, .startX2 = 3.0, .endX2 = 4.5}));
  EXPECT_EQ(summed.fromTime, 3.0);
  EXPECT_EQ(summed.toTime, 4.5);
  EXPECT_TRUE(std::holds_alternative<NoRecalculation>(recalculationFor(RecalculationInput{})));
}

}  // namespace
}  // namespace tessivane::testing
