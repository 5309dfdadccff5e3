// PaneStripItems - the buttons that table, sequence and precursor panes add to the pane group of
// their bar on the touch strip: per pane class, the identifiers appended to the group's two lists
// and the label, title or image and action of each item. A class without its own row answers as
// its base class does; a class that answers an identifier its base answers too makes that item
// itself (the search group pane's "Peptides" sends its own action).
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "tessivane/ui/rules/TouchBar.h"

namespace tessivane::PaneStripItems {

// One pane class: its base class where it inherits rows, and what it appends to the group.
struct PaneClass {
  std::string_view name;
  std::string_view base;  // empty: DisplayPane
  std::span<const std::string_view> defaultItems;
  std::span<const std::string_view> allowedItems;
};

// One item a pane class makes.
struct OwnItem {
  std::string_view paneClass;
  std::string_view identifier;
  std::string_view label;
  std::string_view title;  // empty: the add or remove image of the shared table
  std::string_view action;
};

std::span<const PaneClass> paneClasses();
std::span<const OwnItem> ownItems();

// Appends the identifiers of paneClass and of its bases (bases first) to the group's bar.
void extendGroup(TouchBarItem& group, std::string_view paneClass);

// The item paneClass (or the nearest base with a row for it) makes for identifier; none for an
// identifier none of them makes. The precursor pane's filter button reads "All" while a filter is
// set and "Identified" while none is.
std::optional<TouchBarItem> item(std::string_view paneClass, std::string_view identifier, bool filterIsSet = false);

// The precursor pane's filter after a press of its button: none after any filter, identified
// spectra only after none.
enum class PrecursorFilterToggle { clearFilter, setIdentifiedFilter };
inline PrecursorFilterToggle toggledFilter(bool filterIsSet) {
  return filterIsSet ? PrecursorFilterToggle::clearFilter : PrecursorFilterToggle::setIdentifiedFilter;
}

}  // namespace tessivane::PaneStripItems
