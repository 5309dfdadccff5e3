// Tests of the rows of an array controller: changes announced around each edit, and the selection
// following its rows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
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

// A view that mirrors the selection sets it while the rows go, as the file table of an import
// window does when "\u2212" removes the selected rows: the rows removed are those selected before.
TEST(ArrangedObjects, SelectedRowsAreRemovedWhileAListenerChangesTheSelection) {
  struct Case {
    const char* what;
    bool clears;
  };
  for (const Case& c : {Case{"the view drops the removed row", false}, Case{"the view clears its selection", true}}) {
    ArrangedObjects<std::string> rows;
    rows.setContent({"a", "b", "c", "d", "e"});
    rows.setListener([&rows, &c](const Change& change, bool done) {
      if (!done || change.kind != Change::Kind::remove) return;
      std::set<std::size_t> shifted;
      for (std::size_t selected : rows.selectionIndexes()) {
        if (selected != change.first) shifted.insert(selected > change.first ? selected - 1 : selected);
      }
      rows.setSelectionIndexes(c.clears ? std::set<std::size_t>{} : std::move(shifted));
    });
    rows.setSelectionIndexes({0, 2, 3});
    rows.removeObjectsAtArrangedObjectIndexes(rows.selectionIndexes());
    EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"b", "e"})) << c.what;
    EXPECT_TRUE(rows.selectionIndexes().empty()) << c.what;
  }
}

ArrangedObjects<std::string>::SortDescriptor byFirstLetter(bool ascending) {
  return {.key = "first",
          .ascending = ascending,
          .compare = [](const std::string& left, const std::string& right) { return left[0] - right[0]; }};
}

TEST(ArrangedObjects, SortDescriptorsArrangeTheRowsAndKeepTheContentOrder) {
  ArrangedObjects<std::string> rows;
  Recorder recorder;
  recorder.attach(rows);
  rows.setContent({"c1", "a1", "b1", "a2"});
  rows.setSelectionIndexes({0});  // c1
  recorder.changes.clear();
  rows.setSortDescriptors({byFirstLetter(true)});
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"a1", "a2", "b1", "c1"})) << "ties in content order";
  EXPECT_EQ(rows.content(), (std::vector<std::string>{"c1", "a1", "b1", "a2"}));
  EXPECT_EQ(rows.arrangedIndexOfContentIndex(0), 3u);
  EXPECT_EQ(rows.arrangedIndexOfContentIndex(3), 1u);
  EXPECT_EQ(rows.arrangedIndexOfContentIndex(4), std::nullopt);
  ASSERT_EQ(recorder.changes.size(), 2u);
  EXPECT_EQ(recorder.changes[1].first.kind, Change::Kind::rearrange);
  EXPECT_EQ(recorder.changes[1].first.movedTo, (std::vector<std::size_t>{3, 0, 2, 1}));
  EXPECT_EQ(rows.selectionIndexes(), (std::set<std::size_t>{3})) << "the selected row stays selected";
  EXPECT_EQ(recorder.selectionChanges, 1) << "the same object is selected: nothing told";

  // Edits at arranged indexes reach the right content rows; added rows are arranged at the end.
  rows.replaceObjectAtArrangedObjectIndex("b9", 2);
  rows.insertObjectAtArrangedObjectIndex("x", 1);  // before a2, which stands last in the content
  EXPECT_EQ(rows.content(), (std::vector<std::string>{"c1", "a1", "b9", "x", "a2"}));
  EXPECT_EQ(rows.addObjects({"a0"}), 5u);
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"a1", "x", "a2", "b9", "c1", "a0"}));
  rows.removeObjectsAtArrangedObjectIndexes({0, 3});
  EXPECT_EQ(rows.content(), (std::vector<std::string>{"c1", "x", "a2", "a0"}));
  EXPECT_EQ(rows.objectAtArrangedIndex(*rows.singleSelectionIndex()), "c1");

  rows.setSortDescriptors({byFirstLetter(false)});
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"x", "c1", "a2", "a0"}));
  rows.setSortDescriptors({});
  EXPECT_EQ(rows.arrangedObjects(), rows.content()) << "without descriptors: content order";
  rows.setContent({"b", "a"});
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"b", "a"}));
}

