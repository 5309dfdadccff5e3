// The lists of the library window's entries: their order at first, the "name" header click with
// and without Option, the key that pairs with the first, and each list's tool tip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessivane/windows/library/rules/LibraryListRules.h"

namespace tessivane {
namespace {

using LibraryListRules::SortKey;

// The two rows pin both the keys and their order: with the flag true, kind is compared first and
// the name only settles ties; with false, the name stands alone. The second member of a SortKey is
// true for ascending.
TEST(LibraryListRules, ListsStartByKindThenNameOrByNameAlone) {
  EXPECT_EQ(LibraryListRules::initialSorting(true), (std::vector<SortKey>{{"kindOfObject", true}, {"objectName", true}}));
  EXPECT_EQ(LibraryListRules::initialSorting(false), (std::vector<SortKey>{{"objectName", true}}));
}

TEST(LibraryListRules, TheNameHeaderSortsByNameOrWithOptionByCreationTheOtherWay) {
  // Only the first key's direction matters to the result. Without Option it carries over
  // unchanged, so {"name", false} stays false; with Option it is reversed and the key becomes
  // sqlRowNumber, so true gives false. An empty list counts as descending, which is why Option
  // turns it into true.
  const struct {
    std::vector<SortKey> current;
    bool option;
    SortKey expected;
  } cases[] = {
      {{{"objectName", true}}, false, {"name", true}},
      {{{"name", false}}, false, {"name", false}},
      {{{"name", true}}, true, {"sqlRowNumber", false}},
      {{{"sqlRowNumber", false}}, true, {"sqlRowNumber", true}},
      {{}, false, {"name", false}},  // no sort shown: the empty key, descending
      {{}, true, {"sqlRowNumber", true}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::Message() << "option " << each.option << ", " << each.current.size() << " keys");
    EXPECT_EQ(LibraryListRules::sortingForNameHeaderClick(each.current, each.option), each.expected);
  }
}

TEST(LibraryListRules, KindAndNamePairUpInTheSameDirectionAndOtherKeysStayAlone) {
  // A second key passed in is replaced, not merged: {"name", true} goes and objectName takes the
  // first key's false.
  EXPECT_EQ(LibraryListRules::withSecondaryKey({{"kindOfObject", false}, {"name", true}}),
            (std::vector<SortKey>{{"kindOfObject", false}, {"objectName", false}}));
  EXPECT_EQ(LibraryListRules::withSecondaryKey({{"objectName", true}}),
            (std::vector<SortKey>{{"objectName", true}, {"kindOfObject", true}}));
  // "name" is a different key from "objectName" here and gets no partner.
  EXPECT_EQ(LibraryListRules::withSecondaryKey({{"name", true}}), (std::vector<SortKey>{{"name", true}}));
  EXPECT_EQ(LibraryListRules::withSecondaryKey({}), std::vector<SortKey>{});
}

TEST(LibraryListRules, EachListHasItsToolTip) {
  EXPECT_EQ(LibraryListRules::listToolTip("LibraryChromatogramsListView"),
            "Dropping a chromatogram onto a data collection adds it to it.");
  EXPECT_EQ(LibraryListRules::listToolTip("ObjectStoreListView"), "Dropping a work object onto a data collection copies it to it.");
  // Pins where the carriage return splits the tip into two lines; without one, find gives npos and
  // the check fails.
  EXPECT_EQ(LibraryListRules::listToolTip("LibraryIonGroupsListView").find('\r'), 59u);
  EXPECT_TRUE(LibraryListRules::listToolTip("DataCollectionListView").empty());
}

}  // namespace
}  // namespace tessivane
