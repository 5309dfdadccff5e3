// MenuProbes - menu items as a user meets them: the item that sends a selector (the property
// "selector" it carries), in a menu or its submenus, after each menu on the way was told it is about
// to show, so that the item is enabled as it would be on the screen. Main thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace tessivane::testing {

inline QAction* menuItemSending(QMenu& menu, std::string_view selector) {
  emit menu.aboutToShow();
  for (QAction* item : menu.actions()) {
    if (QMenu* submenu = item->menu()) {
      if (QAction* found = menuItemSending(*submenu, selector)) return found;
      continue;
    }
    const QByteArray sent = item->property("selector").toByteArray();
    if (!item->isSeparator() && std::string_view(sent.constData(), static_cast<std::size_t>(sent.size())) == selector) return item;
  }
  return nullptr;
}

// Chooses the item that sends selector as a click would: only when it is there and enabled.
// Answers whether it was chosen.
inline bool chooseMenuItem(QMenu& menu, std::string_view selector) {
  QAction* item = menuItemSending(menu, selector);
  if (item == nullptr || !item->isEnabled()) return false;
  item->trigger();
  return true;
}

// The selectors the menu's items (and its submenus') carry, in menu order.
inline std::vector<std::string> selectorsOfMenu(const QMenu& menu) {
  std::vector<std::string> selectors;
  for (const QAction* item : menu.actions()) {
    if (const QMenu* submenu = item->menu()) {
      for (std::string& inner : selectorsOfMenu(*submenu)) selectors.push_back(std::move(inner));
      continue;
    }
    const QByteArray sent = item->property("selector").toByteArray();
    if (!sent.isEmpty()) selectors.push_back(sent.toStdString());
  }
  return selectors;
}

}  // namespace tessivane::testing
