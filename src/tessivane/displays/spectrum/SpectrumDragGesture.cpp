/*
 * Passes a drag's events on to the handlers it was given, each of which may be empty, and tells
 * the caller whether the drag goes on.
 */
#include "tessivane/displays/spectrum/SpectrumDragGesture.h"

#include "tessivane/displays/framework/PaneModifierKeys.h"

namespace tessivane {

Gesture::Progress SpectrumDragGesture::move(const GestureEvent& event) {
  if (handlers_.moved) handlers_.moved(event);
  return Progress::tracking;
}

Gesture::Progress SpectrumDragGesture::release(const GestureEvent& event) {
  if (handlers_.released) handlers_.released(event);
  return Progress::finished;
}

Gesture::Progress SpectrumDragGesture::key(const GestureEvent& event, bool /*pressed*/) {
  // Pressing and letting go of a modifier both end the drag, without a call of released.
  if (!handlers_.modifiersChanged || !isModifierKey(event.key)) return Progress::tracking;
  handlers_.modifiersChanged();
  return Progress::finished;
}

}  // namespace tessivane
