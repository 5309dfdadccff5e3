// PaneItemMenu - a pane's own context menu.
#include "tessivane/displays/common/PaneItemMenu.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <string>
#include <utility>
#include <vector>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

QMenu* makePaneItemMenu(DisplayPane& pane, std::span<const PaneMenuItem> items,
                        std::function<void(std::size_t item)> chosen,
                        std::function<bool(std::string_view selector)> enabled) {
  auto* menu = new QMenu(&pane);
  menu->setFont(QApplication::font("QMenu"));
  // The selectors are copied into strings because the menu outlives this call, while the callers'
  // views may not. A QPointer turns null once its action is deleted, which the handler below
  // checks.
  std::vector<std::pair<QPointer<QAction>, std::string>> own;
  for (std::size_t place = 0; place < items.size(); ++place) {
    const PaneMenuItem& item = items[place];
    QAction* action = menu->addAction(QString::fromUtf8(item.title.data(), static_cast<qsizetype>(item.title.size())));
    setSentAction(*action, item.selector);
    // With the pane as context, the connection ends when the pane is destroyed. Each action holds
    // its own copy of chosen and its place in items.
    QObject::connect(action, &QAction::triggered, &pane, [chosen, place] { chosen(place); });
    own.emplace_back(action, std::string(item.selector));
  }
  // The qualified name calls DisplayPane's own version even where a subclass overrides it. These
  // items are not in own, so the handler below leaves their state alone.
  pane.DisplayPane::addToContextMenu(menu);
  QObject::connect(menu, &QMenu::aboutToShow, menu, [own = std::move(own), enabled = std::move(enabled)] {
    for (const auto& [action, selector] : own)
      if (action != nullptr) action->setEnabled(enabled(selector));
  });
  return menu;
}

}  // namespace tessivane
