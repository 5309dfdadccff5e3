// Tests of the rows of an array controller: changes announced around each edit, and the selection
// following its rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {
namespace {

using Change = ArrangedObjectsChange;

struct Recorder {
  std::vector<std::pair<Change, bool>> changes;
  int selectionChanges = 0;
  void attach(ArrangedObjects<std::string>& rows) {
    rows.setListener([this](const Change& change, bool done) { changes.emplace_back(change, done); });
    rows.setSelectionListener([this] { ++selectionChanges; });
  }
};

TEST(ArrangedObjects, EditsAreAnnouncedBeforeAndAfter) {
  ArrangedObjects<std::string> rows;
  Recorder recorder;
  recorder.attach(rows);
  rows.setContent({"a", "b"});
  EXPECT_EQ(rows.addObjects({"c", "d"}), 2u);
  rows.insertObjectAtArrangedObjectIndex("x", 1);
  rows.replaceObjectAtArrangedObjectIndex("y", 0);
  rows.replaceObjectAtArrangedObjectIndex("past", 9);
  rows.removeObjectsAtArrangedObjectIndexes({1, 3, 40});
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"y", "b", "d"}));
  const std::vector<std::pair<Change, bool>> expected{
      {{Change::Kind::reset, 0, 0}, false},  {{Change::Kind::reset, 0, 0}, true},
      {{Change::Kind::insert, 2, 2}, false}, {{Change::Kind::insert, 2, 2}, true},
      {{Change::Kind::insert, 1, 1}, false}, {{Change::Kind::insert, 1, 1}, true},
      {{Change::Kind::update, 0, 1}, false}, {{Change::Kind::update, 0, 1}, true},
      {{Change::Kind::remove, 3, 1}, false}, {{Change::Kind::remove, 3, 1}, true},
      {{Change::Kind::remove, 1, 1}, false}, {{Change::Kind::remove, 1, 1}, true},
  };
  EXPECT_EQ(recorder.changes, expected);
  EXPECT_EQ(rows.addObjects({}), 3u) << "nothing added, nothing announced";
  EXPECT_EQ(recorder.changes.size(), expected.size());
}

TEST(ArrangedObjects, SelectionFollowsItsRows) {
  ArrangedObjects<std::string> rows;
  Recorder recorder;
  recorder.attach(rows);
  rows.setContent({"a", "b", "c", "d"});
  EXPECT_TRUE(rows.setSelectionIndexes({1, 3, 7}));
  EXPECT_EQ(rows.selectionIndexes(), (std::set<std::size_t>{1, 3})) << "rows past the end are not selected";
  EXPECT_FALSE(rows.setSelectionIndexes({1, 3}));
  EXPECT_EQ(rows.singleSelectionIndex(), std::nullopt);

  rows.insertObjectAtArrangedObjectIndex("x", 0);  // x a b c d
  EXPECT_EQ(rows.selectionIndexes(), (std::set<std::size_t>{2, 4}));
  rows.removeObjectsAtArrangedObjectIndexes({0, 2});  // a c d
  EXPECT_EQ(rows.selectionIndexes(), (std::set<std::size_t>{2}));
  EXPECT_EQ(rows.objectAtArrangedIndex(*rows.singleSelectionIndex()), "d");
  rows.replaceObjectAtArrangedObjectIndex("e", 2);
  EXPECT_EQ(rows.singleSelectionIndex(), 2u) << "a replaced row stays selected";
  const int before = recorder.selectionChanges;
  rows.setContent({"z"});
  EXPECT_TRUE(rows.selectionIndexes().empty());
  EXPECT_EQ(recorder.selectionChanges, before + 1);
}

}  // namespace
}  // namespace tessivane
