// DatabaseSearchResult - the texts and property rows the library shows.
#include <fmt/format.h>

#include "stored/DatabaseSearchResult.h"
#include "stored/identifications/IdentificationPropertyRows.h"

namespace tessivane {

// Builds the texts and property rows for a single search result. Texts and rows read the same
// optional counts and take a missing one as 0, so they agree with each other. The rows hold
// callbacks that receive the result as an argument, and the name and raw file name rows are the
// editable ones.
std::string DatabaseSearchResult::objectDescription() const {
  const std::int64_t proteins = numberOfProteins().value_or(0);
  const std::int64_t peptides = numberOfPeptides().value_or(0);
  if (proteins > 0) {
    std::string description = fmt::format("{} proteins", proteins);
    // Zero counts are left out here: 12 proteins without peptides give "12 proteins".
    if (peptides > 0) description += fmt::format(" with {} peptides", peptides);
    return description;
  }
  // Without proteins and peptides the description is empty, so a caller must be ready for an empty
  // text.
  return peptides > 0 ? fmt::format("{} peptides", peptides) : std::string();
}

std::string DatabaseSearchResult::shortObjectDescription() const {
  // Unlike the long description, this one keeps zero counts and reads "(0 proteins, 0 peptides)"
  // for an empty result.
  return fmt::format("({} proteins, {} peptides)", numberOfProteins().value_or(0), numberOfPeptides().value_or(0));
}

std::vector<PropertyDescriptor> DatabaseSearchResult::propertiesDescription() {
  using Result = DatabaseSearchResult;
  std::vector<PropertyDescriptor> rows;
  rows.push_back(editableIdentificationRow(*this, "Name: ", Keys::databaseSearchResultName,
                                           [](Result& result) { return result.databaseSearchResultName(); }));
  rows.push_back(identificationRow(*this, "No. of Proteins: ",
                                   [](Result& result) { return countText(result.numberOfProteins().value_or(0)); }));
  rows.push_back(identificationRow(*this, "No. of Peptides: ",
                                   [](Result& result) { return countText(result.numberOfPeptides().value_or(0)); }));
  rows.push_back(editableIdentificationRow(*this, "Raw File Name: ", Keys::rawFileName,
                                           [](Result& result) { return result.rawFileName().value_or(std::string()); }));
  // A missing and an empty search engine type are treated alike, and neither gets a row.
  if (!typeOfSearchEngine().value_or(std::string()).empty()) {
    rows.push_back(identificationRow(*this, "Search Engine: ", [](Result& result) {
      return result.typeOfSearchEngine().value_or(std::string());
    }));
  }
  appendChromatogramRow(*this, rows);
  appendChromatogramGroupRows(*this, rows);
  return rows;
}

}  // namespace tessivane
