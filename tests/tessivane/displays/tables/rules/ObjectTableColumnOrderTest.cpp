// Tests of object table columns: which identifiers name an object, the three-step order and the
// moves that order the columns within the positions they hold.
#include <gtest/gtest.h>

#include "tessivane/displays/tables/rules/ObjectTableColumnOrder.h"

namespace tessivane {
namespace {

// Follows object columns from identifier to final position: objectURIOfColumnIdentifier extracts
// the object's URI, objectTableColumnPrecedes ranks two columns, and objectTableColumnMoves turns
// that ranking into moves. The moves are judged by the order they produce when applied replays
// them, so a different sequence with the same result also passes. Only columns already in order
// are held to an exact answer, an empty list.
TEST(ObjectTableColumnOrder, TheURIPartOfIdentifiers) {
  // The identifier is cut at the first "-@@-", so a second one changes nothing. When it begins
  // with the separator the part in front is empty, and a URI behind it does not count.
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"x-tessivane://8F0C/Chromatogram/p3", "x-tessivane://8F0C/Chromatogram/p3"},
      {"x-tessivane://8F0C/Chromatogram/p3-@@-ratio-@@-x", "x-tessivane://8F0C/Chromatogram/p3"},
      {"-@@-", std::nullopt},
      {"-@@-x-tessivane://a/b/p1", std::nullopt},
      {"", std::nullopt},
      {"name", std::nullopt},
      {"1abc://host/p", std::nullopt},     // a scheme begins with a letter
      {"x-tessivane://a b/p1", std::nullopt},  // not a URI
      {":no-scheme", std::nullopt},
  };
  for (const auto& [identifier, uri] : cases) {
    SCOPED_TRACE(identifier);
    EXPECT_EQ(objectURIOfColumnIdentifier(identifier), uri);
  }
}

TEST(ObjectTableColumnOrder, ComparesByNameThenWhereTheNameStandsThenByTitle) {
  struct Case {
    ObjectTableColumn a;
    ObjectTableColumn b;
    bool aFirst;
  };
  // With equal names, the title where the name stands earlier wins: "Run" holds it at 0, "Ratio
  // Run" at 6, and "Intensity" not at all, which ranks last. An empty name stands at 0 in both
  // titles, so the titles themselves decide.
  const Case cases[] = {
      {{.objectName = "Run A", .columnTitle = "zzz"}, {.objectName = "Run B", .columnTitle = "aaa"}, true},
      {{.objectName = "run", .columnTitle = ""}, {.objectName = "Run", .columnTitle = ""}, false},  // case-sensitive
      {{.objectName = "Run", .columnTitle = "Run"}, {.objectName = "Run", .columnTitle = "Ratio Run"}, true},
      {{.objectName = "Run", .columnTitle = "Ratio Run"}, {.objectName = "Run", .columnTitle = "Intensity"}, true},
      {{.objectName = "Run", .columnTitle = "Run B"}, {.objectName = "Run", .columnTitle = "Run A"}, false},
      {{.objectName = "", .columnTitle = "a"}, {.objectName = "", .columnTitle = "b"}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.a.columnTitle + " / " + test.b.columnTitle);
    EXPECT_EQ(objectTableColumnPrecedes(test.a, test.b), test.aFirst);
    // A sort needs a strict order, so two columns must never both precede each other.
    if (test.aFirst) {
      EXPECT_FALSE(objectTableColumnPrecedes(test.b, test.a));
    }
  }
}

// The identifiers after applying moves to order.
std::vector<std::string> applied(std::vector<std::string> order, const std::vector<ColumnMove>& moves) {
  // Moves run one after another, so each from refers to the order left by the moves before it, and
  // each to counts positions once the moved column is taken out. Moving 2 to 0 in c, a, b gives b,
  // c, a.
  for (const ColumnMove& move : moves) {
    std::string moved = order[move.from];
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(move.from));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(move.to), moved);
  }
  return order;
}

TEST(ObjectTableColumnOrder, ObjectColumnsMoveOnlyWithinTheirPositions) {
  struct Case {
    const char* name;
    std::vector<std::string> order;
    std::vector<ObjectTableColumn> columns;
    std::vector<std::string> expected;
  };
  // In the second case the object columns hold positions 0, 2 and 4, which A, B and C then fill in
  // turn while "protein" and "score" stay at 1 and 3. In the first, both A columns share a name,
  // and the title "A" goes before "Ratio A" because the name stands earlier in it.
  const std::vector<Case> cases = {
      {"side by side",
       {"protein", "u:b", "u:a", "u:a-@@-r", "score"},
       {{1, "B", "B", "u:b"}, {2, "A", "Ratio A", "u:a"}, {3, "A", "A", "u:a-@@-r"}},
       {"protein", "u:a-@@-r", "u:a", "u:b", "score"}},
      {"apart, other columns stay",
       {"u:c", "protein", "u:a", "score", "u:b"},
       {{0, "C", "C", "u:c"}, {2, "A", "A", "u:a"}, {4, "B", "B", "u:b"}},
       {"u:a", "protein", "u:b", "score", "u:c"}},
      {"already in order", {"u:a", "u:b"}, {{0, "A", "A", "u:a"}, {1, "B", "B", "u:b"}}, {"u:a", "u:b"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<ColumnMove> moves = objectTableColumnMoves(test.order, test.columns);
    EXPECT_EQ(applied(test.order, moves), test.expected);
  }
  // The replay above would also accept moves that cancel out, so this asks for none at all.
  EXPECT_TRUE(objectTableColumnMoves({"u:a", "u:b"}, {{0, "A", "A", "u:a"}, {1, "B", "B", "u:b"}}).empty());
}

}  // namespace
}  // namespace tessivane
