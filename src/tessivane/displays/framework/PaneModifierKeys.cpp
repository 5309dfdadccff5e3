/*
 * Passes presses and releases of modifier keys to a pane's callback, together with the modifiers
 * and the cursor's place in the pane, while letting a gesture in progress come first. Both take
 * functions return true once the event is used up, and false leaves it to the caller.
 */
#include "tessivane/displays/framework/PaneModifierKeys.h"

#include <Qt>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QWidget>

#include "tessivane/displays/framework/GestureTracker.h"

namespace tessivane {

namespace {

void reportModifiers(const QWidget& pane, QKeyEvent& event, const ModifiersChanged& changed) {
  // Key events carry no position, so the cursor is asked for its own.
  changed(ModifierMap::fromQt(event.modifiers()), pane.mapFromGlobal(QCursor::pos()));
  event.accept();
}

}  // namespace

bool isModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr ||
         key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

bool takeModifierKeyPress(GestureTracker& tracker, const QWidget& pane, QKeyEvent& event, const ModifiersChanged& changed) {
  // The tracker sees every key first, and one it takes never reaches changed.
  if (tracker.keyPress(event)) {
    event.accept();
    return true;
  }
  if (!isModifierKey(event.key())) return false;
  reportModifiers(pane, event, changed);
  return true;
}

bool takeModifierKeyRelease(const GestureTracker& tracker, const QWidget& pane, QKeyEvent& event, const ModifiersChanged& changed) {
  // During tracking a release is left unaccepted and unreported.
  if (!isModifierKey(event.key()) || tracker.isTracking()) return false;
  reportModifiers(pane, event, changed);
  return true;
}

}  // namespace tessivane
