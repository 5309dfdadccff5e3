// TableOfContentRules - the arithmetic of the library window's source list.
#include "tessivane/windows/library/rules/TableOfContentRules.h"

#include <fmt/format.h>

#include <algorithm>

#include "foundations/ValueComparisons.h"

namespace tessivane {

bool collectionNameComesBefore(std::string_view name, std::string_view other) {
  return compareTextWithNumbers(name, other, false) < 0;
}

std::size_t collectionInsertionIndex(std::size_t collectionCount, const std::vector<TableOfContentPath>& selection) {
  if (collectionCount == 0) return 0;
  if (!selection.empty()) {
    const TableOfContentPath& last = selection.back();
    if (last.size() >= 2 && last[0] == 1) return std::min(last[1] + 1, collectionCount);
  }
  return collectionCount;
}

TableOfContentPath selectionAfterRemoval(std::size_t remainingCollections, std::size_t smallestRemovedIndex) {
  if (remainingCollections == 0) return {0, 0};
  return {1, std::min(remainingCollections - 1, smallestRemovedIndex)};
}

std::string collectionRemovalQuestion(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  if (names.size() > 1) return fmt::format("Really deleting {} data collections ?", names.size());
  if (names.front().empty()) return "Really deleting a data collection ?";
  return fmt::format("Really deleting data collection \"{}\" ?", names.front());
}

std::optional<std::string> editedCollectionName(std::string_view typed) {
  std::string name(typed);
  std::ranges::replace_if(name, [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.size() > maximumCollectionNameLength) {
    std::size_t cut = maximumCollectionNameLength;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

}  // namespace tessivane
