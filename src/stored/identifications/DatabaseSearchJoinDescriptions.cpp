// DatabaseSearchJoin - the texts and property rows the library shows.
#include <fmt/format.h>

#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/identifications/IdentificationPropertyRows.h"

namespace tessivane {

// Builds the texts and property rows for a join of search results. The texts read the stored
// counts and take a missing one as 0, while the protein and peptide rows count the joined objects
// themselves, so a stored count that lags behind shows in the texts but not in the rows. The key
// list at the end ties the texts to the properties whose change makes them out of date.
std::string DatabaseSearchJoin::objectDescription() const {
  const std::int64_t searches = storedNumberOfDatabaseSearches().value_or(0);
  std::string description =
      searches == 1 ? std::string("1 database search") : fmt::format("{} database searches", searches);
  // Peptides are mentioned only along with proteins: 2 searches, 0 proteins and 5 peptides give
  // just "2 database searches".
  if (const std::int64_t proteins = storedNumberOfProteins().value_or(0); proteins > 0)
    description += fmt::format(" with {} proteins and {} peptides", proteins, storedNumberOfPeptides().value_or(0));
  return description;
}

std::string DatabaseSearchJoin::shortObjectDescription() const {
  const std::int64_t searches = storedNumberOfDatabaseSearches().value_or(0);
  const std::string start = searches == 1 ? std::string("(1 search, ") : fmt::format("({} searches, ", searches);
  return start + fmt::format("{} proteins, {} peptides)", storedNumberOfProteins().value_or(0), storedNumberOfPeptides().value_or(0));
}

std::string DatabaseSearchJoin::contentName() const {
  const std::string joinName = name().value_or(std::string());
  // A missing and an empty name are treated alike, so no leading space appears before the counts.
  return joinName.empty() ? shortObjectDescription() : joinName + " " + shortObjectDescription();
}

std::vector<PropertyDescriptor> DatabaseSearchJoin::propertiesDescription() {
  using Join = DatabaseSearchJoin;
  std::vector<PropertyDescriptor> rows;
  rows.push_back(editableIdentificationRow(*this, "Name: ", Keys::name, [](Join& join) { return join.objectName(); }));
  rows.push_back(identificationRow(*this, "No. of Proteins: ", [](Join& join) {
    return countText(static_cast<std::int64_t>(join.proteinIDsJoined().size()));
  }));
  rows.push_back(identificationRow(*this, "No. of Peptides: ", [](Join& join) {
    return countText(static_cast<std::int64_t>(join.peptideIDsJoined().size()));
  }));
  // A join without results gets no such row, rather than an empty one.
  if (!databaseSearchResults().empty()) {
    rows.push_back(identificationRow(*this, "Search Results: ", [](Join& join) {
      std::vector<std::string> names;
      for (const DatabaseSearchResult* result : join.databaseSearchResults())
        names.push_back(result->databaseSearchResultName());
      return sortedNames(std::move(names));
    }));
  }
  appendChromatogramGroupRows(*this, rows);
  return rows;
}

std::span<const std::string_view> DatabaseSearchJoin::keysAffectingValueForKey(std::string_view key) const {
  // One list serves all three texts, so a new name also counts as a change of the two descriptions
  // that show only counts. The arrays are static because the returned span merely points at them.
  static constexpr std::string_view descriptions[] = {Keys::name, Keys::databaseSearchResults, Keys::proteinIDsJoined,
                                                      Keys::peptideIDsJoined};
  static constexpr std::string_view name[] = {Keys::name};
  if (key == "contentName" || key == "shortObjectDescription" || key == "objectDescription") return descriptions;
  if (key == "objectName") return name;
  return StoredObject::keysAffectingValueForKey(key);
}

}  // namespace tessivane
