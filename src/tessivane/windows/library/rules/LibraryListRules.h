// LibraryListRules - the sort order and tool tips of the lists that the library window shows for its
// LIBRARY entries (spectra, chromatograms, searches, ion groups, the Object Store): the order at
// first, what a click on the "name" header sorts by, the key that pairs with the first one, and the
// tool tip of each list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessivane::LibraryListRules {

inline constexpr std::string_view nameColumn = "name";
inline constexpr std::string_view kindColumn = "kindOfObject";
inline constexpr std::string_view objectNameKey = "objectName";
inline constexpr std::string_view creationKey = "sqlRowNumber";
inline constexpr std::string_view tableHeaderToolTip = "Alt-Click onto the table header \"Name\" sorts by creation date.";

struct SortKey {
  std::string key;
  bool ascending = true;
  friend bool operator==(const SortKey&, const SortKey&) = default;
};

// The order at first: by kind, then name, when the list has a kind column; by name alone otherwise.
std::vector<SortKey> initialSorting(bool hasKindColumn);

// The sort after a click on the "name" header, from the sort shown (none: the empty key,
// descending): with Option, creation order opposite to the present direction; without, the name in
// the present direction.
SortKey sortingForNameHeaderClick(const std::vector<SortKey>& current, bool option);

// The sort keys a list takes: kind is followed by the name, the name by kind, in the same direction;
// any other list stays as it is.
std::vector<SortKey> withSecondaryKey(std::vector<SortKey> keys);

// The tool tip of the list of the layout named nibName (empty for another layout).
std::string_view listToolTip(std::string_view nibName);

}  // namespace tessivane::LibraryListRules
