// CollectionListSorting - how the two tables of a collection's list sort their rows.
//
// A click on the header of the name column sorts by name in the direction of the sort before it;
// with Option held it sorts by kind and then by creation (the row number the store gave the object)
// in the direction opposite to the sort before it. The clicked column's sort prototype becomes the
// new first key when that key changed. A click on another sortable column sorts by its key,
// ascending at first and the other way at each further click on it.
//
// The tables then pair the kind and name sorts: a sort whose first key is the kind continues with
// the name in the same direction, and one whose first key is the name continues with the kind; any
// further keys are dropped. Other sorts pass unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane::CollectionListSorting {

inline constexpr std::string_view nameKey = "objectName";
inline constexpr std::string_view kindKey = "kindOfObject";
inline constexpr std::string_view rowNumberKey = "sqlRowNumber";

struct SortKey {
  std::string key;
  bool ascending = true;
  friend bool operator==(const SortKey&, const SortKey&) = default;
};

struct HeaderClickSorting {
  std::vector<SortKey> keys;
  // The clicked column's new sort prototype; none when the first key stayed the same.
  std::optional<SortKey> prototype;
  friend bool operator==(const HeaderClickSorting&, const HeaderClickSorting&) = default;
};

// A click on the name column's header, with or without Option, after the sort current.
HeaderClickSorting sortingForNameHeaderClick(std::span<const SortKey> current, bool optionHeld);
// A click on the header of a column that sorts by columnKey, after the sort current.
std::vector<SortKey> sortingForHeaderClick(std::span<const SortKey> current, std::string_view columnKey);
// The kind and name sorts paired, as the tables set every sort.
std::vector<SortKey> pairedKindAndNameSort(std::vector<SortKey> keys);

// The row number in an object's URI: the first run of digits in its last path component; 0 when
// there is none (a run too long for 63 bits stops at the largest number).
std::int64_t sqlRowNumber(std::string_view uri);

}  // namespace tessivane::CollectionListSorting
