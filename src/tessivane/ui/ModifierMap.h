// ModifierMap - the logical modifier keys the panes test (Command, Option, Control, Shift) from the
// keys Qt reports: Command is Ctrl, Option is Alt, Control is Meta. Window managers take Alt-drags
// or Super-drags for themselves, so Option and Control can be swapped for the whole application.
// Code tests logical keys only. Main thread.
#pragma once

#include <QtCore/QString>
#include <Qt>

namespace tessivane {

struct LogicalModifiers {
  bool command = false;
  bool option = false;
  bool control = false;
  bool shift = false;
  friend bool operator==(const LogicalModifiers&, const LogicalModifiers&) = default;
};

class ModifierMap {
public:
  static LogicalModifiers fromQt(Qt::KeyboardModifiers modifiers);
  // The modifiers held now.
  static LogicalModifiers current();

  static bool swapsOptionAndControl();
  static void setSwapsOptionAndControl(bool swap);

  // The name of a logical key as the user presses it ("Ctrl", "Alt", "Meta", "Shift"), for help texts.
  static QString keyNameOfCommand();
  static QString keyNameOfOption();
  static QString keyNameOfControl();
};

}  // namespace tessivane
