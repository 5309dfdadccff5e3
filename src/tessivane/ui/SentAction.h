// SentAction - the selector a control sends (a menu item, a button), kept on the control as its
// property "selector", so that whoever looks at the controls (the menus' enabling, the check that
// every action a pane answers is offered) reads it in one way; and menu items that send their
// action to one responder and are enabled, each time their menu opens, exactly as that responder
// validates the action. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class QAction;
class QMenu;
class QObject;
class QString;

namespace tessivane {

class Responder;

inline constexpr const char* sentActionProperty = "selector";
// What a control sends instead while Option is held.
inline constexpr const char* alternateSentActionProperty = "alternateSelector";

void setSentAction(QObject& control, std::string_view selector);
void setAlternateSentAction(QObject& control, std::string_view selector);
// The selector control sends (with Option held: the alternate one); empty for a control that
// names none.
std::string sentAction(const QObject& control);
std::string alternateSentAction(const QObject& control);

// Adds an item titled title to menu that sends selector to the responder target answers when the
// item is chosen; it is enabled when menu opens exactly when that responder answers and validates
// the action (disabled without a responder).
using ActionTarget = std::function<Responder*()>;
QAction* addActionItem(QMenu& menu, const QString& title, std::string_view selector, ActionTarget target);
// Whether target would perform selector now: it answers and validates it.
bool canPerform(const Responder* target, std::string_view selector);

}  // namespace tessivane
