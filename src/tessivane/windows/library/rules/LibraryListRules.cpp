/*
 * Computes sort orders and tool tips as plain values from the arguments, with no state kept
 * between calls. A sort is a list of keys with the most significant first, and the direction of
 * that first key drives what the other functions derive.
 */
#include "tessivane/windows/library/rules/LibraryListRules.h"

#include <array>
#include <utility>

namespace tessivane::LibraryListRules {

std::vector<SortKey> initialSorting(bool hasKindColumn) {
  if (hasKindColumn) return {{std::string(kindColumn), true}, {std::string(objectNameKey), true}};
  return {{std::string(objectNameKey), true}};
}

SortKey sortingForNameHeaderClick(const std::vector<SortKey>& current, bool option) {
  // From an ascending sort, an Option click gives creation order descending; a plain click after
  // that keeps descending for the name.
  const SortKey present = current.empty() ? SortKey{.key = {}, .ascending = false} : current.front();
  if (option) return {std::string(creationKey), !present.ascending};
  return {std::string(nameColumn), present.ascending};
}

std::vector<SortKey> withSecondaryKey(std::vector<SortKey> keys) {
  if (keys.empty()) return keys;
  const SortKey first = keys.front();
  // Whatever followed the first key is replaced: objectName ascending plus some other key becomes
  // objectName, then kindOfObject, both ascending.
  if (first.key == kindColumn) return {first, {std::string(objectNameKey), first.ascending}};
  if (first.key == objectNameKey) return {first, {std::string(kindColumn), first.ascending}};
  return keys;
}

std::string_view listToolTip(std::string_view nibName) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> tips{{
      {"LibrarySpectraListView", "Dropping a spectrum onto a data collection adds it to it."},
      {"LibraryChromatogramsListView", "Dropping a chromatogram onto a data collection adds it to it."},
      {"LibrarySearchesListView", "Dropping a database search result onto a data collection adds it to it."},
      {"LibraryIonGroupsListView",
       "Dropping an ion group onto a data collection adds it to it.\rDroping an ion group onto the Object Store copies it to it."},
      {"ObjectStoreListView", "Dropping a work object onto a data collection copies it to it."},
  }};
  // The views returned point to string literals, so they stay valid after the call.
  for (const auto& [nib, tip] : tips)
    if (nib == nibName) return tip;
  return {};
}

}  // namespace tessivane::LibraryListRules
