// Tests of the info layer's arithmetic: the peaks that get labels, the label texts, placement
// without overlap in order of precedence, the magnifier bracket and the marks of fragment ions.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/graph/rules/InfoLabelPlacement.h"
#include "tessivane/displays/graph/rules/InfoMarkGeometry.h"
#include "tessivane/displays/graph/rules/PeakScan.h"

namespace tessivane {
namespace {

// NaN serves both as a label width and as an intensity. It compares unequal to itself, so it may
// stand in the inputs here but not in an expected value.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The points lie exactly 1 apart from x = 100, so a label width in the cases below reads directly
// as a number of points.
std::vector<XYPoint> curve(const std::vector<double>& intensities) {
  std::vector<XYPoint> points;
  for (std::size_t i = 0; i < intensities.size(); ++i) points.push_back({100.0 + static_cast<double>(i), intensities[i]});
  return points;
}

TEST(PeakScan, PeaksStandAboveBothNeighbours) {
  struct Case {
    const char* what;
    std::vector<double> y;
    double width;
    std::vector<std::size_t> peaks;
  };
  // A peak must be strictly higher than both neighbours, which rules out plateaus and the end
  // points. The width sets how far a window reaches, and a window yields at most one peak. In {1,
  // 5, 1, 6, 1, 1, 1} a width of 0.5 keeps both 5 and 6, while a width of 3 puts them in one
  // window and keeps only the 6 at index 3.
  const Case cases[] = {
      {"none", {}, 0.5, {}},
      {"one point", {5}, 0.5, {}},
      {"the first and the last point never", {9, 1, 9}, 0.5, {}},
      {"a lone peak", {1, 5, 1}, 0.5, {1}},
      {"a plateau is no peak", {1, 5, 5, 1}, 0.5, {}},
      {"narrow labels: a peak per window", {1, 5, 1, 6, 1, 1, 1}, 0.5, {1, 3}},
      {"windows resume at the next point: a peak right after a window is found", {1, 5, 1, 1, 6, 1, 1}, 0.5, {1, 4}},
      {"a wide peak whose apex follows a window", {1, 2, 3, 4, 9, 4, 3, 2, 1}, 2.5, {4}},
      {"a wide label keeps the highest of its window", {1, 5, 1, 6, 1, 1, 1}, 3.0, {3}},
      {"a window's highest point must still be a peak", {1, 2, 3, 4, 5, 6}, 2.0, {}},
      {"a label width that is not a number reaches the end", {1, 5, 1, 7, 1}, nan, {3}},
  };
  for (const Case& c : cases) EXPECT_EQ(labelledPeaks(curve(c.y), c.width), c.peaks) << c.what;

  // Points that start out of order are skipped up to the first at or after the first x.
  const std::vector<XYPoint> unordered{{100, 1}, {90, 0}, {101, 5}, {102, 1}, {103, 1}};
  // The point at x = 90 lies before the first x of 100 and is passed over. The result is still an
  // index into the whole list, so the peak at 101 is reported as 2.
  EXPECT_EQ(labelledPeaks(unordered, 0.5), (std::vector<std::size_t>{2}));
}

TEST(PeakScan, LabelTexts) {
  EXPECT_EQ(peakLabelText("445.12", "1 200"), "(445.12; 1 200)");
  EXPECT_EQ(peakLabelText("445.12", std::nullopt), "445.12");
  EXPECT_EQ(peakLabelText(std::nullopt, "1 200"), "1 200");
  // With neither part there is no label at all, which is not the same as a label with an empty
  // text.
  EXPECT_EQ(peakLabelText(std::nullopt, std::nullopt), std::nullopt);
}

TEST(InfoLabelPlacement, EarlierLabelsWinAndNoneLeavesTheLayer) {
  const Rect layer{0.0, 0.0, 200.0, 100.0};
  struct Case {
    const char* what;
    std::vector<Rect> labels;
    std::vector<std::size_t> placed;  // in ascending y
  };
  // Labels are taken in the order given, and one that would overlap an earlier one is dropped. The
  // result lists their indices by ascending y, so label 1 at y = 20 precedes label 0 at y = 50.
  // Looking only at the nearest label in y is not enough: the one at y = 18 clears its neighbour
  // at y = 15 but hits the one spanning 10 to 20.
  const Case cases[] = {
      {"none", {}, {}},
      {"apart, sorted by y", {{10, 50, 20, 10}, {100, 20, 20, 10}}, {1, 0}},
      {"an overlap drops the later one", {{10, 50, 20, 10}, {25, 55, 20, 10}}, {0}},
      {"touching is no overlap", {{10, 50, 20, 10}, {30, 50, 20, 10}, {10, 60, 20, 10}}, {0, 1, 2}},
      {"outside the layer", {{190, 50, 20, 10}, {10, -1, 20, 10}, {10, 95, 20, 10}}, {}},
      {"a tall label placed before is seen from above", {{10, 10, 20, 80}, {15, 60, 5, 5}}, {0}},
      {"a later label overlapping one far below is found", {{10, 10, 20, 10}, {100, 15, 20, 10}, {5, 18, 10, 4}},
       {0, 1}},
      {"equal y go after the ones placed", {{10, 40, 10, 10}, {50, 40, 10, 10}, {30, 40, 10, 10}}, {0, 1, 2}},
      {"an empty rectangle is never placed", {{10, 10, 0, 10}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(placeLabelsWithoutOverlap(layer, c.labels), c.placed) << c.what;
}

TEST(InfoMarkGeometry, TheBracketIsCutInsideTheVisibleEdges) {
  const Rect visible{400.0, 0.0, 200.0, 1000.0};  // dx 0.5, dy 6 points = 30
  struct Case {
    const char* what;
    Rect magnifier;
    double left;
    double right;
  };
  // An edge beyond the visible range 400 to 600 is moved to 2 * dx = 1 inside it, giving 401 or
  // 599. An edge that is already inside stays where it is.
  const Case cases[] = {
      {"inside", {450, 10, 50, 3}, 450, 500},
      {"past the left edge", {350, 10, 100, 3}, 401, 450},
      {"past the right edge", {550, 10, 100, 3}, 550, 599},
      {"past both", {300, 10, 400, 3}, 401, 599},
  };
  for (const Case& c : cases) {
    const MagnifierBracket bracket = magnifierBracket(visible, c.magnifier, 900.0, 0.5, 30.0);
    EXPECT_DOUBLE_EQ(bracket.left, c.left) << c.what;
    EXPECT_DOUBLE_EQ(bracket.right, c.right) << c.what;
    EXPECT_DOUBLE_EQ(bracket.labelX, (c.left + c.right) / 2.0) << c.what;
    // The line lies one dy below the given height: 900 - 30 = 870. The end strokes reach half a dy
    // to each side, from 855 to 885.
    EXPECT_DOUBLE_EQ(bracket.lineY, 870.0) << c.what;
    EXPECT_EQ(bracket.segments[0], (DataSegment{{c.left, 870.0}, {c.right, 870.0}})) << c.what;
    EXPECT_EQ(bracket.segments[1], (DataSegment{{c.left, 855.0}, {c.left, 885.0}})) << c.what;
    // The right stroke is drawn half a dx, 0.25, inside the right end, whereas the left one stands
    // exactly on its end.
    EXPECT_EQ(bracket.segments[2], (DataSegment{{c.right - 0.25, 855.0}, {c.right - 0.25, 885.0}})) << c.what;
  }
  // The label is centred on the magnifier, 450 + 50 / 2 = 475, and hangs 7.5 below the top of the
  // visible range at 1000.
  EXPECT_EQ(magnifierLabelAnchor(visible, {450, 10, 50, 3}, 7.5), (XYPoint{475.0, 992.5}));
}

TEST(InfoMarkGeometry, FragmentIonsStandOnTheCurve) {
  const double bottom = 100.0;
  const double onePoint = 5.0;
  struct Case {
    const char* what;
    XYPoint highest;
    std::optional<XYPoint> anchor;
  };
  // The label takes its x from the ion, 500, and not from the highest point at 500.2. Its y is one
  // point, here 5, above the higher of intensity and bottom. A highest point of (0, 0) stands for
  // a window without drawn points and gives no anchor.
  const Case cases[] = {
      {"above the highest point", {500.2, 800.0}, XYPoint{500.0, 805.0}},
      {"below the bottom stands on the bottom", {500.2, 40.0}, XYPoint{500.0, 105.0}},
      {"a NaN intensity stands on the bottom", {500.2, nan}, XYPoint{500.0, 105.0}},
      {"no drawn point in the window", {0.0, 0.0}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fragmentIonLabelAnchor(500.0, c.highest, bottom, onePoint), c.anchor) << c.what;

  const double base = infoLineBase(0.0);
  // The base must stay above zero even when the bottom of the range is zero.
  EXPECT_GT(base, 0.0);
  EXPECT_DOUBLE_EQ(infoLineBase(100.0), 101.0);
  const DataSegment line = infoLine(500.0, 101.0, 1101.0, fragmentIonLineFraction);
  EXPECT_EQ(line.from, (XYPoint{500.0, 101.0}));
  // The fraction applies to the distance from base to top, 1101 - 101 = 1000, and not to the top
  // itself. The fragment ion line rises by 700 and the marker line below by 900.
  EXPECT_DOUBLE_EQ(line.to.y, 801.0);
  EXPECT_DOUBLE_EQ(infoLine(500.0, 101.0, 1101.0, markerLineFraction).to.y, 1001.0);
}

}  // namespace
}  // namespace tessivane
