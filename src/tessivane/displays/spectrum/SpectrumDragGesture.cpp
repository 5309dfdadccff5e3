#include "tessivane/displays/spectrum/SpectrumDragGesture.h"

#include <Qt>

namespace tessivane {

bool SpectrumDragGesture::isModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr ||
         key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

Gesture::Progress SpectrumDragGesture::move(const GestureEvent& event) {
  if (handlers_.moved) handlers_.moved(event);
  return Progress::tracking;
}

Gesture::Progress SpectrumDragGesture::release(const GestureEvent& event) {
  if (handlers_.released) handlers_.released(event);
  return Progress::finished;
}

Gesture::Progress SpectrumDragGesture::key(const GestureEvent& event, bool /*pressed*/) {
  if (!handlers_.modifiersChanged || !isModifierKey(event.key)) return Progress::tracking;
  handlers_.modifiersChanged();
  return Progress::finished;
}

}  // namespace tessivane
