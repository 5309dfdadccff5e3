// Where a window first shown goes: wholly on the screen with room for its decoration, centred over
// the window it comes with when it has no place of its own.
#include <gtest/gtest.h>

#include "tessivane/windows/collection/rules/WindowOnScreen.h"

namespace tessivane {
namespace {

// Checks the frame that WindowOnScreen::frameOnScreen gives a window from its size, its own place
// if it has one, and the window it comes with. On the 1920 by 1080 screen the frame ends up within
// x 4 to 1916 and y 32 to 1076. A table covers centring, clamping and shrinking for one window.
// The second test adds windows already shown, past which a centred window steps.
TEST(WindowOnScreen, AWindowLiesWhollyOnTheScreenBelowItsTitleBar) {
  const Rect screen{0, 0, 1920, 1080};
  const Rect viewer{120, 70, 980, 620};
  struct Case {
    const char* what;
    Rect frame;
    bool placed;
    Rect over;
    Rect expected;
  };
  // Centring over the viewer gives x = 120 + (980 - 640) / 2 = 290 and y = 70 + (620 - 480) / 2 =
  // 140. On the screen alone y is 32 + (1044 - 480) / 2 = 314, as the room above is larger than
  // the room below.
  const Case cases[] = {
      {"centred over the window it comes with", {0, 0, 640, 480}, false, viewer, {290, 140, 640, 480}},
      {"centred on the screen without one", {0, 0, 640, 480}, false, zeroRect, {640, 314, 640, 480}},
      {"a place of its own is kept", {629, 100, 640, 480}, true, viewer, {629, 100, 640, 480}},
      {"held above the bottom edge", {629, 615, 640, 480}, true, viewer, {629, 596, 640, 480}},
      {"held left of the right edge", {920, 495, 1000, 600}, true, viewer, {916, 476, 1000, 600}},
      {"kept below the title bar and right of the left edge", {-50, 0, 400, 300}, true, viewer, {4, 32, 400, 300}},
      {"a window over the screen's edge is centred inside", {0, 0, 500, 400}, false, {1700, 900, 400, 300}, {1416, 676, 500, 400}},
      {"larger than the screen: shrunk to it", {0, 0, 2400, 1400}, false, viewer, {4, 32, 1912, 1044}},
      {"no screen: as it is", {-50, 2000, 400, 300}, true, viewer, {-50, 2000, 400, 300}},
  };
  for (const Case& test : cases) {
    const Rect frame = WindowOnScreen::frameOnScreen(test.frame, test.placed, test.over,
                                                     std::string_view(test.what).starts_with("no screen") ? zeroRect : screen);
    EXPECT_EQ(frame, test.expected) << test.what << ": " << frame.x << ", " << frame.y << ", " << frame.width << ", " << frame.height;
  }
}

TEST(WindowOnScreen, ACentredWindowOverAnotherAtItsPlaceGoesOneStepFurther) {
  const Rect screen{0, 0, 1920, 1080};
  const Rect viewer{120, 70, 980, 620};
  // The centred place is 290, 140, which is taken. One step of 20 leads to 310, 160, also taken,
  // so the window lands at 330, 180.
  const Point shown[] = {{290, 140}, {310, 160}};
  EXPECT_EQ(WindowOnScreen::frameOnScreen({0, 0, 640, 480}, false, viewer, screen, shown), (Rect{330, 180, 640, 480}));
  EXPECT_EQ(WindowOnScreen::frameOnScreen({290, 140, 640, 480}, true, viewer, screen, shown), (Rect{290, 140, 640, 480}))
      << "a window with a place of its own keeps it";
}

}  // namespace
}  // namespace tessivane
