/*
 * Adds identifiers to a group item's bar, giving the group an empty bar first if needed;
 * duplicates are not filtered.
 */
#include "tessivane/ui/rules/TouchBar.h"

namespace tessivane {

void appendOwnItems(TouchBarItem& group, std::span<const std::string_view> own) {
  if (!group.bar) group.bar = TouchBar{};
  for (std::string_view identifier : own) {
    group.bar->defaultItemIdentifiers.emplace_back(identifier);
    group.bar->customizationAllowedItemIdentifiers.emplace_back(identifier);
  }
}

}  // namespace tessivane
