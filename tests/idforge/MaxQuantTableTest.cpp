// The reading of MaxQuant tables: line and field rules, text encodings, column lookup, value
// conversion and the fragment ions of msms.txt rows; on the real tables and on tables of our own.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "idforge/MaxQuantErrors.h"
#include "idforge/MaxQuantMSMSReader.h"
#include "idforge/MaxQuantTable.h"
#include "idforge/MaxQuantValueConversion.h"
#include "stored/identifications/FragmentIonData.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Match = MaxQuantTable::Match;

// Feeds small hand-written tables and three real ones to the MaxQuant reader and checks what comes
// out. The fixture puts bytes into a temporary folder, MaxQuantTable::open finds the header line,
// and rows are then drawn with nextRow and fields until nextRow returns false, after which
// failure() is expected to be empty. Value conversion and ion extraction take plain strings, so
// their tests need no fixture.
class MaxQuantTableTest : public ::testing::Test {
protected:
  std::filesystem::path write(std::string_view name, std::string_view bytes) {
    std::filesystem::path path = folder_.path() / name;
    // Binary mode keeps "\r\n" and "\r" as given on any platform. The stream is a temporary, so
    // the file is flushed and closed at the semicolon, before the path is handed on.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Uses the table up: nextRow moves it forward, so a second call would find no rows left. The
  // rows are stored as vectors of their own and outlive the next step.
  static std::vector<std::vector<std::string>> rowsOf(MaxQuantTable& table) {
    std::vector<std::vector<std::string>> rows;
    while (table.nextRow()) rows.push_back(table.fields());
    return rows;
  }

  testing::TemporaryFolder folder_{"maxquant-table"};
};

TEST_F(MaxQuantTableTest, ReadsRowsWithEmptyFieldsInPlaceWhateverTheLineEnds) {
  const std::string header = "Raw file\tScan number\tSequence\t";
  // The three rounds reuse one file name. The table is local to the loop body and is gone before
  // the next round overwrites its file.
  for (std::string_view end : {"\n", "\r\n", "\r"}) {
    // An empty line and the short line "abc" come before the header and must be skipped. Between
    // the two rows lie an empty line and one of blanks and a tab. The last row has no line end and
    // must still be read.
    std::string text = "\n" + std::string("abc") + std::string(end) + header + std::string(end) + "\t12\tPEPTIDE\t" +
                       std::string(end) + std::string(end) + "   \t " + std::string(end) + "R1\t\t\t";
    Expected<MaxQuantTable> table = MaxQuantTable::open(write("table.txt", text));
    ASSERT_TRUE(table.has_value()) << table.error().description();
    EXPECT_THAT(table->headers(), ElementsAre("Raw file", "Scan number", "Sequence", ""));
    // Tabs separate fields, so "\t12\tPEPTIDE\t" gives four: an empty one, "12", "PEPTIDE" and
    // another empty one. Trimming the line first would shift the scan number into the "Raw file"
    // column.
    EXPECT_THAT(rowsOf(*table), ElementsAre(ElementsAre("", "12", "PEPTIDE", ""), ElementsAre("R1", "", "", "")))
        << "a row whose first field is empty keeps it; blank lines vanish";
    EXPECT_FALSE(table->failure().has_value());
  }
}

TEST_F(MaxQuantTableTest, DecodesUtf8AndFallsBackToLatin1) {
  // The first row is valid UTF-8. In the second, the byte E9 is followed by "i", which is no
  // continuation byte, so it is read as Latin-1. A hex escape runs on over following hex digits;
  // here the "i" ends it.
  std::string text =
      "\xEF\xBB\xBFProtein names\tid\n"
      "Prot\xC3\xA9ine\t1\n"  // UTF-8
      "Prot\xE9ine\t2\n";     // Latin-1
  Expected<MaxQuantTable> table = MaxQuantTable::open(write("proteinGroups.txt", text));
  ASSERT_TRUE(table.has_value()) << table.error().description();
  EXPECT_EQ(table->headers().front(), "Protein names") << "the byte-order mark is no part of the first header";
  // Both rows come out as the same UTF-8 text, so the fallback must not cover the whole file: read
  // as Latin-1, the first row would turn C3 A9 into two characters.
  EXPECT_THAT(rowsOf(*table), ElementsAre(ElementsAre("Prot\xC3\xA9ine", "1"), ElementsAre("Prot\xC3\xA9ine", "2")));
}

TEST_F(MaxQuantTableTest, OpeningErrorsNameTheFile) {
  struct Case {
    const char* what;
    std::optional<std::filesystem::path> file;
    std::int64_t code;
    const char* message;
  };
  // Code 21 stands for a file that is not given or cannot be opened, 22 for headers that cannot be
  // read. In "ten.txt" the line of 10 characters ends the search for headers: opening fails
  // although a usable header line follows, whereas the three characters "abc" above were skipped.
  const Case cases[] = {
      {"no file", std::nullopt, 21, "No file submitted to read the headers from."},
      {"a file that is gone", folder_.path() / "gone.txt", 21, "\rThe file \"gone.txt\" could not be opened."},
      {"an empty file", write("empty.txt", ""), 22, "\rThe headers of the file \"empty.txt\" could not be read"},
      {"a first long line of 10 characters", write("ten.txt", "\n0123456789\nRaw file\tScan number\n"), 22,
       "could not be read"},
  };
  for (const Case& c : cases) {
    Expected<MaxQuantTable> table = MaxQuantTable::open(c.file);
    ASSERT_FALSE(table.has_value()) << c.what;
    EXPECT_EQ(table.error().code(), c.code) << c.what;
    EXPECT_THAT(table.error().description(), HasSubstr(c.message)) << c.what;
  }
}

TEST_F(MaxQuantTableTest, FindsColumnsByPrefixNameAndExactMatch) {
  // A header line without rows is enough to open a table. Positions count from 0.
  Expected<MaxQuantTable> table =
      MaxQuantTable::open(write("t.txt", "Leading razor protein [1]\t Charge \tMass\tMass error\tSCORE\t\n"));
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->column("Leading razor protein", Match::prefix), 0u);
  EXPECT_EQ(table->column("Charge", Match::name), 1u);
  // Matching by name ignores case and the blanks around a header, so "charge" finds " Charge ";
  // the exact match below does not.
  EXPECT_EQ(table->column("charge", Match::name), 1u);
  EXPECT_EQ(table->column("Charge", Match::exact), std::nullopt);
  // "Mass error" also begins with "Mass"; the exact match keeps the two columns apart.
  EXPECT_EQ(table->column("Mass", Match::exact), 2u);
  EXPECT_EQ(table->column("Score", Match::name), 4u);
  EXPECT_EQ(table->column("", Match::name), std::nullopt) << "an empty header never matches by name";
}

