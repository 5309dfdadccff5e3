/*
 * Keeps selectors on controls as dynamic properties and builds menu items around them. An item's
 * target function is asked again at each opening of the menu, for enabling, and at each choice,
 * for sending, so the responder may change in between.
 */
#include "tessivane/ui/SentAction.h"

#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>

#include "tessivane/ui/Responder.h"

namespace tessivane {

void setSentAction(QObject& control, std::string_view selector) {
  control.setProperty(sentActionProperty, QByteArray(selector.data(), static_cast<qsizetype>(selector.size())));
}

void setAlternateSentAction(QObject& control, std::string_view selector) {
  control.setProperty(alternateSentActionProperty, QByteArray(selector.data(), static_cast<qsizetype>(selector.size())));
}

namespace {

// A property that was never set reads as an invalid variant and becomes an empty string.
std::string selectorProperty(const QObject& control, const char* name) {
  const QVariant selector = control.property(name);
  return selector.isValid() ? selector.toByteArray().toStdString() : std::string();
}

}  // namespace

std::string sentAction(const QObject& control) { return selectorProperty(control, sentActionProperty); }

std::string alternateSentAction(const QObject& control) { return selectorProperty(control, alternateSentActionProperty); }

// The order matters: null is ruled out first, and validation is asked only of a responder that
// knows the selector.
bool canPerform(const Responder* target, std::string_view selector) {
  return target != nullptr && target->respondsToAction(selector) && target->validateAction(selector);
}

QAction* addActionItem(QMenu& menu, const QString& title, std::string_view selector, ActionTarget target) {
  QAction* item = menu.addAction(title);
  setSentAction(*item, selector);
  // The lambda owns a copy of the selector, since the view may end before the item does.
  QObject::connect(item, &QAction::triggered, item, [target, selector = std::string(selector)] {
    if (Responder* responder = target()) sendAction(selector, responder, nullptr);
  });
  // The item is the context object, so deleting it also ends this connection to the menu.
  QObject::connect(&menu, &QMenu::aboutToShow, item, [item, target, selector = std::string(selector)] {
    item->setEnabled(canPerform(target(), selector));
  });
  return item;
}

}  // namespace tessivane
