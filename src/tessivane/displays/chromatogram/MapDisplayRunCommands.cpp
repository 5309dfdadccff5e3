// Map_Display: the enabling of the commands on the whole run, and the menu items that send them.
#include <QtCore/QPointer>
#include <QtWidgets/QMenu>

#include "tessivane/displays/chromatogram/ChromatogramRunCommands.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"

namespace tessivane {

// The run commands' own rule can only refuse: a selector that is one of them and disabled ends
// here, while an enabled one, like every other selector, is still decided by DisplayPane. The cast
// drops const because ChromatogramRunCommands is built on a non-const pane.
bool Map_Display::validateAction(std::string_view selector) const {
  if (ChromatogramRunCommands::isRunCommand(selector, true) &&
      !ChromatogramRunCommands(*const_cast<Map_Display*>(this), manager_.chromatogram()).isEnabled(selector))
    return false;
  return DisplayPane::validateAction(selector);
}

void Map_Display::connectRunCommandItems(QMenu& menu, QAction* showNormalization, QAction* resetNormProtein) {
  const std::pair<QAction*, std::string_view> items[] = {
      {showNormalization, ChromatogramRunCommands::showNormalizationSelector},
      {resetNormProtein, ChromatogramRunCommands::resetNormProteinSelector}};
  QPointer<Map_Display> self(this);
  for (const auto& entry : items) {
    const std::string_view selector = entry.second;
    // The selector is a view copied into the closure, so the text behind it must outlive the
    // connection.
    QObject::connect(entry.first, &QAction::triggered, this, [self, selector] {
      // Validated again at the click, since the state may have changed after the item was enabled.
      if (self != nullptr && self->validateAction(selector)) self->performAction(selector, nullptr);
    });
    entry.first->setEnabled(validateAction(selector));
  }
  // Refreshes both items at each opening of the menu; the enabling set above holds only for the
  // moment of connecting.
  QObject::connect(&menu, &QMenu::aboutToShow, this, [self, showNormalization, resetNormProtein] {
    if (self == nullptr) return;
    showNormalization->setEnabled(self->validateAction(ChromatogramRunCommands::showNormalizationSelector));
    resetNormProtein->setEnabled(self->validateAction(ChromatogramRunCommands::resetNormProteinSelector));
  });
}

}  // namespace tessivane
