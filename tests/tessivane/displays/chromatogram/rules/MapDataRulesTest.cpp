// Tests of the rules of map data: records checked before use, the cell of a point, the rectangle a
// request shows, following a linked pane, and when present data is reused, completed by strips or
// replaced by a new map.
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/chromatogram/rules/MapDataGrid.h"
#include "tessivane/displays/chromatogram/rules/MapExtractionPlan.h"
#include "tessivane/displays/chromatogram/rules/MapNavigation.h"

namespace tessivane::testing {
namespace {

// Checks the decisions made around a map's data: whether a stored record can be read, which cell a
// point falls in, which rectangle a request or a linked pane leads to, and whether present data is
// enough for a new rectangle. The last question has graded answers, tested one by one: the data
// serves as it is, is completed by strips, or gives way to a map with a grid of its own. The
// functions work on plain rectangles and sizes, so no extraction is run. NaN and infinity are fed
// in because a rectangle built from them could not be shown.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The count is in floats, the buffer in bytes. The cells are zero, which is enough for checks of
// size and serves below as a map without intensity.
std::shared_ptr<const Data> cellsOfFloats(std::size_t count) {
  return std::make_shared<const Data>(count * sizeof(float), std::uint8_t{0});
}

TEST(MapDataGrid, RecordsThatCannotBeReadSafelyAreRefusedWithAReason) {
  const MapRect range{400, 0, 100, 60};
  struct Case {
    const char* what;
    ChromatogramMapDataDictionary record;
    bool usable;
    bool problem;
  };
  // A row needs one float more than it has columns, so 3 x 2 cells take 2 * 4 floats. The record
  // without columns has exactly the 2 floats its markers need, so it is refused for the missing
  // columns and not for its size. With 2^62 rows and columns, (2^62 + 1) * 2^62 * 4 wraps to 0 in
  // 64 bits, and an unchecked product would seem to fit any buffer.
  const Case cases[] = {
      {"3 x 2 cells with end markers", {cellsOfFloats(2 * 4), MapSize{3, 2}, range}, true, false},
      {"no cells: no map data, no problem", {nullptr, MapSize{3, 2}, range}, false, false},
      {"cells without a map size", {cellsOfFloats(2 * 4), std::nullopt, range}, false, true},
      {"cells without a range", {cellsOfFloats(2 * 4), MapSize{3, 2}, std::nullopt}, false, true},
      {"one float short", {cellsOfFloats(2 * 4 - 1), MapSize{3, 2}, range}, false, true},
      {"without end markers", {cellsOfFloats(2 * 3), MapSize{3, 2}, range}, false, true},
      {"no columns", {cellsOfFloats(2), MapSize{0, 2}, range}, false, true},
      {"zero m/z extent", {cellsOfFloats(8), MapSize{3, 2}, MapRect{400, 0, 0, 60}}, false, true},
      {"negative time extent", {cellsOfFloats(8), MapSize{3, 2}, MapRect{400, 0, 100, -60}}, false, true},
      {"infinite extent", {cellsOfFloats(8), MapSize{3, 2}, MapRect{400, 0, infinity, 60}}, false, true},
      {"size whose byte count overflows",
       {cellsOfFloats(8), MapSize{std::uint64_t{1} << 62, std::uint64_t{1} << 62}, range},
       false,
       true},
  };
  for (const Case& c : cases) {
    const MapDataCheck check = checkMapData(c.record);
    EXPECT_EQ(check.grid.has_value(), c.usable) << c.what;
    // Grid and problem are tested apart because a record without cells has neither: there is
    // nothing to draw and nothing to report.
    EXPECT_EQ(!check.problem.empty(), c.problem) << c.what;
  }
}

TEST(MapDataGrid, CellsAreReadRowByRowSkippingTheEndMarkers) {
  std::vector<float> floats{1, 2, 3, -3.4e38f, 4, 5, 6, -3.4e38f};
  auto bytes = std::make_shared<Data>(floats.size() * sizeof(float));
  std::memcpy(bytes->data(), floats.data(), bytes->size());
  const ChromatogramMapDataDictionary record{bytes, MapSize{3, 2}, MapRect{0, 0, 3, 2}};
  const MapDataCheck check = checkMapData(record);
  ASSERT_TRUE(check.grid);
  EXPECT_EQ(check.grid->cell(0, 0), 1.0f);
  EXPECT_EQ(check.grid->cell(2, 0), 3.0f);
  // The float index is row * (columns + 1) + column, so cell (0, 1) is float 4, one past the
  // marker at index 3.
  EXPECT_EQ(check.grid->cell(0, 1), 4.0f);
  EXPECT_EQ(check.grid->cell(2, 1), 6.0f);
  EXPECT_TRUE(mapDataHasIntensity(*check.grid));
  const ChromatogramMapDataDictionary empty{cellsOfFloats(8), MapSize{3, 2}, MapRect{0, 0, 3, 2}};
  EXPECT_FALSE(mapDataHasIntensity(*checkMapData(empty).grid)) << "a map that found nothing";
}

TEST(MapDataGrid, TheCellOfAPointRoundsHalfAwayFromZeroAndStaysInsideTheGrid) {
  // 10 cells over 100..200: cells 10 wide.
  struct Case {
    double value;
    std::optional<std::uint64_t> cell;
  };
  // The index is (value - 100) / 10, rounded, so a cell reaches half a cell to both sides of its
  // own position. 105 gives 0.5 and goes to 1; 95.1 gives -0.49 and still belongs to 0; 95 gives
  // -0.5, goes to -1 and is outside. At the other end 194.9 is in cell 9, while 195 rounds to 10
  // and has none.
  for (const Case& c : {Case{100, 0}, Case{104.99, 0}, Case{105, 1}, Case{195, std::nullopt}, Case{194.9, 9},
                        Case{95.1, 0}, Case{95, std::nullopt}, Case{nan, std::nullopt}, Case{infinity, std::nullopt}})
    EXPECT_EQ(mapCellIndex(c.value, 100, 100, 10), c.cell) << c.value;
  EXPECT_EQ(mapCellIndex(150, 100, 100, 0), std::nullopt);
}

MapRunExtent runOf(Interval timeSpan) {
  // The uncertainty is a ten-thousandth of the m/z, 0.05 at 500, so the expected widths can be
  // worked out by hand. The spectra's times stay empty until a test sets them.
  return MapRunExtent{.startX = 300.25, .endX = 1800.5, .timeSpan = timeSpan, .spectraTimes = {},
                      .uncertaintyAt = [](double mz) { return mz * 1e-4; }};
}

TEST(MapNavigation, ARequestBecomesTheRectangleShown) {
  const MapRunExtent run = runOf(Interval{0, 60});
  struct Case {
    const char* what;
    double x0, x1, y0, y1;
    std::optional<Rect> shown;
  };
  // Zero or equal bounds stand for "not given" in time, and the run's span is used. In m/z a width
  // below the uncertainty is raised to it with the lower bound kept. For 500 to 500.01 it is taken
  // at the upper end, giving 0.050001, which the tolerance of 1e-9 tells apart from the 0.05 at
  // 500.
  const Case cases[] = {
      {"nothing given: the first spectrum's range over the whole run", 0, 0, 0, 0, Rect{300.25, 0, 1500.25, 60}},
      {"reversed bounds are ordered", 800, 600, 30, 10, Rect{600, 10, 200, 20}},
      {"equal times: the whole run", 600, 800, 12, 12, Rect{600, 0, 200, 60}},
      {"narrower than the uncertainty at the upper end: widened upwards", 500, 500.01, 0, 10,
       Rect{500, 0, 500.01 * 1e-4, 10}},
      {"a range of zero width gets the uncertainty", 500, 500, 0, 10, Rect{500, 0, 0.05, 10}},
      {"not a number", nan, 800, 0, 10, std::nullopt},
      {"infinite", 600, infinity, 0, 10, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Rect> shown = mapRequestBounds(c.x0, c.x1, c.y0, c.y1, run);
    ASSERT_EQ(shown.has_value(), c.shown.has_value()) << c.what;
    // Both sides are empty here, as the assertion above has shown, so there is nothing to compare.
    if (!shown) continue;
    EXPECT_NEAR(shown->x, c.shown->x, 1e-9) << c.what;
    EXPECT_NEAR(shown->y, c.shown->y, 1e-9) << c.what;
    EXPECT_NEAR(shown->width, c.shown->width, 1e-9) << c.what;
    EXPECT_NEAR(shown->height, c.shown->height, 1e-9) << c.what;
  }
}

TEST(MapNavigation, AWholeRunStartsAtZeroUnlessItsSpanStartsLaterAndARunWithoutDurationShowsItsSpectra) {
  struct Case {
    Interval span;
    double y;
    double height;
  };
  // A span is a start and a length. Starting at 0.02 it is drawn from 0 and its end at 60.02 is
  // kept, so the height grows by the 0.02. Starting at 2.5 it is left as it is. A length of 0
  // would give an empty rectangle, so the spectra's times, 12 with length 20, are used.
  for (const Case& c : {Case{{0.02, 60}, 0, 60.02}, Case{{2.5, 60}, 2.5, 60}, Case{{0, 0}, 12, 20}}) {
    MapRunExtent run = runOf(c.span);
    run.spectraTimes = Interval{12, 20};
    const std::optional<Rect> shown = mapRequestBounds(600, 800, 0, 0, run);
    ASSERT_TRUE(shown);
    EXPECT_DOUBLE_EQ(shown->y, c.y) << c.span.location;
    EXPECT_DOUBLE_EQ(shown->height, c.height) << c.span.location;
  }
}

TEST(MapNavigation, ALinkedMapFollowsTheMzRangeBeyondTheTolerance) {
  const Rect current{500, 0, 100, 60};
  // A view 400 points wide over 100 m/z: a point is 0.25; 1.8 u = 0.09.
  struct Case {
    const char* what;
    Rect observed;
    double viewWidth;
    std::optional<Rect> followed;
  };
  // The larger of the two tolerances decides: a shift of 0.2 exceeds 0.09 but not the 0.25 of a
  // point, and the map stays. With a view of no width, one point is the full 100 m/z, so 0.3 is
  // ignored as well. The observed times differ in each case and are not taken over.
  const Case cases[] = {
      {"moved less than a point", {500.2, 5, 100, 10}, 400, std::nullopt},
      {"moved more than a point: m/z taken, time kept", {500.3, 5, 100, 10}, 400, Rect{500.3, 0, 100, 60}},
      {"narrowed beyond the tolerance", {500, 5, 99, 10}, 400, Rect{500, 0, 99, 60}},
      {"a view of no width counts as one point", {500.3, 5, 100, 10}, 0, std::nullopt},
      {"not a number", {nan, 5, 100, 10}, 400, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(followedMzBounds(current, c.observed, 0.05, c.viewWidth), c.followed) << c.what;
}

TEST(MapExtractionPlan, PresentDataServesWhenMostOfItIsShownAtNearlyTheSameScale) {
  const Rect present{100, 10, 100, 50};
  struct Case {
    const char* what;
    Rect bounds;
    bool serves;
  };
  // Two conditions must hold. The present width and height must be between 0.8 and 1.2 times the
  // wanted ones: 100 / 80 = 1.25 is too much and 100 / 130 = 0.77 too little. Enough of the
  // present data must also stay in view: 85 % is enough, 70 % is not.
  const Case cases[] = {
      {"the same rectangle", present, true},
      {"zoomed in to 90 % of the width inside it", {105, 10, 90, 50}, true},
      {"present 1.19 times as wide", {100, 10, 100 / 1.19, 50}, true},
      {"present more than 1.2 times as wide", {100, 10, 80, 50}, false},
      {"present more than 1.2 times as high", {100, 10, 100, 40}, false},
      {"zoomed out: present less than 0.8 times as wide", {50, 10, 130, 50}, false},
      {"panned by 15 %: 85 % of it still shown", {115, 10, 100, 50}, true},
      {"panned by 30 %", {130, 10, 100, 50}, false},
      {"no overlap", {300, 10, 100, 50}, false},
      {"empty bounds", {100, 10, 0, 50}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(presentMapDataServes(present, c.bounds), c.serves) << c.what;
}

TEST(MapExtractionPlan, StripsAreExtractedOnlyForAShiftOfNearlyTheSameSize) {
  const Rect present{0, 0, 100, 50};
  struct Case {
    double width;
    double height;
    bool strips;
  };
  // The divisors are the ratios of present to wanted size: 1.04 and 0.96 pass, 1.06 and 0.94 do
  // not. The shift by 30 plays no part, although a pan of that share is too far for the present
  // data to serve alone.
  for (const Case& c : {Case{100, 50, true}, Case{100 / 1.04, 50, true}, Case{100 / 1.06, 50, false},
                        Case{100 / 0.94, 50, false}, Case{100, 50 / 0.96, true}, Case{100, 50 / 0.94, false}})
    EXPECT_EQ(presentMapDataTakesStrips(present, Rect{30, 5, c.width, c.height}), c.strips) << c.width << " x " << c.height;
}

TEST(MapExtractionPlan, TheMissingStripsAreCutLeftBottomRightTop) {
  const Rect present{0, 0, 100, 100};
  struct Case {
    const char* what;
    Rect wanted;
    std::optional<std::vector<Rect>> strips;
  };
  // Strips are cut one after the other from what is left, so a corner goes to the earlier strip
  // and nothing is extracted twice. In the grown case the areas 1200 + 1100 + 1100 + 1000 make
  // 4400, exactly 120 * 120 - 100 * 100. An empty list means that nothing is missing, while no
  // list at all asks for a whole map.
  const Case cases[] = {
      {"panned up and right", {10, 5, 100, 100}, std::vector<Rect>{{100, 5, 10, 100}, {10, 100, 90, 5}}},
      {"panned down and left", {-10, -5, 100, 100}, std::vector<Rect>{{-10, -5, 10, 100}, {0, -5, 90, 5}}},
      {"grown on every side",
       {-10, -10, 120, 120},
       std::vector<Rect>{{-10, -10, 10, 120}, {0, -10, 110, 10}, {100, 0, 10, 110}, {0, 100, 100, 10}}},
      {"inside: nothing missing", {10, 10, 50, 50}, std::vector<Rect>{}},
      {"no overlap: a whole map", {200, 0, 100, 100}, std::nullopt},
      {"touching only: a whole map", {100, 0, 100, 100}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(missingMapStrips(present, c.wanted), c.strips) << c.what;
}

TEST(MapExtractionPlan, GridsFollowTheBinsTheScreenAndTheDevicePixelRatio) {
  // A strip keeps the bins per unit of the map it completes: 1024 columns over 128 are 8 per unit,
  // so a strip 16 wide gets 128. In the next check 5.01 of 100 over 540 rows gives 27.05, raised
  // to 28.
  EXPECT_EQ(mapStripGrid(Rect{128, 0, 16, 64}, Rect{0, 0, 128, 64}, MapSize{1024, 512}), (MapSize{128, 512}));
  EXPECT_EQ(mapStripGrid(Rect{10, 100, 90, 5.01}, Rect{10, 5, 100, 100}, MapSize{1920, 540}),
            (MapSize{1728, 28})) << "counts are rounded up";
  // The grid has one column per pixel and one row per two pixels, both rounded down and at least
  // 1, also for a size of zero or NaN.
  EXPECT_EQ(mapGridForScreen(1920, 1080), (MapSize{1920, 540}));
  EXPECT_EQ(mapGridForScreen(1919.9, 1081), (MapSize{1919, 540}));
  EXPECT_EQ(mapGridForScreen(0, nan), (MapSize{1, 1}));

  struct GridCase {
    const char* what;
    MapSize present;
    MapSize kept;
  };
  // The screen's grid is 1920 x 540, so the limits are 7680 columns and 2160 rows, both still
  // allowed. One step beyond either of them brings back the screen's own grid in both directions.
  for (const GridCase& c : {GridCase{"a screen's grid", {1920, 540}, {1920, 540}},
                            GridCase{"four times the screen", {7680, 2160}, {7680, 2160}},
                            GridCase{"wider than four screens", {7681, 540}, {1920, 540}},
                            GridCase{"higher than four screens", {1920, 2161}, {1920, 540}},
                            GridCase{"no cells", {0, 540}, {1920, 540}}})
    EXPECT_EQ(extractionMapGrid(c.present, 1920, 1080), c.kept) << c.what;

  struct MoveCase {
    const char* what;
    double from;
    double to;
    MapSize present;
    std::optional<MapSize> finer;
  };
  // A finer grid needs a higher ratio and a gain in cells. The last case has the coarse map of the
  // first but no rise in the ratio, so it is kept.
  for (const MoveCase& c : {MoveCase{"1x to 2x", 1, 2, {1920, 540}, MapSize{3840, 1080}},
                            MoveCase{"2x to 1x keeps the map", 2, 1, {3840, 1080}, std::nullopt},
                            MoveCase{"higher ratio, no finer grid", 1, 2, {3840, 1080}, std::nullopt},
                            MoveCase{"same ratio", 2, 2, {1920, 540}, std::nullopt}})
    EXPECT_EQ(finerMapGridAfterMove(c.present, c.from, c.to, 3840, 2160), c.finer) << c.what;
}

TEST(MapExtractionPlan, HistoryServesARectangleWithinAHundredthOnEachEdge) {
  const Rect stacked{400, 10, 200, 30};
  struct Case {
    const char* what;
    Rect wanted;
    bool matches;
  };
  // Where the left edge moves, the width is changed by the same amount, so the right edge stays at
  // 600 and one edge is tested at a time.
  for (const Case& c : {Case{"the same", stacked, true}, Case{"left edge 0.005 in", {400.005, 10, 199.995, 30}, true},
                        Case{"top edge 0.005 out", {400, 10, 200, 30.005}, true},
                        Case{"left edge 0.02 in", {400.02, 10, 199.98, 30}, false},
                        Case{"top edge 0.02 out", {400, 10, 200, 30.02}, false}})
    EXPECT_EQ(stackedMapDataMatches(stacked, c.wanted), c.matches) << c.what;
}

}  // namespace
}  // namespace tessivane::testing
