// The work flow panel's layout: the level view's size (200 x 200 without one) for the info text's
// width and the container, and the info text's height from its one-line size.
#include <gtest/gtest.h>

#include <optional>

#include "tessivane/windows/panels/rules/WorkFlowViewLayout.h"

namespace tessivane {
namespace {

TEST(WorkFlowViewLayout, InfoTextHeightGrowsByALinePerOverrunOfTheWidth) {
  struct Case {
    const char* name;
    InfoTextMetrics text;
    double width;
    double expected;
  };
  const Case cases[] = {
      {"empty text", {true, {450.0, 16.0}, 13.0}, 200.0, 0.0},
      {"fits on one line", {false, {150.0, 16.0}, 13.0}, 200.0, 16.0},
      {"exactly the width is one line", {false, {200.0, 16.0}, 13.0}, 200.0, 16.0},
      // 450 over 200: n = ceil(250 / 200) + 1 = 3.
      {"450 over 200", {false, {450.0, 16.0}, 13.0}, 200.0, 16.0 + 3 * (13.0 + 4.0)},
      // Just over the width: n = ceil(1 / 200) + 1 = 2.
      {"one point over", {false, {201.0, 16.0}, 11.0}, 200.0, 16.0 + 2 * (11.0 + 4.0)},
      {"twice the width", {false, {400.0, 16.0}, 11.0}, 200.0, 16.0 + 2 * (11.0 + 4.0)},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(workFlowInfoTextHeight(c.text, c.width), c.expected) << c.name;
  }
}

TEST(WorkFlowViewLayout, WithoutALevelViewBothAreasAreTwoHundredWide) {
  const InfoTextMetrics text{false, {450.0, 16.0}, 13.0};
  const WorkFlowViewLayout layout = workFlowViewLayout(std::nullopt, text);
  EXPECT_EQ(layout.levelContainer, (PanelSize{200.0, 200.0}));
  EXPECT_EQ(layout.infoText, (PanelSize{200.0, 16.0 + 3 * 17.0}));
  EXPECT_FALSE(layout.pinsLevelView);
}

TEST(WorkFlowViewLayout, ALevelViewSetsTheWidthOfBothAndIsPinned) {
  const InfoTextMetrics text{false, {450.0, 16.0}, 13.0};
  const WorkFlowViewLayout layout = workFlowViewLayout(PanelSize{320.0, 140.0}, text);
  EXPECT_EQ(layout.levelContainer, (PanelSize{320.0, 140.0}));
  // 450 over 320: n = ceil(130 / 320) + 1 = 2.
  EXPECT_EQ(layout.infoText, (PanelSize{320.0, 16.0 + 2 * 17.0}));
  EXPECT_TRUE(layout.pinsLevelView);
}

}  // namespace
}  // namespace tessivane
