// Tests of the arithmetic behind a spectrum pane's selections, zooms, sliders, wheel scrolling and
// measuring labels.
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/framework/rules/WheelPan.h"
#include "tessivane/displays/spectrum/rules/MeasuringLabels.h"
#include "tessivane/displays/spectrum/rules/SpectrumCommandEnabling.h"
#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"
#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"

namespace tessivane::testing {
namespace {

namespace Rules = SpectrumSelectionRules;
// Stands for input that can't be used. NaN makes ordered comparisons false, so a check such as
// width <= 0 alone would let it through.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The half height is the largest absolute value of the two limits, but at least 1, and a NaN limit
// is passed over. The band itself reaches twice that above and below zero, hence the -2 to 2 for a
// half height of 1.
TEST(SpectrumSelectionRules, BandsReachTwiceTheLargestIntensityAndAtLeastTwo) {
  struct Case {
    double yMin, yMax, halfHeight;
  };
  const Case cases[] = {
      {0.0, 1000.0, 1000.0}, {-3000.0, 1000.0, 3000.0}, {-0.2, 0.5, 1.0}, {notANumber, 40.0, 40.0}, {0.0, notANumber, 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Rules::bandHalfHeight(c.yMin, c.yMax), c.halfHeight) << c.yMin << " " << c.yMax;
  // Either order gives the same band; a zero-wide one stays zero wide.
  EXPECT_EQ(Rules::bandRect(500.0, 400.0, 10.0), (Rect{400.0, -20.0, 100.0, 40.0}));
  EXPECT_EQ(Rules::bandRect(400.0, 500.0, 10.0), Rules::bandRect(500.0, 400.0, 10.0));
  EXPECT_EQ(Rules::bandRect(450.0, 450.0, 1.0), (Rect{450.0, -2.0, 0.0, 4.0}));
}

// Two opposite corners give the same rectangle in either order. An axis band follows the drag
// along its axis and fills half of the region across it, less 2 points at the edge: for a 36 point
// high x axis it runs from 18 to 34, for an 80 point wide y axis from 40 to 78.
TEST(SpectrumSelectionRules, RubberBandsSpanTheirPointsAndAxisBandsKeepToHalfTheRegion) {
  EXPECT_EQ(Rules::rectSpanning({30.0, 5.0}, {10.0, 25.0}), (Rect{10.0, 5.0, 20.0, 20.0}));
  const Rect xAxis{80.0, 0.0, 700.0, 36.0};
  EXPECT_EQ(Rules::xAxisBand(300.0, 200.0, xAxis), (Rect{200.0, 18.0, 100.0, 16.0}));
  const Rect yAxis{0.0, 36.0, 80.0, 300.0};
  EXPECT_EQ(Rules::yAxisBand(100.0, 250.0, yAxis), (Rect{40.0, 100.0, 38.0, 150.0}));
}

TEST(SpectrumSelectionRules, FromZeroKeepsTheSideWithMoreOfTheRange) {
  struct Case {
    Rect fitted, expected;
  };
  // The second rectangle runs from -900 to 100. Its larger part is negative, so the top stays at
  // 100 and the bottom goes to minus the height, -1000. The third runs from -100 to 1000, so its
  // small negative part is cut off.
  const Case cases[] = {
      {{400.0, 50.0, 100.0, 950.0}, {400.0, 0.0, 100.0, 1000.0}},        // only positive: 0 to the top
      {{400.0, -900.0, 100.0, 1000.0}, {400.0, -1000.0, 100.0, 1100.0}},  // mostly negative: -height to the top
      {{400.0, -100.0, 100.0, 1100.0}, {400.0, 0.0, 100.0, 1000.0}},      // mostly positive
  };
  for (const Case& c : cases) EXPECT_EQ(Rules::boundsFromZero(c.fitted), c.expected) << c.fitted.y;
}

// 110 around 500 gives 500 - 55 to 500 + 55. A width or centre that can't be used gives no range
// instead of an empty or reversed one.
TEST(SpectrumSelectionRules, TheZoomSliderShowsItsWidthAroundTheCentre) {
  EXPECT_EQ(Rules::scaledXRange(110.0, 500.0), (Rules::XRange{445.0, 555.0}));
  EXPECT_EQ(Rules::scaledXRange(0.0, 500.0), std::nullopt);  // no width
  EXPECT_EQ(Rules::scaledXRange(-10.0, 500.0), std::nullopt);
  EXPECT_EQ(Rules::scaledXRange(notANumber, 500.0), std::nullopt);
  EXPECT_EQ(Rules::scaledXRange(110.0, notANumber), std::nullopt);
  // The arguments stand the other way round than in scaledXRange: centre first, then width.
  EXPECT_EQ(Rules::shiftedXRange(700.0, 100.0), (Rules::XRange{650.0, 750.0}));
}

// The history has a fixed size of three with the newest view first, and a zero rectangle marks a
// free place. A pop returns the front, moves the others up and fills the end with a zero
// rectangle.
TEST(SpectrumSelectionRules, ThreeViewsWalkBackThenTheFullView) {
  namespace Dispatch = SpectrumInputDispatch;
  const Rect a{1, 1, 1, 1}, b{2, 2, 2, 2}, c{3, 3, 3, 3}, d{4, 4, 4, 4};
  std::vector<Rect> history(3, zeroRect);
  for (const Rect& view : {a, b, c, d}) history = Dispatch::pushedViewHistory(history, view);
  EXPECT_EQ(history, (std::vector<Rect>{d, c, b}));  // four pushes forget the first view
  std::vector<Rect> shown;
  // Four pops on three views: the last finds a free place and returns no view, which leaves it to
  // the caller to show something else. The size must stay 3 even then.
  for (int i = 0; i < 4; ++i) {
    const Dispatch::FormerView former = Dispatch::poppedViewHistory(history);
    if (former.view) shown.push_back(*former.view);
    history = former.history;
    EXPECT_EQ(history.size(), 3u);
  }
  EXPECT_EQ(shown, (std::vector<Rect>{d, c, b}));
  EXPECT_EQ(history, (std::vector<Rect>(3, zeroRect)));
}

// Wheel deltas add up to an offset in points, returned for sliding the finished drawing. The data
// range is worked out only once a tick finds the wheel at rest, so the order of wheel and tick
// calls matters here.
TEST(SpectrumWheelScroll, TheDrawingsSlideInStepsAndTheRestedRangeIsShiftedByTheSlide) {
  // 0.1 m/z and 10 intensity per point.
  WheelPan scroll(Rect{400.0, 0.0, 100.0, 1000.0}, Size{0.1, 10.0}, 0.0);
  EXPECT_EQ(scroll.wheel(1.5, 0.0, false), std::nullopt);  // at or below 2 points: gathered
  EXPECT_EQ(scroll.wheel(1.0, notANumber, false), std::nullopt);  // not a number: dropped
  // The sum is 1.5 + 1.0 = 2.5, which passes the threshold. The event with the NaN left no trace,
  // not even its valid x delta of 1.0.
  EXPECT_EQ(scroll.wheel(1.0, 0.0, false), (Point{2.5, 0.0}));
  // With Shift the larger delta goes to m/z; vertical wheels scroll sideways.
  EXPECT_EQ(scroll.wheel(0.0, 4.0, true), (Point{6.5, 0.0}));
  EXPECT_EQ(scroll.wheel(0.0, -3.0, false), (Point{6.5, -3.0}));
  EXPECT_EQ(scroll.tick(), std::nullopt);  // a wheel event came since the start
  EXPECT_EQ(scroll.wheel(1.0, 0.0, false), std::nullopt);  // left below the threshold at rest: dropped
  // One more wheel event has arrived since the previous tick. Although its movement was dropped,
  // the range isn't delivered yet.
  EXPECT_EQ(scroll.tick(), std::nullopt);
  const std::optional<Rect> rested = scroll.tick();
  ASSERT_TRUE(rested.has_value());
  // The offset is still (6.5, -3.0). In x it's taken off, 6.5 x 0.1 = 0.65, since a drawing moved
  // right shows lower m/z; in y the result is -3 x 10 = -30. The size doesn't change.
  EXPECT_NEAR(rested->x, 400.0 - 0.65, 1e-9);
  EXPECT_NEAR(rested->y, -30.0, 1e-9);
  EXPECT_EQ(rested->width, 100.0);
  EXPECT_EQ(rested->height, 1000.0);
}

TEST(MeasuringLabels, DeltaXIsCentredOverTheRangeAndTheSumsStackAboveThePointer) {
  using namespace MeasuringLabels;
  // Text sizes in the order in which the placed labels are indexed: delta x, delta y, integral,
  // sum.
  const std::array<Size, 4> texts{Size{40.0, 10.0}, Size{30.0, 10.0}, Size{50.0, 12.0}, Size{20.0, 12.0}};
  // Dragged from right to left and top to bottom: the line starts at the anchor all the same.
  const std::array<Placed, 4> placed = placeLabels(Point{300.0, 200.0}, Point{100.0, 100.0}, texts);
  EXPECT_EQ(placed[deltaX].origin, (Point{180.0, 102.5}));  // centre 200, above the pointer's y by 0.25 h
  EXPECT_EQ(placed[deltaY].origin, (Point{285.0, 145.0}));  // on the anchor's x, centred on the leg
  // Centred on the pointer, 100 - 50 / 2 = 75. In height it clears the delta x label: 2.5 is that
  // label's offset and 14.4 is 1.2 times the text height of 12.
  EXPECT_EQ(placed[integral].origin, (Point{75.0, 100.0 + 2.5 + 14.4}));
  // The sum is aligned with the integral's left edge. Centred by its own width of 20 it would
  // start at 90.
  EXPECT_EQ(placed[sum].origin.x, placed[integral].origin.x);
  EXPECT_NEAR(placed[sum].origin.y, 100.0 + 2.5 + 14.4 + 14.4, 1e-9);
  // A background extends its text by 2 on every side: the origin (180, 102.5) moves to (178,
  // 100.5), and 40 x 10 grows to 44 x 14.
  EXPECT_EQ(placed[deltaX].background, (Rect{178.0, 100.5, 44.0, 14.0}));
  EXPECT_EQ(placed[sum].background.x, placed[integral].background.x);
  EXPECT_EQ(placed[sum].background.width, 24.0);
}

TEST(MeasuringLabels, AMoveDrawsAgainTheMarksOfBothAndOnlyTheStripsWhereTheBandsDiffer) {
  using namespace MeasuringLabels;
  // The line has a vertical leg at the anchor's x and a horizontal one at the pointer's y. They
  // come out as rectangles without width or height, with positive lengths whatever the drag's
  // direction.
  EXPECT_EQ(lineLegs(Point{300.0, 200.0}, Point{100.0, 100.0}),
            (std::array<Rect, 2>{Rect{300.0, 100.0, 0.0, 100.0}, Rect{100.0, 100.0, 200.0, 0.0}}));
  const Rect label{10.0, 20.0, 30.0, 10.0};
  const Drawn first{.marks = {label}, .band = Rect{100.0, 0.0, 50.0, 400.0}};
  // The first move: the whole band.
  EXPECT_EQ(changedRects(std::nullopt, first, 2.0), (std::vector<Rect>{Rect{8.0, 18.0, 34.0, 14.0}, Rect{98.0, -2.0, 54.0, 404.0}}));
  struct Case {
    const char* what;
    Rect band;
    std::vector<Rect> strips;  // after the two marks
  };
  // The old band runs from 100 to 150, and strips are widened by the margin 2. Growing to 170
  // leaves 150 to 170, so 148 to 172. Across the anchor the bands share just an edge, so both are
  // drawn in full. With another height a strip beside the band wouldn't cover the change, so the
  // old band and the new one are both redrawn.
  const std::vector<Case> cases{
      {"the pointer moves right: the strip it swept", Rect{100.0, 0.0, 70.0, 400.0}, {Rect{148.0, -2.0, 24.0, 404.0}}},
      {"the pointer moves back left", Rect{100.0, 0.0, 20.0, 400.0}, {Rect{118.0, -2.0, 34.0, 404.0}}},
      {"the pointer crosses the anchor", Rect{60.0, 0.0, 40.0, 400.0},
       {Rect{58.0, -2.0, 44.0, 404.0}, Rect{98.0, -2.0, 54.0, 404.0}}},
      {"a pointer that only moves up or down leaves the band", Rect{100.0, 0.0, 50.0, 400.0}, {}},
      {"a band of another height: both whole", Rect{100.0, 10.0, 50.0, 300.0},
       {Rect{98.0, -2.0, 54.0, 404.0}, Rect{98.0, 8.0, 54.0, 304.0}}},
  };
  for (const Case& c : cases) {
    // The label is expected twice, once for erasing the old mark and once for drawing the new one,
    // even when it hasn't moved.
    std::vector<Rect> expected{Rect{8.0, 18.0, 34.0, 14.0}, Rect{8.0, 18.0, 34.0, 14.0}};
    expected.insert(expected.end(), c.strips.begin(), c.strips.end());
    EXPECT_EQ(changedRects(first, Drawn{.marks = {label}, .band = c.band}, 2.0), expected) << c.what;
  }
  // Marks that are not finite are left out rather than drawn over the whole view.
  EXPECT_EQ(changedRects(std::nullopt, Drawn{.marks = {Rect{notANumber, 0.0, 1.0, 1.0}}, .band = Rect{0.0, 0.0, 1.0, 1.0}}, 0.0),
            (std::vector<Rect>{Rect{0.0, 0.0, 1.0, 1.0}}));
}

// A command is identified by its selector text, and the facts alone decide. Members not named in
// the initializers below keep their defaults, so each pane states just what sets it apart.
TEST(SpectrumCommandEnabling, EachCommandWaitsForItsCondition) {
  using SpectrumCommandEnabling::PaneFacts;
  using SpectrumCommandEnabling::passesCondition;
  const PaneFacts plain{.exactlySpectrumPane = true};
  const PaneFacts oneSelection{.selections = 1, .exactlySpectrumPane = true};
  const PaneFacts twoSelections{.selections = 2, .exactlySpectrumPane = true};
  const PaneFacts chromatogramPane{.selections = 1, .chromatogramPane = true, .spectrumHasRun = true};
  const PaneFacts ofARun{.exactlySpectrumPane = true, .spectrumHasRun = true, .parallelFragmentation = true};
  // Differs from the pane before it only in not being exactly a spectrum pane, which is what makes
  // displayCorrespondingFragmentSpectrum: fail.
  const PaneFacts fragmentPaneOfARun{.spectrumHasRun = true, .parallelFragmentation = true};
  const PaneFacts storeWithRuns{.storeHasChromatograms = true};
  struct Case {
    const char* selector;
    PaneFacts facts;
    bool passes;
  };
  // A subview needs exactly one selection and a plain spectrum pane, so two selections fail, as
  // does the chromatogram pane with one. A data display accepts two selections, while the multiple
  // ion chromatogram rejects one. "copy:" passes even for a pane without selections.
  const Case cases[] = {
      {"createSubviewFromSelection:", oneSelection, true},     {"createSubviewFromSelection:", plain, false},
      {"createSubviewFromSelection:", twoSelections, false},   {"createSubviewFromSelection:", chromatogramPane, false},
      {"createDataDisplayFromSelection:", twoSelections, true}, {"createDataDisplayFromSelection:", plain, false},
      {"multipleIonChromatogram:", oneSelection, false},       {"multipleIonChromatogram:", twoSelections, true},
      {"exportChromatogramMZMLFile:", plain, false},           {"exportChromatogramMZMLFile:", ofARun, true},
      {"displayChromatogramPanel:", plain, false},             {"displayChromatogramPanel:", storeWithRuns, true},
      {"displayCorrespondingFragmentSpectrum:", ofARun, true}, {"displayCorrespondingFragmentSpectrum:", fragmentPaneOfARun, false},
      {"centroidSpectrum:", chromatogramPane, false},          {"calculateProteinMass:", chromatogramPane, false},
      {"deleteProjectedProteinMasses:", plain, false},         {"copy:", plain, true},
  };
  for (const Case& c : cases) EXPECT_EQ(passesCondition(c.selector, c.facts), c.passes) << c.selector;
}

}  // namespace
}  // namespace tessivane::testing
