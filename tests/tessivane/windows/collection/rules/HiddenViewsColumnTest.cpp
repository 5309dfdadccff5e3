// The column of the hidden views pane: thumbnail and layout sides, the pane's height, the boxes'
// frames, and when the pane tells that it opens or closes.
#include <gtest/gtest.h>

#include "tessivane/windows/collection/rules/HiddenViewsColumn.h"

namespace tessivane {
namespace {

using namespace HiddenViewsColumn;

TEST(HiddenViewsColumn, SidesOfThumbnailsAndOfTheirLayout) {
  struct Case {
    double width;
    double thumbnail;
    double layout;
  };
  // Both sides start from the width less 40, in whole numbers. A width of 45 leaves 5, which the
  // layout takes as it is while the thumbnail is held at its floor of 10. From 40 downwards,
  // negatives included, the layout side stays at 0.
  const Case cases[] = {
      {200, 160, 160}, {200.7, 160, 160}, {45, 10, 5}, {40, 10, 0}, {5, 10, 0}, {0, 10, 0}, {-30, 10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(thumbnailSide(c.width), c.thumbnail) << c.width;
    EXPECT_DOUBLE_EQ(layoutSide(c.width), c.layout) << c.width;
  }
}

TEST(HiddenViewsColumn, ThePaneIsAsHighAsItsBoxesNeedAndNeverLowerThanItsArea) {
  // Three boxes of 160, two gaps of 10 and 20 at each end make 480 + 20 + 40 = 540, which beats
  // the area's 400. Without boxes there are no gaps either, so 40 remain.
  EXPECT_DOUBLE_EQ(paneHeight(200, 3, 400), 540);
  EXPECT_DOUBLE_EQ(paneHeight(200, 3, 600.8), 600);
  EXPECT_DOUBLE_EQ(paneHeight(200, 0, 0), 40);
  EXPECT_DOUBLE_EQ(paneHeight(200, 100, 500), 17030) << "a long column scrolls";
  EXPECT_DOUBLE_EQ(paneHeight(0, 2, 0), 50);
}

TEST(HiddenViewsColumn, BoxesStandInAColumn25FromTheLeadingEdge) {
  EXPECT_EQ(boxFrame(200, 0), (Rect{25, 20, 160, 160}));
  EXPECT_EQ(boxFrame(200, 2), (Rect{25, 360, 160, 160}));
  // The step uses the layout side of 5, not the thumbnail's 10: 20 + 5 + 10 = 35.
  EXPECT_EQ(boxFrame(45, 1), (Rect{25, 35, 5, 5}));
}

TEST(HiddenViewsColumn, OpeningAndClosingAreToldWhenTheWidthLeavesOrReachesZero) {
  struct Case {
    double before;
    double after;
    WidthChange expected;
  };
  // Closing needs a positive width that lands exactly on 0, so 120 -> -5 tells nothing.
  const Case cases[] = {
      {0, 120, WidthChange::willShow}, {120, 0, WidthChange::willClose}, {120, 80, WidthChange::none},
      {0, 0, WidthChange::none},       {0, -5, WidthChange::none},        {-5, 0, WidthChange::none},
      {5, 0, WidthChange::willClose},  {120, -5, WidthChange::none},
  };
  for (const Case& c : cases) EXPECT_EQ(widthChange(c.before, c.after), c.expected) << c.before << " -> " << c.after;
}

}  // namespace
}  // namespace tessivane
