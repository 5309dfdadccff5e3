// RestorableResponder - a widget whose state comes back at the next start with its window's state:
// the window keeps a dictionary from responder path to each such widget's state. A responder path
// is the object names of the widget and of its parents below the window, outermost first, joined by
// "/" (names left empty are passed over), so a widget that wants its own entry needs a name that
// sets it apart in its window.
//
// The state read at start is kept by the window until the window is written again: a widget made
// later (a table of a pane opened afterwards) takes its entry when it asks, and entries of widgets
// not made this time are written back unchanged. Main thread only.
#pragma once

#include <functional>
#include <string>

#include <QtCore/QEvent>

#include "platform/core/Value.h"

class QWidget;

namespace tessivane {

class RestorableResponder {
public:
  virtual ~RestorableResponder() = default;

  virtual Value::Dictionary encodeRestorableState() const = 0;
  // state may come from a damaged file: entries of the wrong type are passed over.
  virtual void restoreState(const Value::Dictionary& state) = 0;

  // Replaces what invalidateRestorableState does (a test counts the calls).
  void setRestorableStateInvalidator(std::function<void()> invalidate) { invalidator_ = std::move(invalidate); }

protected:
  // The state changed: posts restorableStateChanged to widget's window, which has it written soon.
  void invalidateRestorableState(QWidget& widget) const;

private:
  std::function<void()> invalidator_;
};

// The event a window receives when the state of a widget inside it changed; whoever writes the
// window state watches windows for it.
QEvent::Type restorableStateChangedEvent();

// The path of widget in its window.
std::string responderPath(const QWidget& widget);

// The state of window for the window state file: the state it was restored with, each restorable
// responder inside it (widget and RestorableResponder) replacing its own entry.
Value::Dictionary encodeRestorableStateOfWindow(QWidget& window);

// Gives window the state read at start and restores the restorable responders inside it now.
void restoreRestorableStateOfWindow(QWidget& window, Value::Dictionary state);

// Restores responder (a widget inside a window) from its entry in the state its window was restored
// with, when there is one; false when there is none.
bool restoreFromWindowState(QWidget& widget, RestorableResponder& responder);

}  // namespace tessivane
