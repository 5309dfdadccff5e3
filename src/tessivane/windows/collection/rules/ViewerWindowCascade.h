// ViewerWindowCascade - where a new viewer window of a collection goes: with the key window's size,
// one cascade step (20 points) right and down from the key window's top-left corner, its top-left
// corner kept on the visible screen as new progress windows are. Frames are window-system
// rectangles (top-left origin, y downwards); without a screen (a zero frame) nothing is clamped.
#pragma once

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::ViewerWindowCascade {

Rect cascadedFrame(const Rect& keyWindowFrame, const Rect& visibleScreenFrame);

}  // namespace tessivane::ViewerWindowCascade
