/*
 * Borrows the progress windows' placement to find the new corner: the key window's corner is
 * converted to that placement's coordinates, handed in as a move, and the stored point is
 * converted back. Both directions must use the same screenHeight, or the result shifts vertically.
 */
#include "tessivane/windows/collection/rules/ViewerWindowCascade.h"

#include "tessivane/windows/progress/rules/ProgressWindowPlacement.h"

namespace tessivane::ViewerWindowCascade {

Rect cascadedFrame(const Rect& keyWindowFrame, const Rect& visibleScreenFrame) {
  // The progress windows' placement works in screen coordinates (y upwards); its clamp is ours.
  const double screenHeight = visibleScreenFrame.maxY();
  const Point keyTopLeft = ProgressWindowPlacement::fromWidgetPosition(Point{keyWindowFrame.x, keyWindowFrame.y}, screenHeight);
  ProgressWindowPlacement placement(keyTopLeft);
  // The zero frame goes in unconverted, so it still arrives as the mark for no screen.
  const Rect screen = isZeroRect(visibleScreenFrame)
                          ? visibleScreenFrame
                          : ProgressWindowPlacement::fromWidgetRect(visibleScreenFrame, screenHeight);
  placement.windowMoved(keyTopLeft, screen);
  const Point topLeft = ProgressWindowPlacement::toWidgetPosition(placement.storedPoint(), screenHeight);
  return Rect{topLeft.x, topLeft.y, keyWindowFrame.width, keyWindowFrame.height};
}

}  // namespace tessivane::ViewerWindowCascade
