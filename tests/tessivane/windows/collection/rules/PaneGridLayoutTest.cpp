// The frames of the grid's panes: rows of ceil(A / n), columns of ceil(W / k), the remainders last,
// never below 0; unattached panes skipped, hidden ones filling the view, nothing without a slider.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tessivane/windows/collection/rules/PaneGridLayout.h"

namespace tessivane {
namespace {

using namespace PaneGridLayout;

TEST(PaneGridLayout, ExtentsAreCeilingsWithTheRemainderLastAndNeverNegative) {
  struct Case {
    std::int64_t total;
    std::size_t count;
    std::vector<std::int64_t> expected;
  };
  // Each part gets the nominal extent or what is left, whichever is smaller, and at least 0. For
  // 10 in 7 the nominal extent is 2, five parts use up the 10, and the last two get 0. A float
  // cannot hold 16777217, which rounds to 16777216.
  const Case cases[] = {
      {100, 3, {34, 34, 32}},
      {10, 6, {2, 2, 2, 2, 2, 0}},
      {10, 7, {2, 2, 2, 2, 2, 0, 0}},  // the last would be -2
      {382, 2, {191, 191}},
      {0, 3, {0, 0, 0}},
      {16777217, 1, {16777216}},  // single precision, as the rows have always been divided
  };
  for (const Case& c : cases) {
    const std::int64_t nominal = nominalExtent(c.total, c.count);
    std::vector<std::int64_t> extents;
    for (std::size_t index = 0; index < c.count; ++index) extents.push_back(extentOfPart(c.total, nominal, index));
    EXPECT_EQ(extents, c.expected) << c.total << " in " << c.count;
  }
}

TEST(PaneGridLayout, RowsShareTheHeightAboveTheSliderBand) {
  // The slider's 30 leave 100 of the 130, so two rows get 50 each. Each row divides the width by
  // its own number of panes.
  const Frames frames = layOut(Size{100, 130}, 30.0, {{true, true, true}, {true}}, {});
  const std::vector<std::vector<std::optional<Rect>>> expected{
      {Rect{0, 0, 34, 50}, Rect{34, 0, 34, 50}, Rect{68, 0, 32, 50}},
      {Rect{0, 50, 100, 50}},
  };
  EXPECT_EQ(frames.rows, expected);
}

TEST(PaneGridLayout, FractionalBoundsAreTruncated) {
  // The height left is 131.7 - 30.2 = 101.5, cut to 101, and the width is cut to 100.
  const Frames frames = layOut(Size{100.9, 131.7}, 30.2, {{true}, {true}, {true}}, {});
  EXPECT_EQ(frames.rows[2][0], (Rect{0, 68, 100, 33})) << "A = 101: rows of 34, 34 and 33";
}

TEST(PaneGridLayout, UnattachedPanesAreSkippedAndTakeNoColumn) {
  // The skipped pane still counts in the division, so the width stays ceil(100 / 3) = 34, but the
  // next attached pane moves up to x = 34. The third row's height goes by its index: 100 - 2 * 34
  // = 32.
  const Frames frames = layOut(Size{100, 100}, 0.0, {{true, false, true}, {false}, {true}}, {});
  EXPECT_EQ(frames.rows[0][0], (Rect{0, 0, 34, 34}));
  EXPECT_FALSE(frames.rows[0][1]);
  EXPECT_EQ(frames.rows[0][2], (Rect{34, 0, 34, 34}));
  EXPECT_FALSE(frames.rows[1][0]);
  EXPECT_EQ(frames.rows[2][0], (Rect{0, 0, 100, 32})) << "after a row that laid out nothing, the next starts at the top";
}

TEST(PaneGridLayout, AttachedHiddenPanesFillTheView) {
  // Hidden panes take the view's size untruncated and without subtracting the slider's 20.
  const Frames frames = layOut(Size{200.5, 90}, 20.0, {{true}}, {true, false});
  EXPECT_EQ(frames.hidden[0], (Rect{0, 0, 200.5, 90}));
  EXPECT_FALSE(frames.hidden[1]);
}

TEST(PaneGridLayout, WithoutASliderNothingIsLaidOut) {
  // No slider differs from a slider of height 0, which still lays panes out. The result keeps the
  // shape of the input, so callers can index it as usual.
  const Frames frames = layOut(Size{100, 100}, std::nullopt, {{true, true}}, {true});
  EXPECT_EQ(frames.rows, (std::vector<std::vector<std::optional<Rect>>>{{std::nullopt, std::nullopt}}));
  EXPECT_EQ(frames.hidden, (std::vector<std::optional<Rect>>{std::nullopt}));
}

TEST(PaneGridLayout, DegenerateViewsGiveEmptyFramesNeverNegativeOnes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // At 300 by 10 the slider's 21 exceed the height, which leaves a negative height to divide.
  const Size sizes[] = {{0, 0}, {0, 300}, {300, 0}, {300, 10}, {nan, nan}, {-5, -5}};
  for (const Size size : sizes) {
    const Frames frames = layOut(size, 21.0, {{true, true, true}, {true, true}}, {});
    for (const auto& row : frames.rows)
      for (const std::optional<Rect>& frame : row) {
        // An attached pane must have a frame even when it is empty; the assertion also guards the
        // dereferences below.
        ASSERT_TRUE(frame);
        // NaN fails this comparison too, so a NaN extent cannot slip through.
        EXPECT_GE(frame->width, 0.0) << size.width << " x " << size.height;
        EXPECT_GE(frame->height, 0.0) << size.width << " x " << size.height;
      }
  }
}

TEST(PaneGridLayout, AHundredPanesStayInsideTheView) {
  // 33 rows of three and one of a single pane make the hundred.
  std::vector<std::vector<bool>> rows(34, std::vector<bool>(3, true));
  rows.back() = {true};
  const Frames frames = layOut(Size{601, 403}, 21.0, rows, {});
  for (const auto& row : frames.rows)
    for (const std::optional<Rect>& frame : row) {
      EXPECT_GE(frame->height, 0.0);
      // 403 - 21 = 382 and ceil(382 / 34) = 12, so 31 rows take 372, the next gets 10 and the last
      // two get 0. Those two must start no lower than 382; index times 12 would put them at 384
      // and 396.
      EXPECT_LE(frame->maxY(), 382.0);
      EXPECT_LE(frame->maxX(), 601.0);
    }
  EXPECT_EQ(frames.rows[0][0], (Rect{0, 0, 201, 12}));
}

}  // namespace
}  // namespace tessivane
