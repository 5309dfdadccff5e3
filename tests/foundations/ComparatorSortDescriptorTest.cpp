// ComparatorSortDescriptor: direction, reversal, and comparators from the fixed table.
#include "foundations/ComparatorSortDescriptor.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// Sort descriptors over a two-field row are checked here, built either from a block that receives
// whole rows or from a key whose values valueAt reads and a comparison method orders. A descending
// descriptor swaps -1 and 1. The sorting helper in the second test takes a negative result as
// "comes before". The last two tests call the value comparisons directly, without a descriptor.
struct Row {
  std::string name;
  double mass = 0;
};

// An unknown key path gives an empty Value, which compares as 0 with a number.
Value valueAt(const Row& row, std::string_view keyPath) {
  if (keyPath == "name") return row.name;
  if (keyPath == "mass") return row.mass;
  return Value();
}

using Descriptor = ComparatorSortDescriptor<Row>;

TEST(ComparatorSortDescriptor, DirectionTurnsOnlyOrderedResults) {
  int calls = 0;
  Descriptor same("name", false, [&](const Row&, const Row&) {
    ++calls;
    return 0;
  });
  EXPECT_EQ(same.compareObjectToObject({"a"}, {"b"}), 0);

  // "column-7" names no field of Row and valueAt is not passed, so the block alone decides the
  // order. The key is only carried along, and it survives reversal.
  Descriptor byMass = Descriptor::sortDescriptorWithKeyAscendingComparator(
      "column-7", true, [](const Row& a, const Row& b) { return a.mass < b.mass ? -1 : a.mass > b.mass ? 1 : 0; });
  Row light{"light", 1};
  Row heavy{"heavy", 2};
  EXPECT_EQ(byMass.compareObjectToObject(light, heavy), -1) << "the comparator sees whole rows";
  Descriptor reversed = byMass.reversedSortDescriptor();
  EXPECT_FALSE(reversed.ascending());
  EXPECT_EQ(reversed.key(), "column-7");
  EXPECT_EQ(reversed.compareObjectToObject(light, heavy), 1);
  EXPECT_TRUE(reversed.reversedSortDescriptor().ascending());
  EXPECT_EQ(reversed.reversedSortDescriptor().compareObjectToObject(light, heavy), -1);

  Descriptor odd("x", false, [](const Row&, const Row&) { return 5; });
  EXPECT_EQ(odd.compareObjectToObject(light, heavy), 5) << "other results pass unchanged";
}

TEST(ComparatorSortDescriptor, ComparesKeyValuesWithMethodsOfTheFixedTable) {
  std::vector<Row> rows{{"file10", 3}, {"File2", 1}, {"file1", 2}};
  auto sortedNames = [&](const Descriptor& descriptor) {
    std::vector<Row> sorted = rows;
    // Testing for < 0 gives the strict order the algorithm needs, and rows that compare as 0 keep
    // their place from rows.
    std::ranges::stable_sort(sorted, [&](const Row& a, const Row& b) { return descriptor.compareObjectToObject(a, b) < 0; });
    std::vector<std::string> names;
    for (const Row& row : sorted) names.push_back(row.name);
    return names;
  };
  EXPECT_EQ(sortedNames(Descriptor::initWithKeyAscending("mass", false, valueAt)),
            (std::vector<std::string>{"file10", "file1", "File2"}));
  // Plain order goes by character code: F (70) comes before f (102), so File2 leads, and file1
  // precedes file10 because it is its prefix.
  EXPECT_EQ(sortedNames(Descriptor::initWithKeyAscending("name", true, valueAt)),
            (std::vector<std::string>{"File2", "file1", "file10"}));
  // Without case, the names first differ at the digit after "file", so 1 before 2 puts File2 last.
  EXPECT_EQ(sortedNames(Descriptor::initWithKeyAscendingSelector("name", true, valueAt, "caseInsensitiveCompare:")),
            (std::vector<std::string>{"file1", "file10", "File2"}));
  // Here digits count as whole numbers: 1, 2, 10.
  EXPECT_EQ(sortedNames(Descriptor::initWithKeyAscendingSelector("name", true, valueAt, "localizedStandardCompare:")),
            (std::vector<std::string>{"file1", "File2", "file10"}));
  Descriptor unknown = Descriptor::initWithKeyAscendingSelector("name", true, valueAt, "removeFromSuperview");
  EXPECT_EQ(unknown.compareObjectToObject(rows[0], rows[1]), 0) << "a name outside the table runs nothing";
}

TEST(ValueComparisons, IncomparableValuesAreTheSame) {
  EXPECT_EQ(compareValues(1, 2.5), -1);
  EXPECT_EQ(compareValues(true, 0), 1);
  EXPECT_EQ(compareValues("b", "a"), 1);
  EXPECT_EQ(compareValues(Date{2}, Date{1}), 1);
  EXPECT_EQ(compareValues("1", 1), 0);
  EXPECT_EQ(compareValues(Value(), 1), 0);
  // The lookup takes the exact name: without its colon, "compare" finds nothing.
  EXPECT_EQ(valueComparisonForSelector("compare"), nullptr);
}

TEST(ValueComparisons, AccentedNamesSortAfterAsciiInEveryMethod) {
  const Value plain("Zeta");
  // The literal is split because a hex escape takes in every hex digit that follows, and the c of
  // "clair" is one.
  const Value accented("\xC3\x89" "clair");  // "Éclair" in UTF-8
  // The accented letter starts with byte C3 (195), above Z (90). Both directions are checked, so a
  // comparison that gives the same sign either way would fail.
  for (const char* selector : {"compare:", "caseInsensitiveCompare:", "localizedStandardCompare:"}) {
    const ValueComparison comparison = valueComparisonForSelector(selector);
    ASSERT_NE(comparison, nullptr) << selector;
    EXPECT_EQ(comparison(plain, accented), -1) << selector;
    EXPECT_EQ(comparison(accented, plain), 1) << selector;
  }
}

}  // namespace
}  // namespace tessivane
