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
  // Digits compare by value, so "Set 02b" counts as 2 and lands after "Set 2", whose text ends
  // sooner, and before "Set 10". Upper case sorts before lower case, which puts "set 1" behind
  // "Set 10", and the empty name comes first.
  std::vector<std::string> names{"set 1", "Set 10", "Set 2", "Set 1", "Set 02b", "", "Collection"};
  // A sort needs a strict weak ordering: collectionNameComesBefore must be false for a name
  // compared with itself.
  std::ranges::stable_sort(names, collectionNameComesBefore);
  EXPECT_EQ(names, (std::vector<std::string>{"", "Collection", "Set 1", "Set 2", "Set 02b", "Set 10", "set 1"}));
}

TEST(TableOfContentRules, ANewCollectionFollowsTheSelectedOneOrGoesToTheEnd) {
  struct Case {
    std::size_t count;
    std::vector<TableOfContentPath> selection;
    std::size_t index;
  };
  // A path is a group and then a row, with the collections in group 1. {1, 2} among 5 gives index
  // 3, just behind the selected row; {0, 1} lies in the other group and gives the end, 5. The
  // index never passes the count: row 9 of 2 gives 2, and a stale {1, 2} with no collections gives
  // 0. A path to the group row alone, {1}, also means the end.
  const Case cases[] = {
      {5, {{1, 2}}, 3},          {5, {{0, 1}}, 5},         {0, {{1, 2}}, 0},  {3, {}, 3},
      {4, {{1, 0}, {1, 3}}, 4},  {4, {{1, 3}, {0, 2}}, 4}, {2, {{1}}, 2},     {2, {{1, 9}}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(collectionInsertionIndex(c.count, c.selection), c.index) << c.count;
}

TEST(TableOfContentRules, AfterARemovalTheNextCollectionOrTheFirstEntryIsSelected) {
  // The first argument is the number of collections left. With 3 left and index 1 removed, the
  // next one has moved up into row 1; index 7 is brought down to the last row, 2. With none left,
  // the selection goes to the first entry of group 0.
  EXPECT_EQ(selectionAfterRemoval(0, 0), (TableOfContentPath{0, 0}));
  EXPECT_EQ(selectionAfterRemoval(3, 1), (TableOfContentPath{1, 1}));
  EXPECT_EQ(selectionAfterRemoval(3, 7), (TableOfContentPath{1, 2}));
}

TEST(TableOfContentRules, TheRemovalQuestionNamesOneCollectionOrCountsSeveral) {
  EXPECT_EQ(collectionRemovalQuestion({"Set 1"}), "Really deleting data collection \"Set 1\" ?");
  EXPECT_EQ(collectionRemovalQuestion({""}), "Really deleting a data collection ?");
  // Unnamed collections are counted as well, so the empty name in the middle still makes 3.
  EXPECT_EQ(collectionRemovalQuestion({"a", "", "c"}), "Really deleting 3 data collections ?");
  EXPECT_EQ(collectionRemovalQuestion({}), "");
}

// A name typed in place is one line of bounded length; an empty one keeps the collection's name.
TEST(TableOfContentRules, TypedNamesBecomeOneBoundedLine) {
  EXPECT_EQ(editedCollectionName("  Set 3 "), "Set 3");
  // Each control character turns into a space of its own, so the carriage return and line feed
  // leave two spaces. Blanks are trimmed at the ends only, not merged inside the name.
  EXPECT_EQ(editedCollectionName("Set\r\n3\tb"), "Set  3 b");
  EXPECT_EQ(editedCollectionName(" \n "), std::nullopt);
  EXPECT_EQ(editedCollectionName(""), std::nullopt);
  // The limit is counted in bytes.
  EXPECT_EQ(editedCollectionName(std::string(10000, 'x'))->size(), maximumCollectionNameLength);
  // Cut before a character that would be split: "é" is two bytes.
  std::string accents;
  while (accents.size() < 2000) accents += "\xC3\xA9";
  // The single "a" shifts each two-byte character to an odd offset, so whole characters end only
  // at odd lengths. The expected size of one below the limit follows from that: were the limit 10,
  // "a" and four accents would fill 9 bytes and the fifth would not fit.
  const std::optional<std::string> name = editedCollectionName("a" + accents);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->size(), maximumCollectionNameLength - 1);
  // 0xC3 is the first byte of the pair, so ending on it would leave half a character. The cast is
  // needed because a signed char would hold it as a negative number, never equal to 0xC3.
  EXPECT_NE(static_cast<unsigned char>(name->back()), 0xC3);
}

}  // namespace
}  // namespace tessivane

