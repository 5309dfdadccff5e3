// The context menu of the library lists and the texts its actions compute: the items by list, the
// question before chromatograms and search results go, the joined result's name and engine.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tessivane/windows/library/rules/LibraryTableActionRules.h"

namespace tessivane {
namespace {

using LibraryTableActionRules::MenuItem;

// The vectors are compared in order, so the sequence of items in the menu is fixed too. An
// identifier outside the four lists, the empty one included, still gets the delete item.
TEST(LibraryTableActionRules, ExportForFourListsDeleteAlwaysJoinOnlyForSearches) {
  const struct {
    const char* identifier;
    std::vector<MenuItem> expected;
  } cases[] = {
      {"Spectra", {MenuItem::exportObjects, MenuItem::deleteObjects}},
      {"Chromatograms", {MenuItem::exportObjects, MenuItem::deleteObjects}},
      {"Ion Groups", {MenuItem::exportObjects, MenuItem::deleteObjects}},
      {"Database Searches", {MenuItem::exportObjects, MenuItem::deleteObjects, MenuItem::joinSearchResults}},
      {"Object Store", {MenuItem::deleteObjects}},
      {"", {MenuItem::deleteObjects}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.identifier);
    EXPECT_EQ(LibraryTableActionRules::menuItems(each.identifier), each.expected);
  }
  EXPECT_EQ(LibraryTableActionRules::menuTitle(MenuItem::joinSearchResults), "Join");
}

TEST(LibraryTableActionRules, TheDeletionQuestionCountsChromatogramsAndSearchResults) {
  // A count of one is written as "a", larger ones as digits with a plural, and a count of zero
  // drops its part. The word "and" appears only when both parts remain: 2 and 1 give "2
  // chromatograms and a database search result".
  const struct {
    long chromatograms;
    long searchResults;
    const char* expected;
  } cases[] = {
      {1, 0, "Really deleting a chromatogram ?"},
      {2, 1, "Really deleting 2 chromatograms and a database search result ?"},
      {1, 3, "Really deleting a chromatogram and 3 database search results ?"},
      {0, 1, "Really deleting a database search result ?"},
      {0, 12, "Really deleting 12 database search results ?"},
      {0, 0, ""},  // only small objects: nothing is asked
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::Message() << each.chromatograms << " chromatograms, " << each.searchResults << " results");
    EXPECT_EQ(LibraryTableActionRules::deletionQuestion(each.chromatograms, each.searchResults), each.expected);
  }
}

// Each name is quoted on its own line, while an empty one becomes (no name) without quotes. With
// six names, the first five are listed and a line of three dots stands for the rest. A blank line
// separates the names from the background text; with no names that text stands alone, without
// leading line breaks.
TEST(LibraryTableActionRules, TheDeletionQuestionsTextNamesUpToFiveObjects) {
  constexpr std::string_view background = "Deletion will proceed in the background.";
  const struct {
    std::vector<std::string> names;
    std::string expected;
  } cases[] = {
      {{"run 1"}, "\"run 1\"\n\nDeletion will proceed in the background."},
      {{"", "search"}, "(no name)\n\"search\"\n\nDeletion will proceed in the background."},
      {{"a", "b", "c", "d", "e", "f"}, "\"a\"\n\"b\"\n\"c\"\n\"d\"\n\"e\"\n...\n\nDeletion will proceed in the background."},
      {{}, "Deletion will proceed in the background."},
  };
  for (const auto& each : cases) EXPECT_EQ(LibraryTableActionRules::deletionInformation(each.names, background), each.expected);
}

TEST(LibraryTableActionRules, AJoinedResultIsNamedAfterItsShortestUsableSource) {
  // The two lengths sit on either side of the limit: 10,000 characters are passed over and 9,999
  // are still used.
  const std::string overlong(10000, 'x');
  const std::string longestUsable(9999, 'y');
  // The candidate is chosen first and checked for emptiness afterwards. With "abc" and "", the
  // empty name wins as the shortest, and the result falls back to DatabaseSearches instead of
  // trying "abc". Among equal lengths the earlier source wins, so "xy" comes before "zw". The
  // suffix is added after the length check, so a joined name may be longer than the limit on its
  // source.
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::string expected;
  } cases[] = {
      {"one source", {"Liver run 3"}, "Liver run 3 - joined"},
      {"the shortest", {"abc", "a"}, "a - joined"},
      {"the first of equals", {"abcd", "xy", "zw"}, "xy - joined"},
      {"empty names", {"", ""}, "DatabaseSearches - joined"},
      {"an empty name is the shortest", {"abc", ""}, "DatabaseSearches - joined"},
      {"no sources", {}, "DatabaseSearches - joined"},
      {"overlong names are passed over", {overlong, "long name"}, "long name - joined"},
      {"only overlong names", {overlong}, "DatabaseSearches - joined"},
      {"9,999 characters are still taken", {longestUsable}, longestUsable + " - joined"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    EXPECT_EQ(LibraryTableActionRules::joinedName(each.names), each.expected);
  }
}

TEST(LibraryTableActionRules, AJoinedResultKeepsOnlyACommonSearchEngine) {
  using Engines = std::vector<std::optional<std::string>>;
  // One differing entry anywhere is enough to drop the engine, and a source without one counts as
  // differing from "Mascot". A missing engine and an empty string are equal to each other, but the
  // result for them is nullopt, not an empty string.
  const struct {
    const char* what;
    Engines engines;
    std::optional<std::string> expected;
  } cases[] = {
      {"one engine", {"Mascot", "Mascot"}, "Mascot"},
      {"two engines", {"Mascot", "Sequest"}, std::nullopt},
      {"a difference later", {"Mascot", "Mascot", "X!Tandem"}, std::nullopt},
      {"none and empty count the same", {std::nullopt, ""}, std::nullopt},
      {"an engine and none", {"Mascot", std::nullopt}, std::nullopt},
      {"no sources", {}, std::nullopt},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    EXPECT_EQ(LibraryTableActionRules::joinedSearchEngine(each.engines), each.expected);
  }
}

}  // namespace
}  // namespace tessivane
