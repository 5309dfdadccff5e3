// The analyses of protein, marker and ion profile tables: separator spreads and their tie rules,
// column kinds, the roles of the columns, and what each makes of the real tables among the
// sample files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/TestData.h"
#include "textimport/IonGroupImportOperation.h"
#include "textimport/IonProfileAnalysis.h"
#include "textimport/MarkerTableAnalysis.h"
#include "textimport/MolecularMarkerImportOperation.h"
#include "textimport/ProteinTableAnalysis.h"
#include "textimport/ProteinsImportOperation.h"
#include "textimport/TextImportTestSupport.h"

namespace tessivane::testing {
namespace {

using Column = std::optional<std::int64_t>;

TextFileDescription proteinTable(std::string_view text) {
  TextFileDescription description;
  ProteinTableAnalysis::describeText(text, description);
  return description;
}

TextFileDescription markerTable(std::string_view text) {
  TextFileDescription description;
  MarkerTableAnalysis::describeText(text, description);
  return description;
}

TextFileDescription ionProfile(std::string_view text) {
  TextFileDescription description;
  IonProfileAnalysis::describeText(text, description);
  return description;
}

// The spread is how much the number of fields per line varies under one separator. In the table
// with descriptions, tabs give 3, 3 and 3 fields while blanks give 1, 3 and 4, so the tab wins
// with 3 columns.
TEST(ProteinTableAnalysis, ChoosesTheSeparatorOfTheSmallestSpread) {
  struct Case {
    const char* what;
    std::string_view text;
    std::int64_t columns;
    std::optional<std::string> separator;
    std::optional<std::string> importable;
  };
  // On equal spreads the order is tab, comma, semicolon, blank: "a b;c,d\te" has two fields under
  // each, and the tab is taken. The number of columns is the rounded mean, so 2 and 3 fields give
  // 2.5 and then 3. Empty lines must stay out of that mean: counted as one field each, 2, 1, 1, 2
  // would give 1.5 instead of 2.
  const Case cases[] = {
      {"first character a line end", "\nName\tSequence\nP1\tPEPTIDEK\n", 0, "\t", std::nullopt},
      {"empty text", "", 0, "\t", std::nullopt},
      {"one field per line under every separator", "PEPTIDEK\nAAK\n", 0, "\t", std::nullopt},
      {"tabs vary less than the blanks of descriptions",
       "Prot\tDescription\tSequence\nP1\tsome long protein\tPEPTIDEK\nP2\tanother one here x\tAAK\n", 3, "\t", "Yes"},
      {"equal spreads: comma after semicolon", "a,b;c\nd,e;f\n", 2, ",", "Yes"},
      {"equal spreads: tab after comma after semicolon after blank", "a b;c,d\te\nf g;h,i\tj\n", 2, "\t", "Yes"},
      {"blanks only", "P1 PEPTIDEK 2\nP2 AAK 3\n", 3, " ", "Yes"},
      {"mean 2.5 rounds up", "a;b\nc;d;e\n", 3, ";", "Yes"},
      {"empty lines after the first line", "Name\tSequence\n\n\nP1\tPEPTIDEK\n\n", 2, "\t", "Yes"},
  };
  for (const Case& c : cases) {
    const TextFileDescription description = proteinTable(c.text);
    EXPECT_EQ(description.numberOfColumns, c.columns) << c.what;
    EXPECT_EQ(description.columnSeparationString, c.separator) << c.what;
    // A table without a usable separator keeps the tab and 0 columns but gets no verdict: the flag
    // stays unset, where the marker and ion analyses say "No".
    EXPECT_EQ(description.fileIsImportable, c.importable) << c.what;
  }
}

TEST(ProteinTableAnalysis, FindsTheColumnsOfATableWithHeader) {
  // The same table with line feeds, carriage returns, both, and empty lines between.
  const std::string_view layouts[] = {
      "Name\tSequence\tCharge\tTime\nP1\tPEPTIDEK\t2\t35.4\nP2\tAAK\t3\t40.1\n",
      "Name\tSequence\tCharge\tTime\rP1\tPEPTIDEK\t2\t35.4\rP2\tAAK\t3\t40.1\r",
      "Name\tSequence\tCharge\tTime\r\nP1\tPEPTIDEK\t2\t35.4\r\n\r\nP2\tAAK\t3\t40.1\r\n",
  };
  for (std::string_view text : layouts) {
    const TextFileDescription description = proteinTable(text);
    EXPECT_EQ(description.numberOfColumns, 4);
    EXPECT_EQ(description.columnSeparationString, "\t");
    // The kinds are a list from index 0, while the roles below count columns from 1, so charge
    // column 3 is index 2 here. Letters in the header do not make a column text: "Charge" stands
    // over 2 and 3.
    EXPECT_EQ(description.columnIsNumber, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(description.columnNumberOfChargeState, 3);
    EXPECT_EQ(description.columnNumberOfRetentionTime, 4);
    EXPECT_EQ(description.columnNumberOfSequence, 2);
    EXPECT_EQ(description.columnNumberOfProteinName, 1);
    EXPECT_EQ(description.columnNumberOfProteinInfo, std::nullopt);
    EXPECT_EQ(description.columnNumberOfPeptideInfo, std::nullopt);
    EXPECT_TRUE(description.isImportable());
  }
}

TEST(ProteinTableAnalysis, TellsNumbersFromTextAndFindsTheRoles) {
  struct Case {
    const char* what;
    std::string_view text;
    std::vector<int> isNumber;
    // The charge is the number column with the most values that can be a charge, the leftmost on a
    // tie. The time is the next number column after it, or the first from column 2 on when there
    // is no charge. With 2.5 and 2 in A and 3 and 4 in B, B wins by 2 to 1 as column 4, and no
    // time is found because A stands before it.
    Column charge, time, sequence, name, proteinInfo, peptideInfo;
  };
  // A column stays text unless a sample value shows it to be a number, so "1\t2" over "3\t4",
  // which has no sample lines, gives two text columns. Equal scores make the later one the
  // sequence. The text columns left over become name, protein info and peptide info from left to
  // right, and a further one gets no role.
  const Case cases[] = {
      {"an exponent is a number, NaN is text", "Name\tSeq\tValue\tOther\nP1\tPEPK\t1.5e3\tNaN\n", {0, 0, 1, 0},
       std::nullopt, 3, 2, 1, 4, std::nullopt},
      {"signs and punctuation decide nothing", "Name\tSeq\tX\nP1\tPEPK\t-\nP2\tAAK\t7.5\n", {0, 0, 1},
       std::nullopt, 3, 2, 1, std::nullopt, std::nullopt},
      {"a letter makes a column text for good", "Name\tSeq\tX\nP1\tPEPK\t2\nP2\tAAK\tn/a\n", {0, 0, 0},
       std::nullopt, std::nullopt, 2, 1, 3, std::nullopt},
      {"equal counts: the leftmost whole-number column", "Name\tSeq\tA\tB\tC\nP1\tPEPK\t2\t3\t1.5\n", {0, 0, 1, 1, 1},
       3, 4, 2, 1, std::nullopt, std::nullopt},
      {"the column with most whole numbers", "Name\tSeq\tA\tB\nP1\tPEPK\t2.5\t3\nP2\tAAK\t2\t4\n", {0, 0, 1, 1},
       4, std::nullopt, 2, 1, std::nullopt, std::nullopt},
      {"0 and -3 are no charges; time from column 2", "Seq\tZ\tT\nPEPK\t0\t-3\n", {0, 1, 1},
       std::nullopt, 2, 1, std::nullopt, std::nullopt, std::nullopt},
      {"no whole number and no number after column 1", "Time\tSeq\n12.5\tPEPK\n", {1, 0},
       std::nullopt, std::nullopt, 2, std::nullopt, std::nullopt, std::nullopt},
      {"equal sequence scores: the later column", "A\tB\nPEPK\tPEPK\n", {0, 0},
       std::nullopt, std::nullopt, 2, 1, std::nullopt, std::nullopt},
      {"name, protein info, peptide info, then no role", "N\tI\tS\tPI\tX\nP1\tinfo1\tPEPK\tpep info\tmore\n",
       {0, 0, 0, 0, 0}, std::nullopt, std::nullopt, 3, 1, 2, 4},
      {"fields beyond the columns are not looked at", "Name\tSeq\nP1\tPEPK\nP2\tAAK\t5\nP3\n", {0, 0},
       std::nullopt, std::nullopt, 2, 1, std::nullopt, std::nullopt},
      {"no letter: no sample lines", "1\t2\n3\t4\n", {0, 0},
       std::nullopt, std::nullopt, 2, 1, std::nullopt, std::nullopt},
      {"characters beyond ASCII are no letters", "Name\tSeq\tInfo\nProt\xC3\xA9ine\tPEPK\t\xC3\xA9\xC3\xA9\n",
       {0, 0, 0}, std::nullopt, std::nullopt, 2, 1, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    const TextFileDescription description = proteinTable(c.text);
    EXPECT_EQ(description.columnIsNumber, c.isNumber) << c.what;
    EXPECT_EQ(description.columnNumberOfChargeState, c.charge) << c.what;
    EXPECT_EQ(description.columnNumberOfRetentionTime, c.time) << c.what;
    EXPECT_EQ(description.columnNumberOfSequence, c.sequence) << c.what;
    EXPECT_EQ(description.columnNumberOfProteinName, c.name) << c.what;
    EXPECT_EQ(description.columnNumberOfProteinInfo, c.proteinInfo) << c.what;
    EXPECT_EQ(description.columnNumberOfPeptideInfo, c.peptideInfo) << c.what;
  }
}

TEST(MarkerTableAnalysis, FindsSeparatorAndColumns) {
  struct Case {
    const char* what;
    std::string_view text;
    std::int64_t columns;
    std::optional<std::string> separator;
    // The m/z value is the first number column and the fragments are the number columns after it:
    // in the five-column table 500.1 gives column 2, and 200.1 and 300.2 give columns 4 and 5.
    Column mz, name, info;
    // Unset when no columns were found, an empty text when there are columns but no fragments,
    // otherwise the column numbers joined by a comma and a blank.
    std::optional<std::string> fragments;
    std::string importable;
  };
  // A tie between semicolon and comma goes the other way than for proteins: "a;b,c" has two fields
  // under both, and the semicolon is taken. A larger mean comes before that order, so "a;b,c,d",
  // with 2 fields by semicolon and 3 by comma, gives the comma.
  const Case cases[] = {
      {"no number at all", "Name;Info\nA;B\n", 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, "No"},
      {"numbers on one line only", "100.5;200.1;300.2\n", 0, ";", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, "No"},
      {"a header of letters over one column", "mz\n100.5\n200.25\n300.125\n", 1, ";", 1, std::nullopt, std::nullopt,
       "", "Yes"},
      {"one column without any letter: no sample lines", "100.5\n200.25\n300.125\n", 1, ";", std::nullopt, 1,
       std::nullopt, "", "No"},
      {"name, m/z, info and two fragments",
       "Name;m/z;Info;F1;F2\nA;500.1;first;200.1;300.2\nB;600.2;second;250.5;350.5\n", 5, ";", 2, 1, 3, "4, 5",
       "Yes"},
      {"one fragment column", "Name,m/z,F1\nA,500.1,200.1\nB,600.2,300.5\n", 3, ",", 2, 1, std::nullopt, "3", "Yes"},
      {"equal spreads and means: the earlier", "h1\na;b,c\nd;e,f\n", 2, ";", std::nullopt, 1, 2, "", "No"},
      {"equal spreads: the larger mean", "h1\na;b,c,d\ne;f,g,h\n", 3, ",", std::nullopt, 1, 2, "", "No"},
      {"a blank is no separator", "h1\n100.5 200.5\n300.5 400.5\n", 1, ";", 1, std::nullopt, std::nullopt, "",
       "Yes"},
      {"tabs", "Name\tm/z\nA\t100.5\nB\t200.5\n", 2, "\t", 2, 1, std::nullopt, "", "Yes"},
  };
  for (const Case& c : cases) {
    const TextFileDescription description = markerTable(c.text);
    EXPECT_EQ(description.numberOfColumns.value_or(0), c.columns) << c.what;
    EXPECT_EQ(description.columnSeparationString, c.separator) << c.what;
    EXPECT_EQ(description.columnNumberOfMarkerMZValue, c.mz) << c.what;
    EXPECT_EQ(description.columnNumberOfMarkerName, c.name) << c.what;
    EXPECT_EQ(description.columnNumberOfMarkerInfo, c.info) << c.what;
    EXPECT_EQ(description.columnNumberOfFragmentMZValues, c.fragments) << c.what;
    // The verdict follows the m/z column: one headed column of numbers is importable without a
    // name, while tables with a name but no m/z are not.
    EXPECT_EQ(description.fileIsImportable, c.importable) << c.what;
  }
}

TEST(IonProfileAnalysis, CountsFieldsVotesSeparatorsAndFindsTheColumns) {
  struct Case {
    const char* what;
    std::string_view text;
    std::int64_t columns;
    std::optional<std::string> separator;
    Column mz, time;
    std::string importable;
  };
  // The columns are the numbers in the fullest line, not the pieces between separators:
  // "100.5,10.2,7;1" has four numbers, though its commas alone would give three pieces. Lines of 2
  // and 4 numbers give 4, not their mean. When only blanks stand between the numbers, the
  // separator falls to the semicolon.
  const Case cases[] = {
      {"no number", "abc\ndef\n", 0, std::nullopt, std::nullopt, std::nullopt, "No"},
      {"a single column", "100.5\n200.5\n", 1, std::nullopt, std::nullopt, std::nullopt, "No"},
      {"blanks only vote for no candidate", "mz rt\n100.5 10.2\n200.25 20.3\n", 2, ";", 1, 2, "Yes"},
      {"the most frequent separator", "100.5,10.2,7;1\n200.5,20.1,8;2\n", 4, ",", 1, 2, "Yes"},
      {"the largest count of fields", "100.5\t10.2\n200.5\t20.1\t30\t40\n", 4, "\t", 1, 2, "Yes"},
      {"all values whole: m/z in column 1", "1\t2\t300\n4\t5\t600\n", 3, "\t", 1, 2, "Yes"},
      {"the first column with a value that is not whole", "10\t500.25\t30\n20\t600\t40\n", 3, "\t", 2, 1, "Yes"},
      {"every other column above 200 somewhere", "500.5\t300\t400\n600.5\t250\t201\n", 3, "\t", 1, 2, "Yes"},
      {"time in the third column", "500.5\t300\t20.5\n600.5\t250\t21\n", 3, "\t", 1, 3, "Yes"},
      {"letters are noise", "scan 500.5 time 20.5\nscan 600.5 time 21.5\n", 2, ";", 1, 2, "Yes"},
      {"lines without numbers are passed over", "m/z\tRT\n\nnone here\n500.5\t20\n", 2, "\t", 1, 2, "Yes"},
  };
  for (const Case& c : cases) {
    const TextFileDescription description = ionProfile(c.text);
    EXPECT_EQ(description.numberOfColumns.value_or(0), c.columns) << c.what;
    EXPECT_EQ(description.columnSeparationString, c.separator) << c.what;
    // The m/z column is the first with a value that is not whole, or column 1 when all are whole.
    // One such value is enough: 500.25 decides for column 2 although 600 follows below it.
    EXPECT_EQ(description.columnNumberOfMZValues, c.mz) << c.what;
    // The time is the first other column without a value above 200. With 300 and 250 in column 2
    // it moves on to column 3 if that holds 20.5 and 21; if that holds 400 and 201, the first
    // other column, 2, is taken after all.
    EXPECT_EQ(description.columnOfRetentionTimeValues, c.time) << c.what;
    EXPECT_EQ(description.fileIsImportable, c.importable) << c.what;
  }
}

TEST(IonProfileAnalysis, OnlyTheFirstTenLinesCount) {
  // The eleventh line alone holds a value that is not whole and one above 200.
  std::string text;
  for (int line = 0; line < 10; ++line) text += "500\t20\n";
  text += "500.5\t300\n";
  const TextFileDescription description = ionProfile(text);
  EXPECT_EQ(description.columnNumberOfMZValues, 1);
  EXPECT_EQ(description.columnOfRetentionTimeValues, 2);
}

using TextTableFileAnalysisTest = TextTableFiles;

TEST_F(TextTableFileAnalysisTest, MissingFilesAndFoldersAreLeftOutOrEmpty) {
  const std::vector<std::filesystem::path> urls = {file("Proteins.txt", "Name\tSequence\nP1\tPEPTIDEK\n"),
                                                   folder_.path() / "missing.txt", folder_.path()};
  const std::vector<TextFileDescription> proteins = ProteinsImportOperation::analyzeFilesForImport(urls);
  ASSERT_EQ(proteins.size(), 1u);
  EXPECT_EQ(proteins[0].fileName, "Proteins");
  EXPECT_EQ(proteins[0].fileURL, urls[0]);
  EXPECT_EQ(MolecularMarkerImportOperation::analyzeFilesForImport(urls).size(), 1u);

  // Proteins and markers drop what they can't read, but the ion import keeps one entry per path in
  // the same order: entry 1 stands for the missing file, entry 2 for the folder. Neither has a
  // path, so a caller must check for one before using it.
  const std::vector<TextFileDescription> ions = IonGroupImportOperation::analyzeFilesForImport(urls);
  ASSERT_EQ(ions.size(), 3u);
  EXPECT_EQ(ions[0].fileName, "Proteins");
  EXPECT_FALSE(ions[1].fileURL.has_value());
  EXPECT_FALSE(ions[1].fileIsImportable.has_value());
  EXPECT_FALSE(ions[2].fileURL.has_value());
}

TEST_F(TextTableFileAnalysisTest, ALatin1FileIsReadAsLatin1) {
  // "Prot\xE9ine" is not UTF-8; read as Latin-1 its é is a character beyond ASCII, no letter.
  const std::optional<TextFileDescription> description =
      ProteinsImportOperation::analyzeProteinsFile(file("Latin.txt", "Name\tSeq\nProt\xE9ine\tPEPK\n"));
  // In UTF-8 the byte E9 opens a three-byte sequence that the "i" after it can't continue. Getting
  // a description at all shows that such a file is not refused.
  ASSERT_TRUE(description.has_value());
  EXPECT_EQ(description->columnNumberOfSequence, 2);
  EXPECT_EQ(description->columnNumberOfProteinName, 1);
}

TEST(TextTableSampleFiles, AnIonProfileOfMzTimeAndIntensity) {
  // "#MZ SEC INT" over eight lines such as "500.0 0 50", tab-separated.
  const TextFileDescription description =
      IonGroupImportOperation::analyzeIonProfileFile(testDataPath("text/FileInfo_2_input.dta2d"));
  EXPECT_EQ(description.fileName, "FileInfo_2_input");
  EXPECT_EQ(description.numberOfColumns, 3);
  EXPECT_EQ(description.columnSeparationString, "\t");
  EXPECT_EQ(description.columnNumberOfMZValues, 1);  // every m/z is whole
  // Written as "500.0", the m/z values still count as whole, so m/z falls to column 1 and the
  // search for the time starts at column 2.
  EXPECT_EQ(description.columnOfRetentionTimeValues, 2);
  EXPECT_TRUE(description.isImportable());
}

}  // namespace
}  // namespace tessivane::testing