// Rows by their text after the first letter, then by the first letter the other way round.
TEST(ArrangedObjects, TextDescriptorsSortLikeComparisonsAndJoinAddedRowsInPlace) {
  ArrangedObjects<std::string> rows;
  int textReads = 0;
  const ArrangedObjects<std::string>::SortDescriptor byTail{
      .key = "tail", .text = [&textReads](const std::string& row) {
        ++textReads;
        return std::string_view(row).substr(1);
      }};
  rows.setSortDescriptors({byTail, byFirstLetter(false)});
  rows.setContent({"a3", "b1", "c2", "a1", "x3"});
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"b1", "a1", "c2", "x3", "a3"}));
  EXPECT_EQ(textReads, 5) << "each row's text once";
  // Rows added go at the end until the next rearrangement sorts them in; equal rows keep the
  // content order, the added ones after those that were there.
  rows.addObjects({"b0", "a2", "b1", "z9", "a1"});
  EXPECT_EQ(rows.objectAtArrangedIndex(5), "b0");
  rows.rearrangeObjects();
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"b0", "b1", "b1", "a1", "a1", "c2", "a2", "x3", "a3", "z9"}));
  // Content rows in another order than the arrangement (an insert moved them) still sort fully.
  rows.insertObjectAtArrangedObjectIndex("c0", 0);
  rows.rearrangeObjects();
  EXPECT_EQ(rows.arrangedObjects(),
            (std::vector<std::string>{"c0", "b0", "b1", "b1", "a1", "a1", "c2", "a2", "x3", "a3", "z9"}));
}

TEST(ArrangedObjects, TheFilterArrangesThePassingRowsAfterSortingAndKeepsTheirSelection) {
  ArrangedObjects<std::string> rows;
  Recorder recorder;
  recorder.attach(rows);
  rows.setContent({"bb", "a", "ccc", "dd"});
  rows.setSortDescriptors({{.key = "self", .ascending = false, .compare = [](const std::string& l, const std::string& r) {
                              return l.compare(r);
                            }}});
  ASSERT_TRUE(rows.setSelectionIndexes({1, 3}));  // "ccc" and "a"
  recorder.changes.clear();
  recorder.selectionChanges = 0;
  rows.setFilterPredicate([](const std::string& row) { return row.size() >= 2; });
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"dd", "ccc", "bb"}));
  EXPECT_EQ(rows.count(), 3u);
  EXPECT_EQ(rows.content().size(), 4u);
  EXPECT_EQ(rows.selectionIndexes(), (std::set<std::size_t>{1}));  // "ccc" stays, "a" is gone
  EXPECT_EQ(recorder.selectionChanges, 1);
  const std::vector<std::pair<Change, bool>> reset{{{Change::Kind::reset, 0, 0}, false}, {{Change::Kind::reset, 0, 0}, true}};
  EXPECT_EQ(recorder.changes, reset);

  recorder.changes.clear();
  EXPECT_EQ(rows.addObjects({"e", "ff"}), 3u);  // only "ff" is arranged
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"dd", "ccc", "bb", "ff"}));
  const std::vector<std::pair<Change, bool>> insert{{{Change::Kind::insert, 3, 1}, false}, {{Change::Kind::insert, 3, 1}, true}};
  EXPECT_EQ(recorder.changes, insert);
  EXPECT_FALSE(rows.setSelectionIndexes({1, 4}));  // 4 is past the arranged rows

  rows.setFilterPredicate({});
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"ff", "e", "dd", "ccc", "bb", "a"}));
  EXPECT_EQ(rows.selectionIndexes(), (std::set<std::size_t>{3}));
}

