// Where a pane dropped on the grid lands (first pane holding the point, the middle third, the
// nearest edge with ties to the right), the operations offered on entering and moving, the
// indicator's path per side, and where copies and moves go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessivane/windows/collection/rules/PaneDropRules.h"
#include "tessivane/windows/collection/rules/PaneGridPlacement.h"

namespace tessivane {
namespace {

using namespace PaneDropRules;

TEST(PaneDropRules, TheFirstPaneHoldingThePointRowsFromTheTopHalfOpen) {
  // Two panes above one wide pane, y up.
  const std::vector<std::vector<Rect>> frames{{Rect{0, 200, 100, 200}, Rect{100, 200, 100, 200}}, {Rect{0, 0, 200, 200}}};
  struct Case {
    Point point;
    std::optional<GridIndex> expected;
  };
  // GridIndex is written row first and column second, the reverse of the Points used for positions
  // further down. The point {50, 200} lies on the border between the rows: it is the lower edge of
  // the upper pane, which counts as inside, and the upper edge of the wide pane, which does not.
  const Case cases[] = {
      {{150, 300}, GridIndex{0, 1}}, {{100, 300}, GridIndex{0, 1}},  // the left pane's right edge is outside it
      {{50, 50}, GridIndex{1, 0}},   {{50, 200}, GridIndex{0, 0}},   {{250, 50}, std::nullopt},
      {{50, 400}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(paneContaining(frames, c.point), c.expected) << c.point.x << ", " << c.point.y;
  EXPECT_EQ(paneContaining({}, Point{0, 0}), std::nullopt);
}

TEST(PaneDropRules, TheMiddleThirdOrTheNearestEdgeWithATieToTheRight) {
  const Rect square{0, 0, 300, 300};
  struct Case {
    Rect target;
    Point point;
    bool overlayPossible;
    DropSide expected;
  };
  // The middle third is tested first, and only when an overlay is possible; otherwise the smallest
  // distance to an edge decides. At {200, 150} the distances are right 100, above and below 150
  // each, left 200, hence right. At the centre of the square all four are 150, and right wins the
  // tie.
  const Case cases[] = {
      {Rect{0, 0, 100, 400}, {50, 200}, false, DropSide::right},  // midway, nearer the sides than the ends
      {square, {10, 150}, false, DropSide::left},
      {square, {290, 150}, false, DropSide::right},
      {square, {150, 290}, false, DropSide::above},  // y up: the top edge is maxY
      {square, {150, 5}, false, DropSide::below},
      {square, {5, 5}, false, DropSide::left},  // left and bottom tie: the bottom must be nearer
      {square, {150, 150}, true, DropSide::onto},
      {square, {150, 150}, false, DropSide::right},  // another kind of spectrum: an edge, never onto
      {square, {100, 100}, true, DropSide::onto},    // the third's lower-left corner is inside
      {square, {200, 150}, true, DropSide::right},   // its right edge is not
  };
  for (const Case& c : cases)
    EXPECT_EQ(sideOfDrop(c.target, c.point, c.overlayPossible), c.expected) << c.point.x << ", " << c.point.y << (c.overlayPossible ? " overlay" : "");
}

TEST(PaneDropRules, OperationsOfferedOnEnteringAndMoving) {
  // The mask is a set of bits: 19 is 16 + 2 + 1. The scripted mask of 8 shares none of them, so
  // that drag is refused even on an edge where a pane's own drag would be accepted.
  constexpr std::uint32_t copyLinkMove = 19;  // what a pane's drag offers
  constexpr std::uint32_t scripted = 8;
  struct Case {
    std::string what;
    DragSituation drag;
    std::uint32_t entering;
    std::uint32_t updating;
  };
  const auto edge = DropSide::left;
  // Entering ignores the Option key: each pair of rows that differs only in optionHeld expects the
  // same answer there, and the key counts from the first update on. A pane over its own edge is
  // therefore offered a move on entering but nothing on updating, unless Option turns it into a
  // copy. Members left out of an initializer keep their defaults, which is how the rows without
  // fromThisWindow describe a drag inside the window. In the last row Option asks for a copy that
  // the mask lacks, and the answer is none, not a fall-back to move.
  const Case cases[] = {
      {"an edge in the window", {.side = edge, .sourceOperationMask = copyLinkMove}, Operation::move, Operation::move},
      {"an edge with Option", {.side = edge, .sourceOperationMask = copyLinkMove, .optionHeld = true}, Operation::move, Operation::copy},
      {"the middle third", {.side = DropSide::onto, .sourceOperationMask = copyLinkMove}, Operation::copy, Operation::copy},
      {"no pane under the point", {.side = std::nullopt, .sourceOperationMask = copyLinkMove}, Operation::none, Operation::none},
      {"the only pane", {.gridHoldsOnePane = true, .ontoDraggedPane = true, .side = edge, .sourceOperationMask = copyLinkMove},
       Operation::none, Operation::none},
      {"the only pane with Option",
       {.gridHoldsOnePane = true, .ontoDraggedPane = true, .side = edge, .sourceOperationMask = copyLinkMove, .optionHeld = true},
       Operation::none, Operation::copy},
      {"its own edge", {.ontoDraggedPane = true, .side = edge, .sourceOperationMask = copyLinkMove}, Operation::move, Operation::none},
      {"its own edge with Option", {.ontoDraggedPane = true, .side = edge, .sourceOperationMask = copyLinkMove, .optionHeld = true},
       Operation::move, Operation::copy},
      {"a transferable pane of another window",
       {.fromThisWindow = false, .transferable = true, .side = edge, .sourceOperationMask = copyLinkMove}, Operation::copy, Operation::none},
      {"the same with Option",
       {.fromThisWindow = false, .transferable = true, .side = edge, .sourceOperationMask = copyLinkMove, .optionHeld = true},
       Operation::copy, Operation::copy},
      {"another kind of pane of another window",
       {.fromThisWindow = false, .side = edge, .sourceOperationMask = copyLinkMove, .optionHeld = true}, Operation::none, Operation::none},
      {"a scripted drag on an edge", {.side = edge, .sourceOperationMask = scripted}, Operation::none, Operation::none},
      {"a move-only drag with Option", {.side = edge, .sourceOperationMask = Operation::move, .optionHeld = true}, Operation::move,
       Operation::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(operationOnEntering(c.drag), c.entering) << c.what;
    EXPECT_EQ(operationOnUpdating(c.drag), c.updating) << c.what;
  }
}

TEST(PaneDropRules, TheIndicatorPathPerSide) {
  const Rect view{0, 0, 600, 400};
  // The fractions show which coordinates are made whole. The left line stands at 100 + 1 = 101 and
  // the right one at 300 - 1 = 299, from a right edge of 300.7, while the ends along the line keep
  // their fraction, as in 200.5.
  const Rect target{100.7, 50, 200, 150.5};
  struct Case {
    DropSide side;
    Rect target;
    IndicatorPath expected;
  };
  // Lines for left and right run along the target's height, but those for above and below cross
  // the whole view, because such a drop opens a new row. In the cut cases the line's position and
  // its start are held within the view, yet its length remains the target's height: 0 to 100 and
  // 300 to 500.
  const Case cases[] = {
      {DropSide::left, target, IndicatorPath{.from = {101, 50}, .to = {101, 200.5}}},
      {DropSide::right, target, IndicatorPath{.from = {299, 50}, .to = {299, 200.5}}},
      {DropSide::below, target, IndicatorPath{.from = {0, 51}, .to = {600, 51}}},
      {DropSide::above, target, IndicatorPath{.from = {0, 199}, .to = {600, 199}}},
      {DropSide::onto, Rect{0, 0, 300, 150}, IndicatorPath{.rectangle = Rect{100, 50, 100, 50}}},
      // A target reaching past the view is cut at the view's edges.
      {DropSide::left, Rect{-10.5, -20, 100, 100}, IndicatorPath{.from = {1, 0}, .to = {1, 100}}},
      {DropSide::right, Rect{500.5, 300, 200, 200}, IndicatorPath{.from = {599, 300}, .to = {599, 500}}},
      {DropSide::above, Rect{500.5, 300, 200, 200}, IndicatorPath{.from = {0, 399}, .to = {600, 399}}},
  };
  for (const Case& c : cases) EXPECT_EQ(indicatorPath(c.side, c.target, view), c.expected) << static_cast<int>(c.side);

  // The repainted area is the path's bounds grown by 4 on each side. A vertical line has bounds of
  // width 0, so it becomes 8 wide, from 101 - 4 = 97.
  EXPECT_EQ(repaintedArea(pathBounds(indicatorPath(DropSide::left, target, view))), (Rect{97, 46, 8, 158.5}));
  EXPECT_EQ(repaintedArea(pathBounds(indicatorPath(DropSide::onto, Rect{0, 0, 300, 150}, view))), (Rect{96, 46, 108, 58}));
  // An empty path stays empty instead of growing into an 8 by 8 square at the origin.
  EXPECT_EQ(repaintedArea(zeroRect), zeroRect);
}

TEST(PaneDropRules, WhereACopyGoes) {
  // Positions carry the column in x and the row in y. A column of -1 asks for a new row before the
  // given row, which is how PaneGridPlacement::slotForNewPane reads it, so below gives row 2 and
  // above gives row 1.
  const Point third{2, 1};
  EXPECT_EQ(copyPosition(DropSide::left, third), third);
  EXPECT_EQ(copyPosition(DropSide::right, third), (Point{3, 1}));
  EXPECT_EQ(copyPosition(DropSide::below, third), (Point{-1, 2}));
  EXPECT_EQ(copyPosition(DropSide::above, third), (Point{-1, 1})) << "a new row directly above the third pane's row";
  EXPECT_EQ(copyPosition(DropSide::onto, third), std::nullopt);
}

TEST(PaneDropRules, AMoveLandsBesideTheTargetAlsoWithinItsOwnRow) {
  using Rows = std::vector<std::vector<std::string>>;
  struct Case {
    Point source;
    DropSide side;
    Point target;
    Rows expected;
  };
  // Sources and targets are positions in the grid before the move. PaneGridPlacement::move takes
  // the pane out before inserting it, so a target to the right in the same row has shifted by one:
  // to put a before c at column 2, the destination must be column 1.
  const Case cases[] = {
      {{0, 0}, DropSide::left, {2, 0}, {{"b", "a", "c"}, {"d"}}},  // rightwards in its row: before c, not after it
      {{0, 0}, DropSide::right, {2, 0}, {{"b", "c", "a"}, {"d"}}},
      {{2, 0}, DropSide::left, {0, 0}, {{"c", "a", "b"}, {"d"}}},
      {{2, 0}, DropSide::right, {0, 0}, {{"a", "c", "b"}, {"d"}}},
      {{0, 1}, DropSide::left, {1, 0}, {{"a", "d", "b", "c"}}},
      {{0, 1}, DropSide::above, {1, 0}, {{"d"}, {"a", "b", "c"}}},
      {{1, 0}, DropSide::below, {0, 1}, {{"a", "c"}, {"d"}, {"b"}}},
  };
  // Each case starts from a fresh grid because the move changes the rows in place.
  for (const Case& c : cases) {
    Rows rows{{"a", "b", "c"}, {"d"}};
    const std::optional<Move> move = moveOf(c.side, c.source, c.target);
    ASSERT_TRUE(move.has_value());
    // Running the real move checks the two rule sets together: a destination that looks right by
    // itself would still fail if it were not counted the way move counts.
    ASSERT_TRUE(PaneGridPlacement::move(rows, c.source, move->destination, move->asNewRow));
    EXPECT_EQ(rows, c.expected) << c.source.x << ", " << c.source.y << " to side " << static_cast<int>(c.side);
  }
  EXPECT_EQ(moveOf(DropSide::onto, Point{0, 0}, Point{1, 0}), std::nullopt) << "onto a pane lays over";
  // This value marks a pane that was not found in the grid, so there is no source to move from.
  const double nowhere = PaneGridPlacement::notFoundLocation;
  EXPECT_EQ(moveOf(DropSide::left, Point{nowhere, nowhere}, Point{1, 0}), std::nullopt) << "a pane of another window";
  EXPECT_EQ(moveOf(DropSide::left, Point{-1, 0}, Point{1, 0}), std::nullopt) << "a hidden pane";
}

}  // namespace
}  // namespace tessivane
