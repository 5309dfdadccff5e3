// QuantityColumnPlacement - where a chromatogram's quantity columns go in a table: its plain column
// at the second position (index 1), then its molecular reference group column right after it, then
// its protein group column right after that. A column whose identifier the table holds already is
// not added again, and the following ones are placed after the position it would have taken.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tessivane {

// The columns one chromatogram asks for: the plain one, and those of its reference groups.
struct ChromatogramColumnRequest {
  std::string plainIdentifier;
  std::optional<std::string> molecularReferenceIdentifier{};
  std::optional<std::string> proteinGroupIdentifier{};
};

struct ColumnInsertion {
  std::string identifier;
  std::size_t position = 0;  // in the column order after the insertions before it
  friend bool operator==(const ColumnInsertion&, const ColumnInsertion&) = default;
};

inline constexpr std::size_t plainQuantityColumnPosition = 1;

// The insertions, in the order they are made, into a table whose columns are identifiersInOrder.
// Positions never lie beyond the end of the table.
std::vector<ColumnInsertion> quantityColumnInsertions(const std::vector<std::string>& identifiersInOrder,
                                                      const ChromatogramColumnRequest& request);

}  // namespace tessivane
