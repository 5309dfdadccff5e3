// A single click's action waits 0.2 s for a second press, which cancels it; other click counts pass.
#include <gtest/gtest.h>

#include "tessivane/ui/rules/DelayedSingleClick.h"

namespace tessivane {
namespace {

using ClickPress = DelayedSingleClick::Press;

TEST(DelayedSingleClick, TheActionGoesOnceTheWaitIsOver) {
  DelayedSingleClick click;
  EXPECT_EQ(click.press(1, 10.0), ClickPress::waiting);
  EXPECT_DOUBLE_EQ(click.deadline(), 10.2);
  EXPECT_FALSE(click.fire(10.1));
  EXPECT_TRUE(click.fire(10.2));
  EXPECT_FALSE(click.fire(10.3)) << "once";
}

TEST(DelayedSingleClick, ASecondPressWithinTheWaitCancelsTheFirstClicksAction) {
  struct Case {
    double secondPress;
    int secondCount;
    bool firstFires;
  };
  const Case cases[] = {
      {10.15, 2, false},  // a double click
      {10.19, 1, false},  // far from the first: a new single click, which waits in turn
      {10.25, 2, true},   // too late to cancel
  };
  for (const Case& c : cases) {
    DelayedSingleClick click;
    click.press(1, 10.0);
    EXPECT_EQ(click.fire(c.secondPress), c.firstFires) << c.secondPress;
    const ClickPress second = click.press(c.secondCount, c.secondPress);
    EXPECT_EQ(second, c.secondCount == 1 ? ClickPress::waiting : ClickPress::passOn);
    EXPECT_EQ(click.fire(10.21), false) << "the first click's action is gone: " << c.secondPress;
  }
}

TEST(DelayedSingleClick, OtherClickCountsArePassedOn) {
  DelayedSingleClick click;
  for (int count : {0, 2, 3}) EXPECT_EQ(click.press(count, 1.0), ClickPress::passOn) << count;
  EXPECT_FALSE(click.isWaiting());
}

}  // namespace
}  // namespace tessivane
