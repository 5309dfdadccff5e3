// Tests of where series labels go: inside the bounds with a margin of 4, past the labels placed
// before them upwards or downwards (whichever side the comparison of distance and room picks first),
// sideways by half and then all of the label's width, and nowhere when nothing fits.
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/drawing/rules/NonOverlappingLabelPlacement.h"

namespace tessivane {

// Rectangles as the failures show them.
static void PrintTo(const Rect& rect, std::ostream* out) {
  *out << "{" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << "}";
}

namespace {

TEST(NonOverlappingLabelPlacement, PlacesLabelsClearOfTheBoundsAndOfEachOther) {
  struct Case {
    const char* what;
    Rect label;
    Rect bounds;
    std::vector<Rect> occupied;
    Rect expected;
  };
  const Rect bounds{0.0, 0.0, 200.0, 100.0};
  const Case cases[] = {
      {"wider than the bounds", {0, 0, 201, 10}, bounds, {}, zeroRect},
      {"taller than the bounds", {0, 0, 20, 101}, bounds, {}, zeroRect},
      {"free: stays, made integral", {10.5, 20.7, 30, 10}, bounds, {}, {10, 20, 31, 11}},
      {"touching the top: 4 below it", {50, 90, 20, 10}, bounds, {}, {50, 86, 20, 10}},
      {"past the left edge: 4 right of it", {-5, 40, 20, 10}, bounds, {}, {4, 40, 20, 10}},
      {"same place, little room above: below the first", {50, 40, 20, 10}, bounds, {{50, 40, 20, 10}}, {50, 26, 20, 10}},
      {"same place far right: above the first", {150, 40, 20, 10}, bounds, {{150, 40, 20, 10}}, {150, 54, 20, 10}},
      {"room to the top edge equal to the height: not taken", {150, 40, 20, 10}, {0, 0, 200, 68}, {{150, 40, 20, 10}},
       {150, 26, 20, 10}},
      {"room to the top edge one more: taken", {150, 40, 20, 10}, {0, 0, 200, 69}, {{150, 40, 20, 10}}, {150, 54, 20, 10}},
      {"a gap exactly as tall as the grown label is used", {100, 34, 20, 12}, bounds,
       {{70, 0, 30, 50}, {105, 10, 30, 10}, {105, 40, 30, 20}}, {100, 24, 20, 12}},
      {"labels wholly left are skipped", {100, 40, 20, 10}, bounds, {{0, 40, 20, 10}, {100, 40, 20, 10}}, {100, 54, 20, 10}},
      {"no room in y: half the width sideways", {50, 10, 20, 10}, {0, 0, 200, 30}, {{35, 10, 20, 10}}, {60, 10, 20, 10}},
      {"no room in y: then the whole width", {50, 10, 20, 10}, {0, 0, 200, 30}, {{40, 10, 20, 10}}, {70, 10, 20, 10}},
      {"no room anywhere", {50, 10, 20, 10}, {0, 0, 200, 30}, {{50, 10, 20, 10}}, zeroRect},
      {"sideways towards the side with more room", {160, 10, 20, 10}, {0, 0, 200, 30}, {{175, 10, 20, 10}}, {150, 10, 20, 10}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NonOverlappingLabelPlacement::findNonOverlappingRect(c.label, c.bounds, c.occupied), c.expected) << c.what;
}

// The searches see only the labels beside the grown candidate; a place on a label beyond them is
// searched from again, so labels at one place stack up without overlapping, and one that finds no
// free place is left out.
TEST(NonOverlappingLabelPlacement, LabelsPlacedOneAfterTheOtherNeverOverlap) {
  const Rect bounds{0, 0, 404, 221};
  std::vector<Rect> occupied;
  for (int i = 0; i < 6; ++i) {
    const Rect place = NonOverlappingLabelPlacement::findNonOverlappingRect(Rect{380, 210, 27, 12}, bounds, occupied);
    if (!isZeroRect(place)) NonOverlappingLabelPlacement::insertOccupied(occupied, place);
  }
  ASSERT_GE(occupied.size(), 4u);
  for (std::size_t i = 0; i < occupied.size(); ++i)
    for (std::size_t j = i + 1; j < occupied.size(); ++j)
      EXPECT_FALSE(rectsIntersect(occupied[i], occupied[j])) << i << " and " << j;
}

TEST(NonOverlappingLabelPlacement, OccupiedRectanglesStayInAscendingX) {
  std::vector<Rect> occupied;
  for (double x : {30.0, 10.0, 20.0, 10.0}) NonOverlappingLabelPlacement::insertOccupied(occupied, Rect{x, 0, 5, 5});
  ASSERT_EQ(occupied.size(), 4u);
  for (std::size_t i = 1; i < occupied.size(); ++i) EXPECT_LE(occupied[i - 1].x, occupied[i].x);
}

}  // namespace
}  // namespace tessivane
