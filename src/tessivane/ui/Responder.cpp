/*
 * Finds who handles an action and has it performed. targetForAction picks the first responder on
 * the chain that passes the filter and responds to the selector; sendAction and validateAction
 * then ask that one alone whether the action is enabled. A disabled target therefore ends the
 * attempt, and responders further along are not tried.
 */
#include "tessivane/ui/Responder.h"

#include <algorithm>

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace tessivane {

namespace {

// Stopping at a responder already in the chain ends loops: if A names B and B names A, the result
// is A, B.
void appendResponderOnce(std::vector<Responder*>& chain, Responder* responder) {
  while (responder != nullptr && std::find(chain.begin(), chain.end(), responder) == chain.end()) {
    chain.push_back(responder);
    responder = responder->nextResponder();
  }
}

// With no start, focus widget or active window the result is null, and the chain built from it is
// empty.
QWidget* chainStart(QWidget* start) {
  if (start != nullptr) return start;
  if (QWidget* focus = QApplication::focusWidget()) return focus;
  return QApplication::activeWindow();
}

}  // namespace

std::vector<Responder*> responderChain(QWidget* start) {
  std::vector<Responder*> chain;
  for (QWidget* widget = start; widget != nullptr; widget = widget->parentWidget())
    appendResponderOnce(chain, dynamic_cast<Responder*>(widget));
  return chain;
}

Responder* targetForAction(std::string_view selector, QWidget* start) {
  return targetForAction(selector, [](const Responder&) { return true; }, start);
}

Responder* targetForAction(std::string_view selector, const ResponderFilter& accepts, QWidget* start) {
  for (Responder* responder : responderChain(chainStart(start)))
    if (accepts(*responder) && responder->respondsToAction(selector)) return responder;
  return nullptr;
}

bool sendAction(std::string_view selector, Responder* target, QObject* sender, QWidget* start) {
  if (target == nullptr) target = targetForAction(selector, start);
  if (target == nullptr || !target->respondsToAction(selector) || !target->validateAction(selector)) return false;
  target->performAction(selector, sender);
  return true;
}

bool validateAction(std::string_view selector, QWidget* start) {
  Responder* target = targetForAction(selector, start);
  return target != nullptr && target->validateAction(selector);
}

}  // namespace tessivane
