// What the tables of a collection's list accept, write and tell: drop and drag types, the help, the
// "Add View" tool tip, the clicked row and what deleting a row does.
#include <gtest/gtest.h>

#include <limits>

#include "tessivane/windows/collection/rules/CollectionListTables.h"

namespace tessivane {
namespace {

using namespace CollectionListTables;
using Names = std::vector<std::string_view>;

// Tests the fixed tables and small decisions of the list: which types can be dropped and dragged,
// the help entries, the tool tip, the clicked row, and deletion. Deleting takes two stages: the
// delete rules first decide whether an object is deleted, marked or kept, and a separate step then
// settles what happens about marked objects. The type names are plain strings compared exactly,
// including their order.
TEST(CollectionListTables, TheCollectionTableAlsoAcceptsChromatogramsTheLibraryTableDoesNot) {
  // The begin and end iterators come from two separate calls, so the function must hand out the
  // same storage each time; returning a fresh container by value would break this line.
  const Names library(libraryTableDropTypeNames().begin(), libraryTableDropTypeNames().end());
  EXPECT_EQ(library, (Names{"DatabaseSearchResult", "IonGroup", "DatabaseSearchJoin", "ProteinGroup",
                            "MolecularMarkerGroup", "MarkerFragmentGroup"}));
  // Besides the additional Chromatogram, the ion group and the search join are in swapped order
  // compared with the library table. Neither list can be made from the other by inserting one
  // name.
  const Names collection(collectionTableDropTypeNames().begin(), collectionTableDropTypeNames().end());
  EXPECT_EQ(collection, (Names{"DatabaseSearchResult", "Chromatogram", "DatabaseSearchJoin", "IonGroup", "ProteinGroup",
                               "MolecularMarkerGroup", "MarkerFragmentGroup"}));
}

TEST(CollectionListTables, DraggedRowsWriteTheLibraryTypeTheirClassAndForStoreKindsTheObjectStoreType) {
  using Types = std::vector<std::string>;
  struct Case {
    std::string_view className;
    Types expected;
  };
  // The general library type comes first and the class name last, with the object store type
  // between them for store kinds. A class that cannot be dragged yields an empty list, not the
  // library type alone.
  const Case cases[] = {
      {"Chromatogram", {"LibraryDataObjects", "Chromatogram"}},
      {"DatabaseSearchResult", {"LibraryDataObjects", "DatabaseSearchResult"}},
      {"DatabaseSearchJoin", {"LibraryDataObjects", "ObjectStoreObjects", "DatabaseSearchJoin"}},
      {"PrecursorListGroup", {"LibraryDataObjects", "ObjectStoreObjects", "PrecursorListGroup"}},
      {"ChromatogramGroup", {}},  // not draggable
      {"SpectrumSingle", {}},
      {"", {}},
  };
  for (const Case& test : cases) EXPECT_EQ(dragTypeNamesOfClass(test.className), test.expected) << test.className;
  // The count is pinned, so adding or removing a draggable class must be matched here.
  EXPECT_EQ(draggableClassNames().size(), 10u);
}

TEST(CollectionListTables, TheHelpHasEightEntriesWithTheOptionSymbol) {
  const std::vector<AssistantEntry> help = tableAssistantInfo();
  // This has to stop the test on failure, because the code below indexes a list of eight pairs and
  // reads help[7].
  ASSERT_EQ(help.size(), 8u);
  // The pair "Protein Table" and "Click-drag" occurs twice, so entries are identified by position
  // and not by region and action.
  const std::vector<std::pair<std::string, std::string>> regionsAndActions{
      {"View Linker", "Click-drag"},   {"View Linker", "\u2325 Drag"},  {"Quantity", "Click"},
      {"Quantity", "\u2325 Click"},    {"Protein Table", "Click-drag"}, {"Protein Table", "\u2325 Drag"},
      {"Protein Table", "Click-drag"}, {"Sequence", "Double Click"}};
  for (std::size_t index = 0; index < help.size(); ++index) {
    EXPECT_EQ(help[index].region, regionsAndActions[index].first) << index;
    EXPECT_EQ(help[index].action, regionsAndActions[index].second) << index;
  }
  EXPECT_NE(help[0].infoText.find("are quantified.\r\tDragging onto a chromatogram group  quantifies"),
            std::string::npos);
  EXPECT_EQ(help[7].infoText, "Edits the sequence.");
}

TEST(CollectionListTables, OnlyTheAddViewColumnHasATipAndOnlyWhileTipsAreOn) {
  EXPECT_EQ(toolTipForColumn("displayButton", true), "Adds a view to the graphic display of the data collection");
  EXPECT_EQ(toolTipForColumn("displayButton", false), "");
  EXPECT_EQ(toolTipForColumn("objectName", true), "");
}

// A row past the end is not pulled back to the last one, unlike the target row of a drop: 3 of 3
// gives nothing here. Negative values must be rejected before conversion to an unsigned index.
TEST(CollectionListTables, AClickedRowCountsOnlyWithinTheRows) {
  EXPECT_EQ(clickedRowWithin(0, 3), std::optional<std::size_t>(0));
  EXPECT_EQ(clickedRowWithin(2, 3), std::optional<std::size_t>(2));
  EXPECT_EQ(clickedRowWithin(3, 3), std::nullopt);
  EXPECT_EQ(clickedRowWithin(-1, 3), std::nullopt);
  EXPECT_EQ(clickedRowWithin(0, 0), std::nullopt);
  EXPECT_EQ(clickedRowWithin(std::numeric_limits<long long>::min(), 3), std::nullopt);
}

TEST(CollectionListTables, AnOwnedObjectIsDeletedOrForASearchGroupMarkedAndOthersStay) {
  using Rules = std::vector<DeleteRule>;
  struct Case {
    Rules rules;
    bool searchGroup;
    Disposal expected;
  };
  // An object goes only if at least one relationship reaches it and all of them cascade. The empty
  // list needs its own check, since "all cascade" holds trivially for it. Being a search group
  // changes only the way of deletion, from immediate to marked, and never turns keep into delete.
  const Case cases[] = {
      {{DeleteRule::cascade}, false, Disposal::deleteNow},
      {{DeleteRule::cascade, DeleteRule::cascade}, false, Disposal::deleteNow},
      {{DeleteRule::cascade}, true, Disposal::markForDeletionProgram},
      {{}, false, Disposal::keep},  // no relationship reaches it
      {{}, true, Disposal::keep},
      {{DeleteRule::nullify}, true, Disposal::keep},
      {{DeleteRule::cascade, DeleteRule::nullify}, false, Disposal::keep},  // mixed rules
      {{DeleteRule::deny, DeleteRule::cascade}, true, Disposal::keep},
      {{DeleteRule::noAction}, false, Disposal::keep},
  };
  for (const Case& test : cases)
    EXPECT_EQ(disposalOfObject(test.rules, test.searchGroup), test.expected)
        << test.rules.size() << (test.searchGroup ? " search group" : "");
}

// Without marked objects the second flag makes no difference. With them it chooses between holding
// off a sudden end of the process and launching the program at once.
TEST(CollectionListTables, MarkedObjectsWaitForTheEndOfTheApplicationOrLaunchTheDeletionProgram) {
  EXPECT_EQ(deletionProgramStep(false, false), DeletionProgramStep::none);
  EXPECT_EQ(deletionProgramStep(false, true), DeletionProgramStep::none);
  EXPECT_EQ(deletionProgramStep(true, true), DeletionProgramStep::keepProcessFromEndingSuddenly);
  EXPECT_EQ(deletionProgramStep(true, false), DeletionProgramStep::launchNow);
}

}  // namespace
}  // namespace tessivane
