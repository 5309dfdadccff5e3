// Tests of the text ruler's scale: ticks from the text's left edge (scrolled or not) in quarter
// centimetres, and where a dragged indent marker leaves the indent.
#include "tessivane/displays/graph/rules/TextRulerScale.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

constexpr double quarter = pixelsPerCentimetre / 4.0;

TEST(TextRulerScale, TicksRunFromTheTextsLeftEdgeInQuarterCentimetres) {
  const std::vector<RulerTick> ticks = rulerTicks(10.0, 10.0 + 2.0 * pixelsPerCentimetre);
  ASSERT_EQ(ticks.size(), 9u);  // 0 to 2 cm in quarters
  using Kind = RulerTick::Kind;
  const Kind kinds[] = {Kind::centimetre, Kind::quarter, Kind::half, Kind::quarter, Kind::centimetre,
                        Kind::quarter,    Kind::half,    Kind::quarter, Kind::centimetre};
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_NEAR(ticks[i].x, 10.0 + static_cast<double>(i) * quarter, 1e-9) << i;
    EXPECT_EQ(ticks[i].kind, kinds[i]) << i;
  }
  EXPECT_EQ(ticks[4].number, 1);
  EXPECT_EQ(ticks[8].number, 2);
  EXPECT_EQ(ticks[2].number, std::nullopt);

  // Scrolled a centimetre and a bit to the left: the first tick shown is the 1.25 cm one.
  const std::vector<RulerTick> scrolled = rulerTicks(-(pixelsPerCentimetre + 3.0), 100.0);
  ASSERT_FALSE(scrolled.empty());
  EXPECT_NEAR(scrolled.front().x, quarter - 3.0, 1e-9);
  EXPECT_EQ(scrolled.front().kind, Kind::quarter);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(rulerTicks(nan, 100.0).empty());
  EXPECT_TRUE(rulerTicks(0.0, 0.0).empty());
  EXPECT_TRUE(rulerTicks(0.0, std::numeric_limits<double>::infinity()).empty());
}

TEST(TextRulerScale, ADroppedMarkerSnapsToQuarterCentimetresWithinTheText) {
  struct Case {
    const char* what;
    double x;
    double indent;
  };
  const double origin = 8.0, widest = 300.0;
  const Case cases[] = {
      {"at the edge", origin, 0.0},
      {"a little right of a centimetre", origin + pixelsPerCentimetre + 2.0, pixelsPerCentimetre},
      {"nearer the next quarter", origin + 0.6 * quarter, quarter},
      {"left of the text", origin - 50.0, 0.0},
      {"right of the text", origin + 1000.0, widest},
      {"not a number", std::nan(""), 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(indentAtRulerX(c.x, origin, widest), c.indent, 1e-9) << c.what;
  EXPECT_EQ(indentAtRulerX(origin + 40.0, origin, -5.0), 0.0);  // no room at all
}

}  // namespace
}  // namespace tessivane
