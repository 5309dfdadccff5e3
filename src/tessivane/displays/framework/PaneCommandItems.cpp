/*
 * Turns commands into menu items that carry just a selector and a mark, and leaves both their
 * effect and their enabled state to the responder chain that starts at the pane. Triggering an
 * item and opening the menu both reach the pane through a guarded pointer, so a menu may outlive
 * its pane.
 */
#include "tessivane/displays/framework/PaneCommandItems.h"

#include <string>

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

namespace {

// Marks the items of add, which the menu enables as the pane's chain validates them; other items
// carrying a selector enable themselves.
constexpr const char* paneCommandProperty = "paneCommand";

}  // namespace

PaneCommandItems::PaneCommandItems(DisplayPane& pane) : pane_(pane) {}

void PaneCommandItems::add(QMenu& menu, std::span<const MenuCommand> commands) {
  QPointer<DisplayPane> pane(&pane_);
  for (const MenuCommand& command : commands) {
    QAction* item = menu.addAction(QString::fromUtf8(command.title));
    setSentAction(*item, command.selector);
    item->setProperty(paneCommandProperty, true);
    // The selector is copied into a string of the connection's own, so the item does not depend on
    // the command list after add returns. With the pane as context, the connection also ends with
    // the pane.
    QObject::connect(item, &QAction::triggered, &pane_, [pane, item, selector = std::string(command.selector)] {
      if (pane != nullptr) pane->paneCommandItems().perform(selector, item);
    });
  }
  validateOnShow(menu);
}

void PaneCommandItems::validateOnShow(QMenu& menu) {
  constexpr const char* validatedProperty = "validatedByPane";
  // The mark on the menu keeps repeated calls of add to one connection. Items added later are
  // still covered, since the handler reads the menu's actions anew at each opening.
  if (menu.property(validatedProperty).toBool()) return;
  menu.setProperty(validatedProperty, true);
  QPointer<DisplayPane> pane(&pane_);
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [pane, shown = &menu] {
    if (pane == nullptr) return;
    for (QAction* action : shown->actions())
      if (!action->isSeparator() && action->property(paneCommandProperty).toBool())
        action->setEnabled(pane->paneCommandItems().validate(sentAction(*action)));
  });
}

void PaneCommandItems::perform(std::string_view selector, QObject* sender) { sendAction(selector, nullptr, sender, &pane_); }

bool PaneCommandItems::validate(std::string_view selector) const { return tessivane::validateAction(selector, &pane_); }

}  // namespace tessivane