TEST_F(MaxQuantTableTest, ReadsTheRealTablesWhole) {
  for (std::string_view name : {"peptides.txt", "proteinGroups.txt", "modificationSpecificPeptides.txt"}) {
    Expected<MaxQuantTable> table =
        MaxQuantTable::open(testing::fixturePath("maxquant/MaxQuant_TMT_public_w_mods_subset/txt") / name);
    ASSERT_TRUE(table.has_value()) << name << ": " << table.error().description();
    std::size_t rows = 0;
    while (table->nextRow()) {
      ++rows;
      EXPECT_EQ(table->fields().size(), table->headers().size()) << name << " row " << rows;
    }
    // Guards the loop above, which would pass without a single check if no row were read.
    EXPECT_GT(rows, 40u) << name;
    EXPECT_FALSE(table->failure().has_value()) << name;
  }
}

// The converted value as text, with its kind.
std::string converted(std::string_view text, std::string_view entity, std::string_view attribute) {
  std::optional<PropertyValue> value = MaxQuantValueConversion::convertValueString(text, entity, attribute);
  if (!value) return "unset";
  // The kind is part of the text, so an integer 12 and a double 12 compare as different. get_if
  // matches the exact type held, so the order of these tests does not matter.
  if (auto* number = std::get_if<std::int64_t>(&*value)) return fmt::format("integer {}", *number);
  if (auto* number = std::get_if<float>(&*value)) return fmt::format("float {}", *number);
  if (auto* number = std::get_if<double>(&*value)) return fmt::format("double {}", *number);
  if (auto* string = std::get_if<std::string>(&*value)) return fmt::format("text '{}'", *string);
  return "other";
}

