// QuantityColumnPlacement - the positions of a chromatogram's new quantity columns.
#include "tessivane/displays/common/rules/QuantityColumnPlacement.h"

#include <algorithm>

namespace tessivane {

std::vector<ColumnInsertion> quantityColumnInsertions(const std::vector<std::string>& identifiersInOrder,
                                                      const ChromatogramColumnRequest& request) {
  // Each insertion is also made in this working copy, so later positions already count the columns
  // added before them.
  std::vector<std::string> columns = identifiersInOrder;
  std::vector<ColumnInsertion> insertions;
  const auto insert = [&](const std::string& identifier, std::size_t position) {
    // In an empty table the plain column therefore lands at 0 instead of 1, and the position
    // recorded is the clamped one.
    position = std::min(position, columns.size());
    columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(position), identifier);
    insertions.push_back({identifier, position});
  };
  const auto positionOf = [&columns](const std::string& identifier) -> std::optional<std::size_t> {
    auto found = std::find(columns.begin(), columns.end(), identifier);
    if (found == columns.end()) return std::nullopt;
    return static_cast<std::size_t>(found - columns.begin());
  };

  std::size_t position = 0;
  if (std::optional<std::size_t> present = positionOf(request.plainIdentifier)) {
    position = *present;
  } else {
    insert(request.plainIdentifier, plainQuantityColumnPosition);
    position = insertions.back().position;
  }
  if (request.molecularReferenceIdentifier) {
    if (!positionOf(*request.molecularReferenceIdentifier)) insert(*request.molecularReferenceIdentifier, position + 1);
    // The step is taken even when the molecular column was already present, wherever it stands.
    // With columns A, B and new columns P, M, G, P goes to 1, M to 2 and G to 3, giving A, P, M,
    // G, B; without a request for M, G goes to 2.
    position += 1;
  }
  if (request.proteinGroupIdentifier && !positionOf(*request.proteinGroupIdentifier))
    insert(*request.proteinGroupIdentifier, position + 1);
  return insertions;
}

}  // namespace tessivane
