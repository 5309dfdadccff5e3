// PaneModifierKeys - the keys a pane with modifier-dependent drags and cursors handles before its
// own: the gesture it tracks takes a press first; a modifier key pressed, or released while no
// gesture tracks, goes to the pane's handler of changed modifiers with the pointer's position in the
// pane. Main thread only.
#pragma once

#include <functional>

#include <QtCore/QPointF>

#include "tessivane/ui/ModifierMap.h"

class QKeyEvent;
class QWidget;

namespace tessivane {

class GestureTracker;

// Whether a Qt key is one of the modifier keys (Shift, Control, Option, Command and their kin).
bool isModifierKey(int key);

using ModifiersChanged = std::function<void(LogicalModifiers modifiers, QPointF widgetPosition)>;

// Whether the press was taken (and accepted); else the pane's own keys handle it.
bool takeModifierKeyPress(GestureTracker& tracker, const QWidget& pane, QKeyEvent& event, const ModifiersChanged& changed);
// Whether the release was taken (and accepted); else it goes on as before.
bool takeModifierKeyRelease(const GestureTracker& tracker, const QWidget& pane, QKeyEvent& event, const ModifiersChanged& changed);

}  // namespace tessivane
