// WindowOnScreen - where a window goes when it is first shown.
#include "tessivane/windows/collection/rules/WindowOnScreen.h"

#include <algorithm>
#include <cmath>

namespace tessivane::WindowOnScreen {

namespace {

bool coversShownWindow(const Rect& frame, std::span<const Point> shown) {
  // Half a step is 10 pixels: a corner 9 away on both axes counts as the same place, while one a
  // full step away does not.
  const auto near = [](double a, double b) { return std::abs(a - b) < cascadeStep / 2.0; };
  return std::ranges::any_of(shown, [&](const Point& corner) { return near(corner.x, frame.x) && near(corner.y, frame.y); });
}

}  // namespace

Rect frameOnScreen(const Rect& frame, bool placed, const Rect& over, const Rect& visibleScreen, std::span<const Point> shown) {
  if (isZeroRect(visibleScreen)) return frame;
  const Rect area{visibleScreen.x + borderWidth, visibleScreen.y + titleBarHeight,
                  std::max(visibleScreen.width - 2.0 * borderWidth, 0.0),
                  std::max(visibleScreen.height - titleBarHeight - borderWidth, 0.0)};
  // Shrinking has to come before keepInside: std::clamp needs its lower bound not above the upper
  // one, which a frame larger than the area would break.
  Rect result{frame.x, frame.y, std::min(frame.width, area.width), std::min(frame.height, area.height)};
  const auto keepInside = [&area](Rect& candidate) {
    candidate.x = std::clamp(candidate.x, area.x, area.maxX() - candidate.width);
    candidate.y = std::clamp(candidate.y, area.y, area.maxY() - candidate.height);
  };
  if (!placed) {
    const Rect& around = isZeroRect(over) ? area : over;
    result.x = around.x + (around.width - result.width) / 2.0;
    result.y = around.y + (around.height - result.height) / 2.0;
    keepInside(result);
    // The limit of ten ends the search even when keepInside holds the window in the bottom right
    // corner, where further steps no longer move it; it then stays there although it covers
    // another.
    for (int step = 0; step < 10 && coversShownWindow(result, shown); ++step) {
      result.x += cascadeStep;
      result.y += cascadeStep;
      keepInside(result);
    }
  }
  keepInside(result);
  return result;
}

}  // namespace tessivane::WindowOnScreen
