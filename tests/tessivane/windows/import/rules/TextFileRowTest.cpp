// The rows of the text table import windows: a description survives the row and back, typed
// column numbers are taken only when whole, and a row whose needed column leaves the file's columns
// is not importable.
#include <gtest/gtest.h>

#include "tessivane/windows/import/rules/TextFileRow.h"

namespace tessivane {
namespace {

using TextKeys = TextFileDescription::Keys;

// The optional fields are partly filled and partly left empty, as the row must keep the difference
// between a column that was found and one that was not.
TEST(TextFileRow, ADescriptionComesBackFromItsRow) {
  TextFileDescription description;
  description.fileURL = "/data/Proteins µ.txt";
  description.fileName = "Proteins µ";
  description.numberOfColumns = 5;
  description.columnSeparationString = "\t";
  description.setImportable(true);
  description.columnIsNumber = std::vector<int>{0, 1, 1, 0, 0};
  description.columnNumberOfSequence = 4;
  description.columnNumberOfChargeState = 2;
  description.headerline = false;
  description.columnNumberOfMarkerMZValue = 1;
  // This field holds several columns as one text, unlike the single column numbers around it, and
  // must come back unchanged with its comma and blank.
  description.columnNumberOfFragmentMZValues = "4, 5";
  description.columnNumberOfMZValues = 2;
  description.columnOfRetentionTimeValues = 3;

  // In the row the importable mark is the text "Yes" and the header line flag the number 0, not
  // Booleans. fromRow() has to turn both back, which the checks on the returned description show.
  const Value::Dictionary row = TextFileRow::toRow(description);
  EXPECT_EQ(row.at(std::string(TextKeys::fileIsImportable)), Value("Yes"));
  EXPECT_EQ(row.at(std::string(TextKeys::headerline)), Value(std::int64_t{0}));
  EXPECT_FALSE(row.contains(std::string(TextKeys::columnNumberOfProteinName)));  // not found: no entry
  const TextFileDescription back = TextFileRow::fromRow(row);
  EXPECT_EQ(back.fileURL, description.fileURL);
  EXPECT_EQ(back.fileName, description.fileName);
  EXPECT_EQ(back.columnIsNumber, description.columnIsNumber);
  EXPECT_EQ(back.columnNumberOfSequence, 4);
  EXPECT_EQ(back.columnNumberOfChargeState, 2);
  EXPECT_EQ(back.headerline, false);
  // A key that is not in the row comes back as an empty optional. Reading it as 0 would turn "not
  // found" into a column number.
  EXPECT_EQ(back.columnNumberOfProteinName, std::nullopt);
  EXPECT_EQ(back.columnNumberOfFragmentMZValues, "4, 5");
  EXPECT_EQ(back.columnOfRetentionTimeValues, 3);
  EXPECT_TRUE(back.isImportable());
}

TEST(TextFileRow, TypedColumnNumbersAndTheImportableMark) {
  struct Case {
    const char* typed;
    std::optional<std::int64_t> number;
    const char* importable;  // after setting the m/z column of a table of 3 columns; null: unchanged
  };
  // Parsing and range are separate: 0, -1, 4 and 999 are whole numbers and are accepted as typed,
  // but lie outside the columns 1 to 3, so the row becomes "No". Blanks and a plus sign are
  // allowed, while fractions, exponents and a number of twenty digits, too large for 64 bits, give
  // no number.
  const Case cases[] = {
      {"2", 2, "Yes"},  {" 3 ", 3, "Yes"},          {"+1", 1, "Yes"},        {"0", 0, "No"},
      {"-1", -1, "No"}, {"999", 999, "No"},         {"4", 4, "No"},          {"two", std::nullopt, nullptr},
      {"", std::nullopt, nullptr}, {"2.5", std::nullopt, nullptr}, {"1e3", std::nullopt, nullptr},
      {"99999999999999999999", std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFileRow::typedColumnNumber(c.typed), c.number) << c.typed;
    // Text that is no number changes no row, so the rest of the check is skipped and the null
    // pointer in the last field is not read.
    if (!c.number) continue;
    // The row starts as importable with its retention time column in range, so a "No" afterwards
    // can only come from the new m/z column.
    Value::Dictionary row{{std::string(TextKeys::numberOfColumns), Value(std::int64_t{3})},
                          {std::string(TextKeys::columnOfRetentionTimeValues), Value(std::int64_t{1})},
                          {std::string(TextKeys::fileIsImportable), Value("Yes")}};
    constexpr std::string_view needed[] = {TextKeys::columnNumberOfMZValues, TextKeys::columnOfRetentionTimeValues};
    // The number is stored even when it is out of range, and the mark is then worked out from the
    // needed columns. The user keeps seeing what was typed, with the row shown as not importable.
    TextFileRow::setColumnNumber(row, TextKeys::columnNumberOfMZValues, *c.number, needed);
    EXPECT_EQ(row.at(std::string(TextKeys::columnNumberOfMZValues)), Value(*c.number)) << c.typed;
    EXPECT_EQ(row.at(std::string(TextKeys::fileIsImportable)), Value(c.importable)) << c.typed;
  }
}

}  // namespace
}  // namespace tessivane
