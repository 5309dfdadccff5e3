// PaneCommandItems - the items of a pane's commands in its menus: each carries its selector
// (property "selector"), is sent along the responder chain from the pane, so that the pane or its
// manager answers it, and is enabled, whenever its menu opens, exactly as the one who answers it
// validates it. Owned by its pane; main thread only.
#pragma once

#include <span>
#include <string_view>

#include "tessivane/ui/MenuCommand.h"

class QMenu;
class QObject;

namespace tessivane {

class DisplayPane;

class PaneCommandItems {
public:
  explicit PaneCommandItems(DisplayPane& pane);

  // Appends an item per command to menu.
  void add(QMenu& menu, std::span<const MenuCommand> commands);
  // menu's items made by add are enabled, whenever it opens, as validate says.
  void validateOnShow(QMenu& menu);
  void perform(std::string_view selector, QObject* sender);
  bool validate(std::string_view selector) const;

private:
  DisplayPane& pane_;
};

}  // namespace tessivane