namespace tessivane {
namespace {

// What the library window keeps of its source list and style switch, and what damaged state gives.
TEST(LibraryWindowStateRules, TheStateGoesOutAndComesBackAndDamagedEntriesFallBack) {
  const LibraryWindowState kept{.selection = TableOfContentPath{1, 2}, .styleButtonEnabled = true, .styleSegment = 1};
  // Encoding and decoding must agree on the keys and value types; a change to one side alone shows
  // up here.
  const LibraryWindowState back = LibraryWindowState::decode(kept.encode());
  EXPECT_EQ(back.selection, kept.selection);
  EXPECT_EQ(back.styleButtonEnabled, true);
  EXPECT_EQ(back.styleSegment, 1);

  // Each entry falls back separately, so a bad one does not discard the others: in the sixth row
  // the path {1} survives beside a segment that is text. Decoding checks form, not meaning. A path
  // needs one or two indexes, none negative, but whether the row or segment exists is left to the
  // list and the switch.
  const struct {
    Value::Dictionary state;
    TableOfContentPath selection;
    // nullopt means that no usable value was kept, which differs from a kept false, as in the last
    // row.
    std::optional<bool> enabled;
    std::int64_t segment;
    const char* what;
  } cases[] = {
      {{}, {0, 0}, std::nullopt, 0, "nothing kept"},
      {{{"tableOfContentSelection", Value("1,2")}, {"dataViewStypeButtonState", Value(3)}}, {0, 0}, std::nullopt, 0,
       "entries of the wrong type"},
      {{{"tableOfContentSelection", Value(Value::Array{Value(-1), Value(2)})}}, {0, 0}, std::nullopt, 0, "a negative index"},
      {{{"tableOfContentSelection", Value(Value::Array{Value(1), Value(2), Value(3)})}}, {0, 0}, std::nullopt, 0, "too deep"},
      {{{"tableOfContentSelection", Value(Value::Array{})}}, {0, 0}, std::nullopt, 0, "an empty path"},
      {{{"tableOfContentSelection", Value(Value::Array{Value(1)})}, {"dataViewStyleButtonSelection", Value("one")}}, {1},
       std::nullopt, 0, "a group row, kept for the list to refuse; a segment that is no number"},
      {{{"dataViewStypeButtonState", Value(false)}, {"dataViewStyleButtonSelection", Value(5)}}, {0, 0}, false, 5,
       "a segment out of range, kept for the switch to pass over"},
  };
  for (const auto& each : cases) {
    const LibraryWindowState decoded = LibraryWindowState::decode(each.state);
    EXPECT_EQ(decoded.selection, each.selection) << each.what;
    EXPECT_EQ(decoded.styleButtonEnabled, each.enabled) << each.what;
    EXPECT_EQ(decoded.styleSegment, each.segment) << each.what;
  }
}

TEST(TableOfContentRules, RowsHaveToolTipsOnlyWhenInfoMessagesAreShown) {
  // A collection is recognized by its flag and needs no identifier. A row that is neither a
  // collection nor one of the known identifiers has an empty tip even when messages are shown.
  const struct {
    std::string_view identifier;
    bool collection;
    std::string_view tip;
  } rows[] = {
      {"LIBRARY", false, "Displays all imported data objects"},
      {"COLLECTIONS", false, "Displays all user created data collections"},
      {"Spectra", false, "Displays the imported spectra"},
      {"Chromatograms", false, "Displays the imported chromatograms"},
      {"Database Searches", false, "Displays the imported database searches"},
      {"Ion Groups", false, "Displays the imported ion groups"},
      {"Object Store", false, "Displays the stored work-objects"},
      {"", true, "Displays the data objects of the data collection"},
      {"12345", false, ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(tableOfContentRowToolTip(row.identifier, row.collection, true), row.tip) << row.identifier;
    EXPECT_EQ(tableOfContentRowToolTip(row.identifier, row.collection, false), "") << row.identifier;
  }
}

}  // namespace
}  // namespace tessivane
