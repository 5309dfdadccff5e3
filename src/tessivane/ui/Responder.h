// Responder - a link of the responder chain: an object that may handle an action named by its
// selector ("hideView:", "undo:"), say whether it is enabled, and name the responder after it.
//
// Widgets that are responders derive from it too; the chain runs from the focus widget through its
// parents, and from each responder through its nextResponder() (a pane's manager, the grid's
// controller) before the walk goes on with the parent widget. Main thread only.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

class QObject;
class QWidget;

namespace tessivane {

class Responder {
public:
  virtual ~Responder() = default;

  // Whether this responder handles selector at all.
  virtual bool respondsToAction(std::string_view selector) const = 0;
  // Whether the action is enabled now (the menu item's validation); asked only when it responds.
  virtual bool validateAction(std::string_view /*selector*/) const { return true; }
  virtual void performAction(std::string_view selector, QObject* sender) = 0;
  // The responder after this one that is not one of its parent widgets; none by default.
  virtual Responder* nextResponder() const { return nullptr; }
};

// The chain from start: each widget that is a responder, followed by its nextResponder()s, then its
// parent widgets; each responder once.
std::vector<Responder*> responderChain(QWidget* start);
// The first responder of the chain from the focus widget of the active window (or from start when
// given) that responds to selector; nullptr for none.
Responder* targetForAction(std::string_view selector, QWidget* start = nullptr);
// Which responders of the chain may take an action.
using ResponderFilter = std::function<bool(const Responder&)>;
// The same among the responders that accepts takes.
Responder* targetForAction(std::string_view selector, const ResponderFilter& accepts, QWidget* start = nullptr);
// Sends selector to target, or along the chain when target is nullptr; true when someone performed
// it. A disabled action is not performed.
bool sendAction(std::string_view selector, Responder* target, QObject* sender, QWidget* start = nullptr);
// Whether the action would be performed now: someone responds and validates it.
bool validateAction(std::string_view selector, QWidget* start = nullptr);

}  // namespace tessivane
