// Where a new viewer window goes: the key window's size, one step right and down, kept on screen.
#include <gtest/gtest.h>

#include "tessivane/windows/collection/rules/ViewerWindowCascade.h"

namespace tessivane {
namespace {

TEST(ViewerWindowCascade, TheKeyWindowsSizeOneStepFurtherAndOnScreen) {
  const Rect screen{0, 24, 1920, 1056};  // below a 24-point panel
  struct Case {
    Rect key;
    Rect screen;
    Rect expected;
  };
  const Case cases[] = {
      {Rect{100, 100, 800, 600}, screen, Rect{120, 120, 800, 600}},
      {Rect{1910, 100, 800, 600}, screen, Rect{1900, 120, 800, 600}},  // left edge held 20 inside the right edge
      {Rect{100, 1070, 800, 600}, screen, Rect{120, 1060, 800, 600}},  // top edge held 20 above the bottom
      {Rect{-300, 0, 800, 600}, screen, Rect{0, 24, 800, 600}},          // back onto the screen, below the panel
      {Rect{100, 100, 800, 600}, Rect{}, Rect{120, 120, 800, 600}},      // no screen: no clamp
  };
  for (const Case& test : cases) {
    const Rect frame = ViewerWindowCascade::cascadedFrame(test.key, test.screen);
    EXPECT_EQ(frame, test.expected) << test.key.x << ", " << test.key.y << " -> " << frame.x << ", " << frame.y;
  }
}

}  // namespace
}  // namespace tessivane