// The test is asked by the rows' places in the sorted, unfiltered order, also when a filter
// already hides some, and the views see one reset however many rows go.
TEST(ArrangedObjects, ARowFilterTestsTheSortedRowsAndResetsOnce) {
  ArrangedObjects<std::string> rows;
  Recorder recorder;
  recorder.attach(rows);
  rows.setContent({"c1", "a1", "d1", "b1", "a2"});
  rows.setSortDescriptors({byFirstLetter(true)});  // a1 a2 b1 c1 d1
  rows.setFilterPredicate([](const std::string& row) { return row[0] != 'a'; });  // b1 c1 d1
  ASSERT_TRUE(rows.setSelectionIndexes({0, 2}));  // b1 and d1
  recorder.changes.clear();
  recorder.selectionChanges = 0;
  std::vector<std::size_t> asked;
  rows.setRowFilter([&asked](std::size_t row) {
    asked.push_back(row);
    return row % 2 == 1;  // a2 and c1
  });
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"a2", "c1"}));
  EXPECT_TRUE(rows.selectionIndexes().empty()) << "neither selected row passes";
  EXPECT_EQ(recorder.selectionChanges, 1);
  const std::vector<std::pair<Change, bool>> reset{{{Change::Kind::reset, 0, 0}, false}, {{Change::Kind::reset, 0, 0}, true}};
  EXPECT_EQ(recorder.changes, reset);

  // A selected row that passes stays selected; rows added later do not pass.
  ASSERT_TRUE(rows.setSelectionIndexes({1}));  // c1
  rows.setRowFilter([](std::size_t row) { return row >= 2; });  // b1 c1 d1
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"b1", "c1", "d1"}));
  EXPECT_EQ(rows.selectionIndexes(), (std::set<std::size_t>{1}));
  EXPECT_TRUE(rows.isFiltered());
  rows.addObjects({"e1"});
  EXPECT_EQ(rows.count(), 3u);
  rows.setFilterPredicate({});
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"a1", "a2", "b1", "c1", "d1", "e1"}));
  EXPECT_EQ(rows.objectAtArrangedIndex(*rows.singleSelectionIndex()), "c1");
}

// Content indexes arranged directly give what a row filter passing the same rows gives: in content
// order without sort descriptors, sorted with them; selected rows that stay are kept, one reset.
TEST(ArrangedObjects, ArrangedContentIndexesActAsTheRowFilterOfThoseRows) {
  ArrangedObjects<std::string> rows;
  Recorder recorder;
  recorder.attach(rows);
  rows.setContent({"c1", "a1", "d1", "b1", "a2"});
  ASSERT_TRUE(rows.setSelectionIndexes({2, 3}));  // d1 and b1
  recorder.changes.clear();
  recorder.selectionChanges = 0;
  rows.setArrangedContentIndexes({0, 3, 4});
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"c1", "b1", "a2"}));
  EXPECT_EQ(rows.selectionIndexes(), (std::set<std::size_t>{1})) << "b1 stays selected, d1 went";
  EXPECT_EQ(recorder.selectionChanges, 1);
  const std::vector<std::pair<Change, bool>> reset{{{Change::Kind::reset, 0, 0}, false}, {{Change::Kind::reset, 0, 0}, true}};
  EXPECT_EQ(recorder.changes, reset);
  EXPECT_TRUE(rows.isFiltered());
  rows.addObjects({"e1"});
  EXPECT_EQ(rows.count(), 3u) << "rows added later do not pass";

  ArrangedObjects<std::string> sorted;
  sorted.setContent({"c1", "a1", "d1", "b1", "a2"});
  sorted.setSortDescriptors({byFirstLetter(true)});
  sorted.setArrangedContentIndexes({0, 2, 4});
  ArrangedObjects<std::string> filtered;
  filtered.setContent({"c1", "a1", "d1", "b1", "a2"});
  filtered.setSortDescriptors({byFirstLetter(true)});  // a1 a2 b1 c1 d1
  filtered.setRowFilter([](std::size_t row) { return row == 1 || row >= 3; });
  EXPECT_EQ(sorted.arrangedObjects(), (std::vector<std::string>{"a2", "c1", "d1"}));
  EXPECT_EQ(sorted.arrangedObjects(), filtered.arrangedObjects());
  sorted.setFilterPredicate({});
  EXPECT_EQ(sorted.count(), 5u);
}

TEST(ArrangedObjects, ARowInsertedPastTheFilterGoesAtTheNextSort) {
  ArrangedObjects<std::string> rows;
  rows.setContent({"aa", "b", "cc"});
  rows.setFilterPredicate([](const std::string& row) { return row.size() == 2; });
  rows.insertObjectAtArrangedObjectIndex("x", 0);  // shown where it was put
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"x", "aa", "cc"}));
  rows.setSortDescriptors({});
  EXPECT_EQ(rows.arrangedObjects(), (std::vector<std::string>{"aa", "cc"}));
}

}  // namespace
}  // namespace tessivane
