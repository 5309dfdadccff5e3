/*
 * Passes drawing on to a style of the same name as the menu's, with a changed palette for items
 * whose action carries a valid colour.
 */
#include "tessivane/ui/TintedMenuStyle.h"

#include <QtGui/QAction>
#include <QtGui/QPalette>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyleOptionMenuItem>

namespace tessivane {

// The base style is made anew from its name, so the proxy does not take over the style object the
// menu uses now.
TintedMenuStyle::TintedMenuStyle(QMenu& menu) : QProxyStyle(menu.style()->name()) { setParent(&menu); }

void TintedMenuStyle::applyTo(QMenu& menu) { menu.setStyle(new TintedMenuStyle(menu)); }

void TintedMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  const auto* menu = qobject_cast<const QMenu*>(widget);
  // The style option does not carry the action, so it is found by the item's position.
  const QAction* action = item != nullptr && menu != nullptr ? menu->actionAt(item->rect.center()) : nullptr;
  if (element != CE_MenuItem || action == nullptr || !action->data().canConvert<QColor>() ||
      !action->data().value<QColor>().isValid()) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  QStyleOptionMenuItem tinted(*item);
  const QColor colour = action->data().value<QColor>();
  // Disabled items keep their usual colour, as only the active and inactive groups change.
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    tinted.palette.setColor(QPalette::Active, role, colour);
    tinted.palette.setColor(QPalette::Inactive, role, colour);
  }
  QProxyStyle::drawControl(element, &tinted, painter, widget);
}

}  // namespace tessivane