TEST(MaxQuantValueConversion, ConvertsFieldsByEntityAndAttribute) {
  struct Case {
    const char* text;
    const char* entity;
    const char* attribute;
    std::string expected;
  };
  // Entity and attribute choose the kind together: "12" is an integer as PeptideID.charge but text
  // as ProteinID.charge. Of "474;475" the first number counts, " 2.7" loses its fraction, and a
  // protein mass is multiplied by 1000. Unreadable numbers become 0, while an empty field leaves a
  // number unset and a text empty.
  const Case cases[] = {
      {"52.3", "ProteinID", "mass", fmt::format("double {}", 52.3 * 1000.0)},
      {"10.1", "ProteinID", "sequenceCoverage", "double 10.1"},
      {"474;475", "ProteinID", "sequenceLength", "integer 474"},
      {"12", "PeptideID", "charge", "integer 12"},
      {" 2.7", "PeptideID", "queryNumber", "integer 2"},
      {"3;5", "PeptideID", "proteinID.idNumber", "integer 3"},
      {"4003.6481", "PeptideID", "calculatedMass", fmt::format("float {}", 4003.6481f)},
      {"901.0712", "PeptideID", "mzValue", "double 901.0712"},
      {"x", "PeptideID", "score", "float 0"},
      {"NaN", "ProteinID", "sequenceCoverage", "double 0"},
      {"", "ProteinID", "mass", "unset"},
      {"", "PeptideID", "charge", "unset"},
      {"", "PeptideID", "sequence", "text ''"},
      {"Oxidation (M)", "PeptideID", "variableModification", "text 'Oxidation (M)'"},
      {"12", "ProteinID", "charge", "text '12'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(converted(c.text, c.entity, c.attribute), c.expected)
        << c.entity << "." << c.attribute << " of " << c.text;
}

TEST(MaxQuantFragmentIons, PairsTheIonsReadAndSortsThemByMz) {
  // Missing ion data becomes an empty list here, so the lambda cannot tell it from data without
  // ions; the check on empty lists therefore calls the reader directly.
  auto ions = [](std::string_view masses, std::string_view intensities) {
    std::optional<Data> data = MaxQuantMSMSReader::extractIonsFromMaxQuantSearchResult(masses, intensities);
    return data ? fragmentIonsFromIonData(*data) : std::vector<FragmentIonPeak>{};
  };
  // Pairing comes before sorting: 300.5 takes 1, 100.25 takes 2, and 200 has no intensity and is
  // dropped.
  EXPECT_THAT(ions("300.5;100.25;200", "1;2"), ElementsAre(FragmentIonPeak{100.25, 2}, FragmentIonPeak{300.5, 1}))
      << "as far as both lists go";
  // The empty mass drops out together with its intensity 4, so 100 keeps 5, the value at its own
  // position.
  EXPECT_THAT(ions("300;;100", "3;4;5"), ElementsAre(FragmentIonPeak{100, 5}, FragmentIonPeak{300, 3}))
      << "an empty part is no ion";
  EXPECT_FALSE(MaxQuantMSMSReader::extractIonsFromMaxQuantSearchResult("", "").has_value())
      << "empty lists give no ion data, not an ion at 0";
  EXPECT_THAT(ions("147.1", "100"), ElementsAre(FragmentIonPeak{147.1, 100}));
}

}  // namespace
}  // namespace tessivane
