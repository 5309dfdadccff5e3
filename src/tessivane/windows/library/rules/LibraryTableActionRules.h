// LibraryTableActionRules - what the context menu of a library list offers and the texts and
// values its actions compute: the items by the list's entry, the question before large objects go
// to the deletion program, and the name and search engine of a joined search result.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane::LibraryTableActionRules {

enum class MenuItem { exportObjects, deleteObjects, joinSearchResults };

inline constexpr std::string_view joinedNameSuffix = " - joined";
inline constexpr std::string_view joinedNameWithoutSource = "DatabaseSearches - joined";
// Names this long or longer are never taken for the joined result's name.
inline constexpr std::size_t longestUsableSourceName = 9999;

// The items of the menu of the list of the entry named identifier, in menu order: "Export" for
// the spectra, chromatograms, ion groups and database searches, "Delete" always, "Join" for the
// database searches.
std::vector<MenuItem> menuItems(std::string_view identifier);
std::string_view menuTitle(MenuItem item);

// The question asked before chromatograms and search results are handed to the deletion program:
// "Really deleting a chromatogram and 2 database search results ?". Empty when both counts are 0
// (nothing large is deleted and nothing is asked).
std::string deletionQuestion(long chromatograms, long searchResults);
// The informative text of that question: the names of what goes, quoted, one a line (the first
// five, then "..."; an unnamed object as "(no name)"), then background.
inline constexpr std::size_t namedObjectsLimit = 5;
std::string deletionInformation(const std::vector<std::string>& names, std::string_view background);

// The name of a result joined from sources named sourceNames (in selection order): the shortest
// usable name, the first of equals, followed by " - joined"; "DatabaseSearches - joined" when that
// name is empty or no name is usable.
std::string joinedName(const std::vector<std::string>& sourceNames);

// The search engine of a joined result: the sources' common engine (no engine counting as the
// empty one); none when they differ or it is empty.
std::optional<std::string> joinedSearchEngine(const std::vector<std::optional<std::string>>& sourceEngines);

}  // namespace tessivane::LibraryTableActionRules
