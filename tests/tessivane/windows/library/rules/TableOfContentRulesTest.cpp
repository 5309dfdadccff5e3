// The library window's source list: the order of the collections, where a new one goes, the
// selection after a removal, the question asked first and what a typed name becomes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tessivane/windows/library/rules/TableOfContentRules.h"

namespace tessivane {
namespace {

TEST(TableOfContentRules, CollectionsStartInNameOrderWithNumbersAsNumbersAndCaseKept) {
  std::vector<std::string> names{"set 1", "Set 10", "Set 2", "Set 1", "Set 02b", "", "Collection"};
  std::ranges::stable_sort(names, collectionNameComesBefore);
  EXPECT_EQ(names, (std::vector<std::string>{"", "Collection", "Set 1", "Set 2", "Set 02b", "Set 10", "set 1"}));
}

TEST(TableOfContentRules, ANewCollectionFollowsTheSelectedOneOrGoesToTheEnd) {
  struct Case {
    std::size_t count;
    std::vector<TableOfContentPath> selection;
    std::size_t index;
  };
  const Case cases[] = {
      {5, {{1, 2}}, 3},          {5, {{0, 1}}, 5},         {0, {{1, 2}}, 0},  {3, {}, 3},
      {4, {{1, 0}, {1, 3}}, 4},  {4, {{1, 3}, {0, 2}}, 4}, {2, {{1}}, 2},     {2, {{1, 9}}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(collectionInsertionIndex(c.count, c.selection), c.index) << c.count;
}

TEST(TableOfContentRules, AfterARemovalTheNextCollectionOrTheFirstEntryIsSelected) {
  EXPECT_EQ(selectionAfterRemoval(0, 0), (TableOfContentPath{0, 0}));
  EXPECT_EQ(selectionAfterRemoval(3, 1), (TableOfContentPath{1, 1}));
  EXPECT_EQ(selectionAfterRemoval(3, 7), (TableOfContentPath{1, 2}));
}

TEST(TableOfContentRules, TheRemovalQuestionNamesOneCollectionOrCountsSeveral) {
  EXPECT_EQ(collectionRemovalQuestion({"Set 1"}), "Really deleting data collection \"Set 1\" ?");
  EXPECT_EQ(collectionRemovalQuestion({""}), "Really deleting a data collection ?");
  EXPECT_EQ(collectionRemovalQuestion({"a", "", "c"}), "Really deleting 3 data collections ?");
  EXPECT_EQ(collectionRemovalQuestion({}), "");
}

// A name typed in place is one line of bounded length; an empty one keeps the collection's name.
TEST(TableOfContentRules, TypedNamesBecomeOneBoundedLine) {
  EXPECT_EQ(editedCollectionName("  Set 3 "), "Set 3");
  EXPECT_EQ(editedCollectionName("Set\r\n3\tb"), "Set  3 b");
  EXPECT_EQ(editedCollectionName(" \n "), std::nullopt);
  EXPECT_EQ(editedCollectionName(""), std::nullopt);
  EXPECT_EQ(editedCollectionName(std::string(10000, 'x'))->size(), maximumCollectionNameLength);
  // Cut before a character that would be split: "é" is two bytes.
  std::string accents;
  while (accents.size() < 2000) accents += "\xC3\xA9";
  const std::optional<std::string> name = editedCollectionName("a" + accents);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->size(), maximumCollectionNameLength - 1);
  EXPECT_NE(static_cast<unsigned char>(name->back()), 0xC3);
}

}  // namespace
}  // namespace tessivane
