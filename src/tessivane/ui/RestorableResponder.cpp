// RestorableResponder - the restorable state of the widgets inside a window.
#include "tessivane/ui/RestorableResponder.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

namespace tessivane {

namespace {

constexpr const char* holderName = "restorableStateOfWindow";

// The state a window was restored with, kept as a child of the window.
class RestoredStateHolder final : public QObject {
public:
  explicit RestoredStateHolder(QWidget& window) : QObject(&window) { setObjectName(QString::fromLatin1(holderName)); }
  Value::Dictionary state;
};

// The holder class has no Q_OBJECT, so its type alone would match any QObject child. The name
// singles it out, and no other direct child of the window may use that name.
RestoredStateHolder* holderOf(QWidget& window) {
  return window.findChild<RestoredStateHolder*>(QString::fromLatin1(holderName), Qt::FindDirectChildrenOnly);
}

}  // namespace

QEvent::Type restorableStateChangedEvent() {
  // registerEventType hands out a new number at each call, so it is called once and the result
  // kept.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void RestorableResponder::invalidateRestorableState(QWidget& widget) const {
  if (invalidator_) {
    invalidator_();
    return;
  }
  // The event is handled later by the event loop, and the queue owns it from here on.
  QCoreApplication::postEvent(widget.window(), new QEvent(restorableStateChangedEvent()));
}

// Walks from the widget up to its window, which is left out, and puts each name in front: "table"
// in an unnamed box in "main" gives "main/table". With no names at all the path is empty.
std::string responderPath(const QWidget& widget) {
  std::string path;
  for (const QWidget* part = &widget; part != nullptr && !part->isWindow(); part = part->parentWidget()) {
    const std::string name = part->objectName().toStdString();
    if (name.empty()) continue;
    path = path.empty() ? name : name + "/" + path;
  }
  return path;
}

Value::Dictionary encodeRestorableStateOfWindow(QWidget& window) {
  Value::Dictionary state;
  if (RestoredStateHolder* holder = holderOf(window)) state = holder->state;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    // findChildren also reaches into child windows such as dialogs, whose widgets belong to their
    // own window's state.
    if (widget->window() != &window) continue;
    if (auto* responder = dynamic_cast<RestorableResponder*>(widget)) state[responderPath(*widget)] = Value(responder->encodeRestorableState());
  }
  return state;
}

void restoreRestorableStateOfWindow(QWidget& window, Value::Dictionary state) {
  RestoredStateHolder* holder = holderOf(window);
  if (holder == nullptr) holder = new RestoredStateHolder(window);
  // Stored before the loop because restoreFromWindowState reads the state from the holder.
  holder->state = std::move(state);
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->window() != &window) continue;
    if (auto* responder = dynamic_cast<RestorableResponder*>(widget)) restoreFromWindowState(*widget, *responder);
  }
}

bool restoreFromWindowState(QWidget& widget, RestorableResponder& responder) {
  QWidget* window = widget.window();
  RestoredStateHolder* holder = window != nullptr ? holderOf(*window) : nullptr;
  if (holder == nullptr) return false;
  auto entry = holder->state.find(responderPath(widget));
  // An entry that is not a dictionary counts as missing, and the responder is left as it is.
  if (entry == holder->state.end() || entry->second.dictionaryValue() == nullptr) return false;
  responder.restoreState(*entry->second.dictionaryValue());
  return true;
}

}  // namespace tessivane
