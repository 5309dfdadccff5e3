// How the tables of a collection's list sort: header clicks on the name column (with and without
// Option) and on other columns, the pairing of kind and name sorts, and the row number of a URI.
#include <gtest/gtest.h>

#include <limits>

#include "tessivane/windows/collection/rules/CollectionListSorting.h"

namespace tessivane {
namespace {

using namespace CollectionListSorting;
using Keys = std::vector<SortKey>;

// Tests how one list of sort keys turns into the next. A click on the name header yields new keys
// and sometimes a key to note, a click on another header yields only keys, and the pairing step
// brings kind and name into one direction. The current keys are passed in and the new ones
// returned, so nothing carries over between cases. The last test covers the number read from a
// URI.
TEST(CollectionListSorting, ANameHeaderClickKeepsTheDirectionAndOptionSortsByKindAndCreationTheOtherWay) {
  struct Case {
    Keys current;
    bool option;
    HeaderClickSorting expected;
  };
  // A plain click takes over the direction of the first key and Option reverses it; an empty list
  // counts as descending, so Option then gives ascending. A key is noted only when the leading
  // column changes: name to name, or kind to kind with Option, leaves it empty.
  const Case cases[] = {
      // No sort before: the noted key is empty and the direction descending.
      {{}, false, {{{"objectName", false}}, SortKey{"objectName", false}}},
      {{}, true, {{{"kindOfObject", true}, {"sqlRowNumber", true}}, SortKey{"kindOfObject", true}}},
      // The first key decides; later keys are not read.
      {{{"kindOfObject", true}, {"objectName", true}}, false, {{{"objectName", true}}, SortKey{"objectName", true}}},
      {{{"kindOfObject", true}, {"objectName", true}},
       true,
       {{{"kindOfObject", false}, {"sqlRowNumber", false}}, std::nullopt}},
      {{{"objectName", false}, {"kindOfObject", false}}, false, {{{"objectName", false}}, std::nullopt}},
      {{{"objectName", false}},
       true,
       {{{"kindOfObject", true}, {"sqlRowNumber", true}}, SortKey{"kindOfObject", true}}},
  };
  for (const Case& test : cases) {
    // An empty list has no front element, so it must be checked before the first key is read.
    EXPECT_EQ(sortingForNameHeaderClick(test.current, test.option), test.expected)
        << (test.current.empty() ? std::string("none") : test.current.front().key)
        << (test.option ? " with Option" : "");
  }
}

TEST(CollectionListSorting, AnotherColumnSortsAscendingFirstThenTheOtherWay) {
  EXPECT_EQ(sortingForHeaderClick({}, "kindOfObject"), (Keys{{"kindOfObject", true}}));
  // The clicked column is present here, but only as the second key. Just the leading key counts,
  // so the click starts ascending again instead of reversing.
  const Keys byName{{"objectName", false}, {"kindOfObject", false}};
  EXPECT_EQ(sortingForHeaderClick(byName, "kindOfObject"), (Keys{{"kindOfObject", true}}));
  const Keys byKind{{"kindOfObject", true}, {"objectName", true}};
  EXPECT_EQ(sortingForHeaderClick(byKind, "kindOfObject"), (Keys{{"kindOfObject", false}}));
}

// A leading kind or name key gets the other one as its second key, in its own direction: kind
// descending followed by name ascending ends as both descending. A list led by another key passes
// unchanged, even with mixed directions.
TEST(CollectionListSorting, KindAndNameArePairedInOneDirectionAndFurtherKeysDropped) {
  struct Case {
    Keys given;
    Keys expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{{"objectName", false}}, {{"objectName", false}, {"kindOfObject", false}}},
      {{{"kindOfObject", true}, {"sqlRowNumber", true}}, {{"kindOfObject", true}, {"objectName", true}}},
      {{{"kindOfObject", false}, {"sqlRowNumber", true}, {"objectName", true}},
       {{"kindOfObject", false}, {"objectName", false}}},
      {{{"objectDescription", true}, {"objectName", false}}, {{"objectDescription", true}, {"objectName", false}}},
  };
  for (const Case& test : cases)
    EXPECT_EQ(pairedKindAndNameSort(test.given), test.expected)
        << (test.given.empty() ? "none" : test.given.front().key);
}

TEST(CollectionListSorting, TheRowNumberIsTheFirstDigitRunOfTheLastComponent) {
  struct Case {
    std::string_view uri;
    std::int64_t expected;
  };
  // Digits before the last slash do not count, so the 77 ahead of "pending" still gives 0. Reading
  // stops at the first non-digit, so t3F2-99 gives 3. Without a slash the whole text is the
  // component, and a run too long for 64 bits stops at the maximum instead of overflowing.
  const Case cases[] = {
      {"x-tessivane://A1B2/Chromatogram/p12", 12},
      {"x-tessivane://A1B2/DatabaseSearchJoin/p7x9", 7},
      {"x-tessivane://9/Chromatogram/t3F2-99", 3},
      {"x-tessivane://77/Chromatogram/pending", 0},
      {"x-tessivane://77/Chromatogram/", 0},
      {"", 0},
      {"1234", 1234},
      {"x-tessivane://s/Chromatogram/p99999999999999999999999", std::numeric_limits<std::int64_t>::max()},
  };
  for (const Case& test : cases) EXPECT_EQ(sqlRowNumber(test.uri), test.expected) << test.uri;
}

}  // namespace
}  // namespace tessivane
