/*
 * Checks the value-in, value-out rules behind a pane that shows an aligned and a reference map,
 * with gtest. Stored anchors become pairs of points, pairs become markers that a press can hit,
 * and a drag from one map to the other ends in a new pair or gives the old one back. Later tests
 * cover what the number of pairs leads to and which dropped runs may replace the aligned one. The
 * tests share no state, so they can run in any order, and most are tables of inputs with the
 * expected answer beside them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tessivane/displays/ions/rules/AlignmentPaneRules.h"

namespace tessivane {
namespace {

using Side = AlignmentMapSide;
// NaN compares unequal even to itself, so it serves here as input only and never as an expected
// value.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// An anchor's four numbers are the aligned point's x and y followed by the reference point's x and
// y. The second anchor therefore splits into (812.4, 30.0) and (812.4, 31.5), and converting back
// must reproduce the stored list exactly.
TEST(AlignmentPaneRules, PairsAndStoredAnchorsConvertWholePairsOnly) {
  const std::vector<AlignmentAnchor> stored{{500.2, 12.5, 500.3, 13.0}, {812.4, 30.0, 812.4, 31.5}};
  const std::vector<AnchorPair> pairs = anchorPairsOfAnchors(stored);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].alignmentMap, (Point{812.4, 30.0}));
  EXPECT_EQ(pairs[1].referenceMap, (Point{812.4, 31.5}));
  EXPECT_EQ(anchorsOfPairs(pairs), stored);

  // A pair missing a point, or with a point that is no number, stays shown but is not stored.
  std::vector<AnchorPair> shown = pairs;
  // The incomplete pair goes between the two good ones, so that skipping it must neither end the
  // conversion nor disturb the pair after it.
  shown.insert(shown.begin() + 1, AnchorPair{Point{1.0, 2.0}, std::nullopt});
  shown.push_back(AnchorPair{Point{nan, 2.0}, Point{1.0, 2.0}});
  shown.push_back(AnchorPair{Point{1.0, std::numeric_limits<double>::infinity()}, Point{1.0, 2.0}});
  EXPECT_EQ(anchorsOfPairs(shown), stored);
  EXPECT_EQ(anchorPairKey(Side::aligned), "alignmentMap");
  EXPECT_EQ(anchorPairKey(Side::reference), "referenceMap");
}

// A marker is an 8 by 8 square whose origin is the centre minus 4, rounded. The line's ends rest
// on the same rounding: 100.4 gives origin 96 and upper edge 104, while 300.6 gives origin 297,
// which is the lower edge. The line's x values stay unrounded.
TEST(AlignmentPaneRules, MarkersRoundTheirOriginHalfAwayFromZeroAndAreHitHalfOpen) {
  struct Case {
    Point centre;
    Rect marker;
  };
  // Traced for the last row: -0.5 - 4 = -4.5 rounds to -5 and 4.5 - 4 = 0.5 rounds to 1. Rounding
  // halves upwards would give -4 for the first.
  const Case cases[] = {
      {{10.5, 20.0}, {7.0, 16.0, 8.0, 8.0}},
      {{10.4, 20.6}, {6.0, 17.0, 8.0, 8.0}},
      {{-0.5, 4.5}, {-5.0, 1.0, 8.0, 8.0}},
  };
  for (const Case& c : cases) EXPECT_EQ(anchorMarkerRect(c.centre), c.marker) << c.centre.x << ", " << c.centre.y;
  const Rect marker = anchorMarkerRect({10.5, 20.0});
  // The lower edges belong to the marker and the upper ones do not: x = 7 hits, while 7 + 8 = 15
  // misses.
  EXPECT_TRUE(rectContainsPoint(marker, {7.0, 16.0}));
  EXPECT_FALSE(rectContainsPoint(marker, {6.5, 20.0})) << "x = 6.5 misses the marker that starts at 7";
  EXPECT_FALSE(rectContainsPoint(marker, {15.0, 20.0}));
  // The line leaves the reference marker's upper edge for the aligned marker's lower edge.
  EXPECT_EQ(anchorLine({30.5, 100.4}, {40.25, 300.6}), (AnchorLine{{30.5, 104.0}, {40.25, 297.0}}));
}

// The answer is an index into the whole list, incomplete pairs included. The third pair has no
// aligned point, so it can't be hit in that map, yet it keeps index 2 in the reference map.
TEST(AlignmentPaneRules, APressPicksTheFirstPairWhoseMarkerInThePressedMapHoldsIt) {
  // Data points map to the layer as they are, shifted by 100 in y for the reference map's pairs.
  const std::vector<AnchorPair> pairs{
      {Point{50.0, 50.0}, Point{50.0, 150.0}},
      {Point{52.0, 51.0}, Point{90.0, 190.0}},  // overlaps the first in the aligned map
      {std::nullopt, Point{20.0, 120.0}},
  };
  const MapToLayer asIs = [](Point data) { return std::optional<Point>(data); };
  struct Case {
    Side map;
    Point press;
    std::optional<std::size_t> picked;
  };
  // In the aligned map the first marker spans 46 to 54 on both axes and the second 48 to 56 in x
  // and 47 to 55 in y. The press at (51, 51) lies in both and goes to the earlier pair; (55, 54)
  // is past the first marker's right edge.
  const Case cases[] = {
      {Side::aligned, {51.0, 51.0}, 0},
      {Side::aligned, {55.0, 54.0}, 1},
      {Side::reference, {90.0, 190.0}, 1},
      {Side::reference, {20.0, 120.0}, 2},
      {Side::aligned, {20.0, 120.0}, std::nullopt},  // only the pressed map's markers count
      {Side::aligned, {200.0, 200.0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pickedAnchorPair(pairs, c.map, c.press, asIs), c.picked) << c.press.x;
  // A data point that has no place in the layer has no marker, so the press that picked pair 0
  // above now finds nothing.
  const MapToLayer nowhere = [](Point) { return std::optional<Point>(); };
  EXPECT_FALSE(pickedAnchorPair(pairs, Side::aligned, {51.0, 51.0}, nowhere).has_value());

  // The two rectangles overlap for y from 100 to 101, so the point at 100.5 tests which map is
  // asked first.
  const Rect reference{0, 0, 200, 101};
  const Rect aligned{0, 100, 200, 100};
  EXPECT_EQ(mapOfLayerPoint(reference, aligned, {5, 100.5}), Side::aligned) << "the aligned map wins where both are";
  EXPECT_EQ(mapOfLayerPoint(reference, aligned, {5, 50}), Side::reference);
  EXPECT_FALSE(mapOfLayerPoint(reference, aligned, {250, 150}).has_value());

  // The first flag outranks the second: with both set, a press starts a new pair even where it
  // could pick one.
  EXPECT_EQ(anchorPressAction(true, true), AnchorPressAction::startPair);
  EXPECT_EQ(anchorPressAction(false, true), AnchorPressAction::pickPair);
  EXPECT_EQ(anchorPressAction(false, false), AnchorPressAction::passToMap);
}

TEST(AlignmentPaneRules, TheCurveAndTheEndOfMakingAPair) {
  // The control points lie half the x distance to the side and a fifth of the y distance in from
  // each end. Here dx = 20 and dy = 50, which gives (10 + 10, 10 + 10) and (30 + 10, 60 - 10).
  EXPECT_EQ(anchorCurve({10, 10}, {30, 60}, false), (AnchorCurve{{10, 10}, {20, 20}, {40, 50}, {30, 60}}));
  // Halves round away from zero; Shift keeps the start's x.
  EXPECT_EQ(anchorCurve({0, 0}, {-5, 5}, false), (AnchorCurve{{0, 0}, {-3, 1}, {-8, 4}, {-5, 5}}));
  EXPECT_EQ(anchorCurve({10, 10}, {30, 60}, true), (AnchorCurve{{10, 10}, {10, 20}, {10, 50}, {10, 60}}));

  const AnchorPair picked{Point{1, 2}, Point{3, 4}};
  // The object remembers the start map, the start point and the pair that was picked up. Finishing
  // does not change it, which is why one const object can be finished several times below.
  const AnchorPairMaking making(Side::aligned, {10, 10}, picked);
  EXPECT_EQ(making.targetMap(), Side::reference);
  // The last argument holds x at the start's value, so the end at x = 40 is stored with x = 10. A
  // finished pair leaves nothing to restore.
  const AnchorPairMaking::End made = making.finish(Side::reference, {40, 150}, true);
  EXPECT_EQ(made.startEnd, (Point{10, 10}));
  EXPECT_EQ(made.targetEnd, (Point{10, 150}));
  EXPECT_FALSE(made.restored.has_value());
  // Ending in the start map or outside both makes no pair and gives the picked pair back.
  for (const std::optional<Side> end : {std::optional<Side>(Side::aligned), std::optional<Side>()}) {
    const AnchorPairMaking::End none = making.finish(end, {40, 150}, false);
    EXPECT_FALSE(none.targetEnd.has_value());
    EXPECT_EQ(none.restored, picked);
  }
  // Without a picked pair at the start, a failed end has nothing to give back.
  EXPECT_FALSE(AnchorPairMaking(Side::reference, {0, 0}).finish(std::nullopt, {}, false).restored.has_value());
}

TEST(AlignmentPaneRules, ShiftDividerResizeAndCalculation) {
  const Rect shown{400, 10, 200, 20};
  // The second rectangle is the reference range now shown; an empty answer means that it already
  // fits. The wanted range is the first rectangle's origin minus the shift, with its size kept:
  // 400 - 5 = 395 and 10 + 2 = 12. A difference of 0.005 is still taken as equal, which avoids
  // redrawing for rounding noise.
  EXPECT_FALSE(referenceRangeForShift(shown, shown, {0, 0}).has_value()) << "equal ranges and no shift: no redraw";
  EXPECT_EQ(referenceRangeForShift(shown, shown, {5, -2}), (Rect{395, 12, 200, 20}));
  EXPECT_FALSE(referenceRangeForShift(shown, {395.005, 12, 200, 20}, {5, -2}).has_value());
  // A shift that is not finite is dropped in favour of the second argument.
  EXPECT_EQ(acceptedShift(2.5, 1.0), 2.5);
  EXPECT_EQ(acceptedShift(nan, 1.0), 1.0);
  EXPECT_EQ(acceptedShift(-std::numeric_limits<double>::infinity(), 1.0), 1.0);
  // Half of 301 is 150.5, which goes up to a whole 151.
  EXPECT_EQ(alignmentSplitPosition(301), 151);
  // The limit itself still hides the layers; the height must exceed 200.
  EXPECT_FALSE(anchorLayersShownAtHeight(200));
  EXPECT_TRUE(anchorLayersShownAtHeight(200.5));

  struct Case {
    std::size_t pairs;
    std::size_t complete;
    AnchorCalculation calculation;
  };
  // Fewer than two pairs erase the alignment, whether complete or not. From two pairs on, the
  // complete ones count: four pairs with two complete are too few, and three complete ones are
  // enough to apply.
  const Case cases[] = {
      {0, 0, AnchorCalculation::erase},  {1, 1, AnchorCalculation::erase}, {2, 2, AnchorCalculation::tooFew},
      {4, 2, AnchorCalculation::tooFew}, {3, 3, AnchorCalculation::apply},
  };
  for (const Case& c : cases) EXPECT_EQ(anchorCalculation(c.pairs, c.complete), c.calculation) << c.pairs << "/" << c.complete;
  EXPECT_EQ(alignmentErasedMessage(), (AlignmentMessage{"Chromatogram alignment erased", "Less than two alignment points submitted"}));
  EXPECT_EQ(alignmentFailedMessage("too few").informative, "too few");
  EXPECT_EQ(anchorModeMenuTitle(true), "Exit Anchor Point Creation");
  EXPECT_EQ(anchorModeMenuTitle(false), "Create New Anchor Points");
  EXPECT_EQ(alignmentContextMenuItems().size(), 7u);
  // ASSERT stops the test on a wrong size, so the index 7 below can't run past the end.
  ASSERT_EQ(alignmentHelpRows().size(), 20u);
  EXPECT_EQ(alignmentHelpRows()[7].infoText,
            "Generates a chromatogram from the chosen x-axis interval or\na spectrum from the chosen y-axis interval");
}

TEST(AlignmentPaneRules, DropsReplaceTheAlignedRunOrSayWhyNot) {
  using Role = DroppedRunRole;
  // When both kinds are offered, the map wins.
  EXPECT_EQ(alignmentDropKind(true, true), AlignmentDropKind::map);
  EXPECT_EQ(alignmentDropKind(false, true), AlignmentDropKind::groupRows);
  EXPECT_FALSE(alignmentDropKind(false, false).has_value());
  // A map needs the same window and a run not already shown. For group rows no run is known yet,
  // so the last flag alone separates these two cases.
  EXPECT_TRUE(alignmentDropAccepted(AlignmentDropKind::map, false, Role::other, false));
  EXPECT_FALSE(alignmentDropAccepted(AlignmentDropKind::map, false, Role::reference, false));
  EXPECT_FALSE(alignmentDropAccepted(AlignmentDropKind::map, true, Role::other, false));
  EXPECT_TRUE(alignmentDropAccepted(AlignmentDropKind::groupRows, false, std::nullopt, true));
  EXPECT_FALSE(alignmentDropAccepted(AlignmentDropKind::groupRows, false, std::nullopt, false));

  struct MapCase {
    bool otherWindow;
    std::optional<Role> run;
    bool accepted;
    std::optional<std::string_view> message;
  };
  // Only a run that is already on show gets an explanation. Another window or an unknown run is
  // refused without a message.
  const MapCase maps[] = {
      {false, Role::other, true, std::nullopt},
      {false, Role::reference, false, droppedIsReferenceMessage},
      {false, Role::aligned, false, droppedIsAlignedMessage},
      {true, Role::other, false, std::nullopt},
      {false, std::nullopt, false, std::nullopt},
  };
  for (const MapCase& c : maps) {
    const AlignmentDropOutcome outcome = alignmentMapDropOutcome(c.otherWindow, c.run);
    EXPECT_EQ(outcome.accepted(), c.accepted);
    EXPECT_EQ(outcome.message, c.message);
  }
  const std::vector<Role> rows{Role::aligned, Role::other, Role::reference, Role::other};
  // Replacements are positions in the dropped rows, not runs: rows 1 and 3 are the ones not yet
  // shown. If no such row is left, the drop is refused with a message.
  EXPECT_EQ(alignmentRowsDropOutcome(false, true, rows).replacements, (std::vector<std::size_t>{1, 3}));
  const std::vector<Role> shownOnly{Role::aligned, Role::reference};
  EXPECT_EQ(alignmentRowsDropOutcome(false, true, shownOnly).message, droppedAlreadyShownMessage);
  const AlignmentDropOutcome foreign = alignmentRowsDropOutcome(false, false, rows);
  EXPECT_FALSE(foreign.accepted());
  EXPECT_FALSE(foreign.message.has_value()) << "rows of another group are refused silently";
}

}  // namespace
}  // namespace tessivane
