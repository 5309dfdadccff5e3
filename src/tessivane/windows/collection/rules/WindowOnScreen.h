// WindowOnScreen - where a window goes when it is first shown: wholly on the screen, as the
// platform's windows keep themselves. A window with a place of its own keeps it as far as the
// screen allows; one without is centred over the window it comes with (the active one), else over
// the screen. A window larger than the screen is shrunk to it. Frames are the windows' own
// rectangles in window-system coordinates (top-left origin, y downwards); the window manager's
// decoration around them is spared: titleBar above, border on the other sides. A centred window
// that would cover another shown at the same place (two windows of one import) goes one cascade step
// right and down from it. Without a screen (a zero frame) the frame stays as it is.
#pragma once

#include <span>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::WindowOnScreen {

// What the window manager draws around a window, in pixels: generous for the usual X decorations.
inline constexpr double titleBarHeight = 32.0;
inline constexpr double borderWidth = 4.0;
inline constexpr double cascadeStep = 20.0;

// frame: the window's own; placed: whether it has a place of its own; over: the frame of the window
// it comes with (the zero rectangle for none); visibleScreen: the screen less its panels; shown: the
// top-left corners of the other windows shown.
Rect frameOnScreen(const Rect& frame, bool placed, const Rect& over, const Rect& visibleScreen,
                   std::span<const Point> shown = {});

}  // namespace tessivane::WindowOnScreen
