// LibraryTableActionRules - the menu of a library list and the texts of its actions.
#include "tessivane/windows/library/rules/LibraryTableActionRules.h"

#include <fmt/format.h>

namespace tessivane::LibraryTableActionRules {
namespace {

// Matches the entry's identifier exactly, including case and spaces; an identifier not listed here
// gets no export item.
bool offersExport(std::string_view identifier) {
  return identifier == "Spectra" || identifier == "Chromatograms" || identifier == "Ion Groups" ||
         identifier == "Database Searches";
}

std::string countedPhrase(long count, std::string_view one, std::string_view many) {
  // The plural pattern arrives as a parameter, so fmt::runtime is needed to skip the compile-time
  // format check. The pattern must hold one {} for the count; only a count of 1 takes the
  // singular.
  return count == 1 ? std::string(one) : fmt::format(fmt::runtime(many), count);
}

}  // namespace

std::vector<MenuItem> menuItems(std::string_view identifier) {
  std::vector<MenuItem> items;
  if (offersExport(identifier)) items.push_back(MenuItem::exportObjects);
  items.push_back(MenuItem::deleteObjects);
  if (identifier == "Database Searches") items.push_back(MenuItem::joinSearchResults);
  return items;
}

std::string_view menuTitle(MenuItem item) {
  switch (item) {
    case MenuItem::exportObjects: return "Export";
    case MenuItem::deleteObjects: return "Delete";
    case MenuItem::joinSearchResults: return "Join";
  }
  // Reached only for a value outside the enumerators.
  return {};
}

std::string deletionQuestion(long chromatograms, long searchResults) {
  if (chromatograms <= 0 && searchResults <= 0) return {};
  std::string text;
  if (chromatograms > 0)
    text = countedPhrase(chromatograms, "Really deleting a chromatogram ", "Really deleting {} chromatograms ");
  if (searchResults > 0) {
    // The phrase opens with "and" only when chromatograms came before it. Each phrase ends in a
    // space, which joins the parts: 1 and 2 give "Really deleting a chromatogram and 2 database
    // search results ?".
    text += text.empty() ? countedPhrase(searchResults, "Really deleting a database search result ",
                                         "Really deleting {} database search results ")
                         : countedPhrase(searchResults, "and a database search result ",
                                         "and {} database search results ");
  }
  return text + "?";
}

std::string deletionInformation(const std::vector<std::string>& names, std::string_view background) {
  std::string text;
  for (std::size_t index = 0; index < names.size(); ++index) {
    // Tested before the name is written, so five names are listed in full with no dots, while
    // seven give five lines and then "...".
    if (index == namedObjectsLimit) {
      text += "...\n";
      break;
    }
    text += names[index].empty() ? std::string("(no name)\n") : fmt::format("\"{}\"\n", names[index]);
  }
  // Puts an empty line between the names and background; without names, background stands alone.
  if (!text.empty()) text += '\n';
  return text + std::string(background);
}

std::string joinedName(const std::vector<std::string>& sourceNames) {
  const std::string* shortest = nullptr;
  for (const std::string& name : sourceNames) {
    if (name.size() > longestUsableSourceName) continue;
    // The strict comparison keeps the earlier of two equally long names: "Run 12", "AB", "CD" give
    // "AB - joined". An empty name counts as the shortest, so a single unnamed source leads to the
    // fallback name below.
    if (shortest == nullptr || name.size() < shortest->size()) shortest = &name;
  }
  if (shortest == nullptr || shortest->empty()) return std::string(joinedNameWithoutSource);
  return *shortest + std::string(joinedNameSuffix);
}

std::optional<std::string> joinedSearchEngine(const std::vector<std::optional<std::string>>& sourceEngines) {
  if (sourceEngines.empty()) return std::nullopt;
  // A missing engine is read as an empty string, so missing and empty agree with each other, but
  // either differs from a named engine and the result is then none.
  const std::string first = sourceEngines.front().value_or("");
  for (const std::optional<std::string>& engine : sourceEngines) {
    if (engine.value_or("") != first) return std::nullopt;
  }
  if (first.empty()) return std::nullopt;
  return first;
}

}  // namespace tessivane::LibraryTableActionRules
