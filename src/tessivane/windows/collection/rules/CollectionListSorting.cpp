/*
 * Works out the next sort keys from the current ones and a header click, keeping no state between
 * calls. Both click functions look only at the first current key, so later keys never affect their
 * result. Pairing kind with name is a separate step on a finished key list, and the row number is
 * parsed from a URI independently of the sorting.
 */
#include "tessivane/windows/collection/rules/CollectionListSorting.h"

#include <limits>

namespace tessivane::CollectionListSorting {

namespace {
// An empty sort counts as descending, so a first plain click on the name header sorts descending
// and a first Option click ascending.
SortKey firstOf(std::span<const SortKey> current) {
  if (current.empty()) return SortKey{"", false};
  return current.front();
}
}  // namespace

HeaderClickSorting sortingForNameHeaderClick(std::span<const SortKey> current, bool optionHeld) {
  const SortKey before = firstOf(current);
  HeaderClickSorting sorting;
  if (optionHeld) {
    sorting.keys = {SortKey{std::string(kindKey), !before.ascending},
                    SortKey{std::string(rowNumberKey), !before.ascending}};
  } else {
    sorting.keys = {SortKey{std::string(nameKey), before.ascending}};
  }
  // Only the key is compared, so a change of direction alone leaves the prototype unset.
  if (sorting.keys.front().key != before.key) sorting.prototype = sorting.keys.front();
  return sorting;
}

std::vector<SortKey> sortingForHeaderClick(std::span<const SortKey> current, std::string_view columnKey) {
  const SortKey before = firstOf(current);
  if (before.key == columnKey) return {SortKey{std::string(columnKey), !before.ascending}};
  return {SortKey{std::string(columnKey), true}};
}

std::vector<SortKey> pairedKindAndNameSort(std::vector<SortKey> keys) {
  if (keys.empty()) return keys;
  const SortKey first = keys.front();
  if (first.key == kindKey) return {first, SortKey{std::string(nameKey), first.ascending}};
  if (first.key == nameKey) return {first, SortKey{std::string(kindKey), first.ascending}};
  return keys;
}

std::int64_t sqlRowNumber(std::string_view uri) {
  const std::size_t slash = uri.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? uri : uri.substr(slash + 1);
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t position = 0;
  while (position < last.size() && !isDigit(last[position])) ++position;
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  std::int64_t number = 0;
  for (; position < last.size() && isDigit(last[position]); ++position) {
    const int digit = last[position] - '0';
    // Tested before multiplying because signed overflow is undefined: after 922337203685477580 a
    // digit 7 still fits, while an 8 returns largest.
    if (number > (largest - digit) / 10) return largest;
    number = number * 10 + digit;
  }
  return number;
}

}  // namespace tessivane::CollectionListSorting
