// The collection cell of the source list: the icon slice, the name beside it, the three places of
// the icon and the row's line height.
#include <gtest/gtest.h>

#include "tessivane/windows/library/rules/ImageTextFieldCellGeometry.h"

namespace tessivane {
namespace {

constexpr IconSize flatIcon{17, 12};

TEST(ImageTextFieldCellGeometry, TheNameStartsAfterTheIconAndTheGap) {
  const Rect frame{0, 0, 200, 26};
  EXPECT_EQ(imageTextFieldCellTitleRect(frame, flatIcon, {}), (Rect{20, 0, 180, 26}));
  const Rect base{1, 2, 150, 20};
  EXPECT_EQ(imageTextFieldCellTitleRect(frame, std::nullopt, base), base);
  EXPECT_EQ(imageTextFieldCellSize({100, 18}, std::nullopt).width, 103);
  EXPECT_EQ(imageTextFieldCellSize({100, 18}, flatIcon).width, 120);
  // Editing without an icon starts 3 points from the left.
  EXPECT_EQ(imageTextFieldCellSlices(frame, std::nullopt).text.x, 3);
  EXPECT_EQ(imageTextFieldCellSlices(frame, flatIcon).text, (Rect{20, 0, 180, 26}));
}

TEST(ImageTextFieldCellGeometry, TheIconHasItsThreePlaces) {
  const Rect frame{10, 100, 200, 26};
  EXPECT_EQ(imageTextFieldCellImageRect(frame, flatIcon), (Rect{13, 107, 17, 12}));
  EXPECT_EQ(imageTextFieldCellImageRect(frame, std::nullopt), zeroRect);
  EXPECT_EQ(imageTextFieldCellDrawnImageRect(frame, flatIcon, false), (Rect{10, 105, 17, 12}));
  EXPECT_EQ(imageTextFieldCellDrawnImageRect(frame, {20, 16}, true), (Rect{10, 102, 20, 16}));

  struct Case {
    Point point;
    bool hits;
  };
  const Case cases[] = {{{13, 100}, true}, {{29.9, 111.9}, true}, {{12.9, 105}, false},
                        {{30, 105}, false}, {{20, 112}, false},   {{50, 110}, false}};
  for (const Case& c : cases) EXPECT_EQ(imageTextFieldCellHitsIcon(frame, flatIcon, c.point), c.hits) << c.point.x << "," << c.point.y;
  EXPECT_FALSE(imageTextFieldCellHitsIcon(frame, std::nullopt, {13, 100}));
}

TEST(ImageTextFieldCellGeometry, TheRowTextHasItsMinimumLineHeight) {
  EXPECT_EQ(tableOfContentMinimumLineHeight(11), 19);
  EXPECT_EQ(tableOfContentMinimumLineHeight(12), 19);
}

}  // namespace
}  // namespace tessivane
