// ModifierMap - the logical modifier keys the panes test (Command, Option, Control, Shift) from the
// keys Qt reports: Command is Ctrl; Option is Super (Qt's Meta) or Alt, and Control the other of
// the two, by the choice of ui/rules/OptionKeyChoice.h, which keeps Option's drags away from the
// window manager. Option is Alt until the program applies that choice at start (widget tests keep
// Alt). Code tests logical keys only. Main thread.
#pragma once

#include <QtCore/QString>
#include <Qt>

#include "tessivane/ui/rules/OptionKeyChoice.h"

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

  static OptionKey optionKey();
  static void setOptionKey(OptionKey key);

  // The Qt modifiers that press a logical key, as events carry them.
  static Qt::KeyboardModifier qtModifierOfOption();
  static Qt::KeyboardModifier qtModifierOfControl();

  // The name of a logical key as the user presses it ("Ctrl", "Super", "Alt", "Shift"), for help
  // texts and menus.
  static QString keyNameOfCommand();
  static QString keyNameOfOption();
  static QString keyNameOfControl();
  // text with the platform's key glyphs (⌘, ⌥, ⌃, ⇧) written as the keys the user presses here:
  // "⌥⌘ Click" reads "Super+Ctrl Click", "⌥↑" reads "Super+↑".
  static QString withKeyNames(const QString& text);
};

}  // namespace tessivane
