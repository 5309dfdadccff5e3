// RuvTxtBlocks: the header merge and the layout of lines against the final header.
#include "exchange/RuvTxtBlocks.h"

#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using Range = RuvTxtBlocks::ColumnRange;

// Collects a whole document from the blocks so that it can be compared as one string. The tests
// either merge header rows directly or append lines, which extends the header as well, and then
// look at the columns or the written text. Cell positions are settled when the document is
// written, not when a line is appended. The last test replaces the collecting sink with one that
// refuses a piece.
std::string documentOf(const RuvTxtBlocks& blocks) {
  std::string text;
  Expected<void> written = blocks.writeDocument([&text](std::string_view piece) -> Expected<void> {
    text += piece;
    return {};
  });
  EXPECT_TRUE(written.has_value());
  return text;
}

TEST(RuvTxtBlocks, MergesHeaderRowsEntityByEntity) {
  RuvTxtBlocks blocks;
  EXPECT_THAT(blocks.headerColumns(), ElementsAre("Object", "Container", "Container-Object Relationship"));
  blocks.mergeHeaderRow("a\tb", "Group");
  blocks.mergeHeaderRow("c", "Member");
  blocks.mergeHeaderRow("name", "Leaf");
  EXPECT_THAT(blocks.headerColumns(), ElementsAre("Object", "Container", "Container-Object Relationship", "a", "b", "c", "name"));
  // Ranges are half-open and count from the three fixed columns: a and b take 3 and 4, so Group
  // ends at 5, where Member begins.
  EXPECT_EQ(blocks.columnRange("Group"), (Range{3, 5}));
  EXPECT_EQ(blocks.firstColumnOfEntity("Member"), 5u);
  EXPECT_EQ(blocks.firstColumnOfEntity("Unknown"), std::nullopt);

  // A known entity gets only the names its range lacks, right after its range; later ranges move.
  blocks.mergeHeaderRow("x\tb\tname\ty", "Group");
  // "b" is already in Group's range and is skipped, but "name" is added although Leaf has one,
  // because names are unique only within an entity. Three new columns move Member from 5 to 8 and
  // Leaf from 6 to 9.
  EXPECT_THAT(blocks.headerColumns(),
              ElementsAre("Object", "Container", "Container-Object Relationship", "a", "b", "x", "name", "y", "c", "name"));
  EXPECT_EQ(blocks.columnRange("Group"), (Range{3, 8}));
  EXPECT_EQ(blocks.columnRange("Member"), (Range{8, 9}));
  EXPECT_EQ(blocks.columnRange("Leaf"), (Range{9, 10}));

  const std::vector<std::string> before = blocks.headerColumns();
  blocks.mergeHeaderRow("a\ty", "Group");
  blocks.mergeHeaderRow("", "Group");
  blocks.mergeHeaderRow("z", "");
  EXPECT_EQ(blocks.headerColumns(), before) << "nothing new, or an empty argument, changes nothing";
}

// A line made before its entity's range grew stands under the final header all the same, and so
// do the lines of the entities whose columns moved.
TEST(RuvTxtBlocks, LinesStandUnderTheFinalHeader) {
  RuvTxtBlocks blocks;
  blocks.appendLine("Group", "", "", "Group", "a\tb", "1\t2");
  blocks.appendLine("Member", "Group", "members", "Member", "c", "3");
  // The names come in another order than in the first Group line, so 5, 6, 4 must be written as 4,
  // 5, 6 under a, b, x. The new x also pushes c from column 5 to 6.
  blocks.appendLine("Group", "", "", "Group", "b\tx\ta", "5\t6\t4");
  blocks.appendLine("Member", "Group", "members", "Member", "c", "7");
  // A line is padded to the end of its own entity's range, not to the end of the header: the first
  // Group line gets an empty x cell but none for c.
  EXPECT_EQ(documentOf(blocks),
            "Object\tContainer\tContainer-Object Relationship\ta\tb\tx\tc\r"
            "Group\t\t\t1\t2\t\r"
            "Member\tGroup\tmembers\t\t\t\t3\r"
            "Group\t\t\t4\t5\t6\r"
            "Member\tGroup\tmembers\t\t\t\t7\r"
            "\t\t\t\r");
  // The header and the closing line of three tabs are not counted.
  EXPECT_EQ(blocks.lineCount(), 4u);
}

TEST(RuvTxtBlocks, LineWithoutColumnsAndEmptyDocument) {
  RuvTxtBlocks empty;
  EXPECT_EQ(documentOf(empty), "Object\tContainer\tContainer-Object Relationship\r\t\t\t\r");
  RuvTxtBlocks blocks;
  blocks.appendLine("Blob", "", "", "Blob", "", "");
  // The tab after the third cell is written even when no attribute cells follow it.
  EXPECT_EQ(documentOf(blocks), "Object\tContainer\tContainer-Object Relationship\rBlob\t\t\t\r\t\t\t\r");
}

TEST(RuvTxtBlocks, WritesInPiecesAndStopsAtTheFirstSinkError) {
  RuvTxtBlocks blocks;
  const std::string value(1000, 'v');
  // Each line takes 1,008 bytes (7 for "Item" and its tabs, 1,000 for the value, 1 for the line
  // end), about 600 KB in all, enough for more than one piece.
  for (int i = 0; i < 600; ++i) blocks.appendLine("Item", "", "", "Item", "value", value);
  std::vector<std::size_t> pieces;
  Expected<void> written = blocks.writeDocument([&pieces](std::string_view piece) -> Expected<void> {
    pieces.push_back(piece.size());
    // The size is recorded before the refusal, so a count of exactly 2 shows that nothing was
    // handed over after the error.
    if (pieces.size() == 2) return unexpected(Error::io("disk full"));
    return {};
  });
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message(), "disk full");
  EXPECT_EQ(pieces.size(), 2u);
  // The margin of 2,000 leaves room for the line that carries a piece over its target size.
  EXPECT_LT(pieces.front(), RuvTxtBlocks::pieceBytes + 2000);
}

}  // namespace
}  // namespace tessivane
