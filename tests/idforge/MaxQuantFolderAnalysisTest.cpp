// The check of a MaxQuant result folder: a complete folder from real tables, missing tables, missing
// columns, and the header line rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "foundations/protocols/SearchResultFileDictionary.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/MaxQuantFolderAnalysis.h"
#include "idforge/MaxQuantTextFile.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"

namespace tessivane {
namespace {

using Keys = SearchResultFileDictionary;
using ::testing::HasSubstr;

// An absent key and a value that is not a string both give "<absent>", so a missing entry shows up
// as a failed comparison and not as a null dereference. Tests also compare with "<absent>" on
// purpose, to prove that a key was left out.
std::string textOf(const Value::Dictionary& dictionary, std::string_view key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end() || found->second.stringValue() == nullptr) return "<absent>";
  return *found->second.stringValue();
}

// The report is kept as attributed text and has to be decoded before its plain string can be
// compared. A dictionary without the errorInfos key makes at() throw, so call this only on the
// result of an analysis; a value that does not decode gives "<no report>".
std::string reportOf(const Value::Dictionary& dictionary) {
  Expected<AttributedText> report = AttributedText::fromValue(dictionary.at(std::string(Keys::errorInfos)));
  return report ? report->string() : "<no report>";
}

class MaxQuantFolderAnalysisTest : public ::testing::Test {
protected:
  // A copy of the real folder, so that tables can be taken away or changed.
  std::filesystem::path copyOfRealFolder() {
    // The copy is named "txt", and copying without options fails on files that already exist, so
    // call this once per test. Subfolders are not copied, because the recursive option is not
    // given.
    std::filesystem::path copy = folder_.path() / "txt";
    std::filesystem::copy(testing::testDataPath("maxquant/TMT_subset"), copy);
    // Copied files take over the permission bits of their source. If the test data is read-only,
    // overwriting a table in the copy would fail without the added write bit; perm_options::add
    // leaves the other bits as they are.
    for (const auto& entry : std::filesystem::directory_iterator(copy))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    return copy;
  }

  testing::TemporaryFolder folder_{"maxquant"};
};

TEST_F(MaxQuantFolderAnalysisTest, ARealFolderIsImportableWithItsRawFiles) {
  Value::Dictionary dictionary =
      MaxQuantFolderAnalysis::analyzeMaxQuantSearchResultFolder(testing::testDataPath("maxquant/TMT_subset"));
  EXPECT_EQ(textOf(dictionary, Keys::typeOfData), "MaxQuant");
  EXPECT_EQ(textOf(dictionary, Keys::requiredFiles), "Yes");
  EXPECT_EQ(textOf(dictionary, Keys::importable), "Yes");
  EXPECT_EQ(reportOf(dictionary), "No errors occurred.");
  std::string rawFiles = textOf(dictionary, Keys::rawFileNames);
  // The names are joined by commas, so n names hold n - 1 commas: 4 commas stand for 5 files. A
  // repeated name would raise the count, which makes this a check for duplicates as well.
  EXPECT_EQ(std::count(rawFiles.begin(), rawFiles.end(), ','), 4) << rawFiles << ": five distinct raw files";
  EXPECT_THAT(rawFiles, HasSubstr("RI120916_122916_Bezos_Aim2_CD19_rep2_FXN05"));
  const Value::Array& textFiles = *dictionary.at(std::string(Keys::textFiles)).arrayValue();
  // This must be an ASSERT: the loop below indexes expected[] by position, and a fifth entry would
  // read past its four rows.
  ASSERT_EQ(textFiles.size(), 4u);
  // The rows stand in the order in which the analysis lists the tables. The second text counts the
  // columns found against those looked for, so "7 of 7" means that none is missing.
  const char* expected[][2] = {{"peptides.txt", "1 of 1"},
                               {"proteinGroups.txt", "7 of 7"},
                               {"modificationSpecificPeptides.txt", "9 of 9"},
                               {"msms.txt", "5 of 5"}};
  for (std::size_t index = 0; index < textFiles.size(); ++index) {
    const Value::Dictionary& textFile = *textFiles[index].dictionaryValue();
    EXPECT_EQ(textOf(textFile, Keys::fileName), expected[index][0]);
    EXPECT_EQ(textOf(textFile, Keys::requiredColumns), "Yes") << expected[index][0];
    EXPECT_EQ(textOf(textFile, Keys::expectedColumns), expected[index][1]) << expected[index][0];
    EXPECT_TRUE(textFile.contains(Keys::urlData));
  }
}

// One copied folder passes through two states: first two tables are missing, then all four are
// present but two of them lack a column. The first state has to be undone before the second is
// checked, or the missing tables would hide the column errors.
TEST_F(MaxQuantFolderAnalysisTest, MissingTablesAndColumnsAreReported) {
  std::filesystem::path folder = copyOfRealFolder();
  std::filesystem::remove(folder / "peptides.txt");
  // The table is hidden under a name that still ends in "msms.txt", so a search by ending would
  // wrongly find it. Renaming also keeps the contents for the second half of the test.
  std::filesystem::rename(folder / "msms.txt", folder / ".msms.txt");
  Value::Dictionary missing = MaxQuantFolderAnalysis::analyzeMaxQuantSearchResultFolder(folder);
  EXPECT_EQ(textOf(missing, Keys::importable), "No");
  EXPECT_EQ(textOf(missing, Keys::requiredFiles), "No");
  // While a table is missing, the dictionary carries no list of tables at all, not a shorter one.
  EXPECT_FALSE(missing.contains(Keys::textFiles));
  EXPECT_THAT(reportOf(missing),
              HasSubstr("The files:\"msms.txt, peptides.txt could not be found.\"\n\nThe file will not be imported."));
  EXPECT_NE(textOf(missing, Keys::rawFileNames), "<absent>") << "the raw files are read all the same";

  std::filesystem::rename(folder / ".msms.txt", folder / "msms.txt");
  // The table exists again, but its header says "Leading protein" where "Leading razor protein" is
  // needed. The temporary stream closes at the end of the statement, so the text is on disk before
  // the analysis reads it.
  std::ofstream(folder / "peptides.txt") << "Sequence\tLeading protein\n PEPTIDE\tP1\n";
  // "Raw file" renamed: a required column missing (38) and the raw file names not found (40).
  std::ifstream original(testing::testDataPath("maxquant/TMT_subset/modificationSpecificPeptides.txt"));
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string table((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
  // Only the first occurrence is changed, which is the header cell. Should the text not be found,
  // replace() throws on npos, so the test cannot go on with an unchanged table.
  table.replace(table.find("Raw file"), 8, "Raw name");
  std::ofstream(folder / "modificationSpecificPeptides.txt", std::ios::trunc) << table;
  Value::Dictionary columns = MaxQuantFolderAnalysis::analyzeMaxQuantSearchResultFolder(folder);
  EXPECT_EQ(textOf(columns, Keys::importable), "No");
  // Presence and columns are judged apart: the four files are there, so this says "Yes" while the
  // folder is still not importable.
  EXPECT_EQ(textOf(columns, Keys::requiredFiles), "Yes");
  std::string report = reportOf(columns);
  // One error comes from peptides.txt and two from the renamed column: it is missing as a required
  // column, and the raw file names cannot be read from it.
  EXPECT_THAT(report, HasSubstr("3 errors occurred.\n"));
  EXPECT_THAT(report, HasSubstr("1. Error when trying to read \"peptides.txt\". The column header: \"Leading razor "
                                "protein\" could not be found."));
  EXPECT_THAT(report, HasSubstr("\"Raw file\" could not be found."));
  EXPECT_THAT(report, HasSubstr("of file  \"modificationSpecificPeptides.txt\". The column could not be found."));
  // The reason strings the same errors together with blanks, without the numbers that the report
  // puts before them.
  EXPECT_THAT(textOf(columns, Keys::notImportableReason),
              ::testing::StartsWith("Error when trying to read \"peptides.txt\". The column header: \"Leading razor "
                                    "protein\" could not be found. Error when trying to read"));
  EXPECT_EQ(textOf(MaxQuantFolderAnalysis::analyzeMaxQuantSearchResultFolder(testing::testDataPath("maxquant/TMT_subset")),
                   Keys::notImportableReason),
            "<absent>");
}

TEST_F(MaxQuantFolderAnalysisTest, TheSharedFixturesAreIncompleteFolders) {
  struct Case {
    const char* folder;
    const char* report;
    const char* reason;
  };
  // The two texts list the same tables in different orders, so each is spelled out. The advice to
  // choose "txt" appears only when all four tables are missing, and says "inside it" only for the
  // folder that really has such a subfolder.
  const Case cases[] = {
      {"maxquant/MaxQuant_TMT_public_w_mods_subset/txt", "The file \"msms.txt\" could not be found.",
       "The folder \"txt\" does not hold the table \"msms.txt\" of a MaxQuant result."},
      {"maxquant/oktoberfest_msms_mods",
       "The files:\"modificationSpecificPeptides.txt, peptides.txt, proteinGroups.txt could not be found.",
       "The folder \"oktoberfest_msms_mods\" does not hold the tables \"peptides.txt\", \"proteinGroups.txt\" and "
       "\"modificationSpecificPeptides.txt\" of a MaxQuant result."},
      {"maxquant/psm_utils",
       "The files:\"msms.txt, peptides.txt, proteinGroups.txt, modificationSpecificPeptides.txt could not be found.",
       "The folder \"psm_utils\" does not hold the tables \"peptides.txt\", \"proteinGroups.txt\", "
       "\"modificationSpecificPeptides.txt\" and \"msms.txt\" of a MaxQuant result. Choose the folder \"txt\" that "
       "holds the tables."},
      {"maxquant/MaxQuant_TMT_public_w_mods_subset/",
       "The files:\"msms.txt, peptides.txt, proteinGroups.txt, modificationSpecificPeptides.txt could not be found.",
       "The folder \"MaxQuant_TMT_public_w_mods_subset\" does not hold the tables \"peptides.txt\", "
       "\"proteinGroups.txt\", \"modificationSpecificPeptides.txt\" and \"msms.txt\" of a MaxQuant result. Choose "
       "the folder \"txt\" inside it, which holds the tables."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Value::Dictionary dictionary = MaxQuantFolderAnalysis::analyzeMaxQuantSearchResultFolder(testing::fixturePath(c.folder));
    EXPECT_EQ(textOf(dictionary, Keys::importable), "No");
    EXPECT_EQ(textOf(dictionary, Keys::requiredFiles), "No");
    EXPECT_THAT(reportOf(dictionary), HasSubstr(c.report));
    // The reason is compared whole, so advice added to the first two cases would fail here. The
    // last path ends in a slash, for which path::filename() is empty, yet the reason must still
    // name the folder.
    EXPECT_EQ(textOf(dictionary, Keys::notImportableReason), c.reason);
  }
  Value::Dictionary tmt = MaxQuantFolderAnalysis::analyzeMaxQuantSearchResultFolder(
      testing::fixturePath("maxquant/MaxQuant_TMT_public_w_mods_subset/txt"));
  std::string rawFiles = textOf(tmt, Keys::rawFileNames);
  EXPECT_EQ(std::count(rawFiles.begin(), rawFiles.end(), ','), 41) << "42 raw files, read all the same";
}

TEST(MaxQuantTextFile, FindsTheHeaderLineAndColumnsByTheirBeginning) {
  struct Case {
    const char* what;
    std::string text;
    bool hasHeader;
  };
  // Lines below 10 characters are skipped until the header is met. A line of exactly 10 is not
  // skipped: it ends the search without a header, although a proper header line follows it.
  const Case cases[] = {
      {"short lines before the header", "\n\n  abc\r\nid\tProtein IDs\tName\n1\t2\t3\n", true},
      {"a first line of exactly 10 characters", "0123456789\nid\tProtein IDs\n", false},
      {"nothing but short lines", "a\nb\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MaxQuantTextFile::headerOf(c.text).has_value(), c.hasHeader) << c.what;

  testing::TemporaryFolder folder("table");
  std::filesystem::path table = folder.path() / "proteinGroups.txt";
  // "id" is found because "IDENTIFIER" begins with it when case is ignored, and " Score " because
  // its blanks are trimmed before it is compared with "score". The result keeps the spelling of
  // the wanted name, blanks included.
  std::ofstream(table) << "IDENTIFIER\tProtein IDs \tscore\n";
  Expected<std::vector<std::string>> found =
      MaxQuantTextFile::checkFileForColumnHeaders(table, {"id", "Protein IDs", " Score ", "id"});
  ASSERT_TRUE(found.has_value()) << found.error().description();
  EXPECT_EQ(*found, (std::vector<std::string>{"id", " Score "}))
      << "a header with a trailing blank matches nothing; each wanted name counts once";
  Expected<std::vector<std::string>> unreadable =
      MaxQuantTextFile::checkFileForColumnHeaders(folder.path() / "absent.txt", {"id"});
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().code(), IdforgeErrors::fileNotReadable);
  EXPECT_THAT(unreadable.error().description(), HasSubstr("Error when trying to read \"absent.txt\".\rReason: "));
  // A table without a header line is an error, not an empty list of found columns, and its code
  // differs from that of a file that cannot be read.
  std::ofstream(table, std::ios::trunc) << "0123456789\nid\tname\n";
  Expected<std::vector<std::string>> noHeader = MaxQuantTextFile::checkFileForColumnHeaders(table, {"id"});
  ASSERT_FALSE(noHeader.has_value());
  EXPECT_EQ(noHeader.error().code(), IdforgeErrors::columnsMissing);
}

TEST(MaxQuantTextFile, ColumnValuesKeepEmptyLeadingFieldsInPlace) {
  testing::TemporaryFolder folder("table");
  std::filesystem::path table = folder.path() / "modificationSpecificPeptides.txt";
  // The first row splits into "", "R1" and "1". If the empty Sequence field were dropped, the
  // second field would be "1" and a score would pass for a raw file. R1 stands in two rows but is
  // returned once.
  std::ofstream(table) << "Sequence\tRaw file\tScore\n\tR1\t1\nPEPTIDE\tR2\t2\n\tR1\t3\n";
  Expected<std::vector<std::string>> rawFiles =
      MaxQuantTextFile::valuesFromFileForColumnHeader(table, "Raw file", /*distinct=*/true);
  ASSERT_TRUE(rawFiles.has_value()) << rawFiles.error().description();
  EXPECT_EQ(*rawFiles, (std::vector<std::string>{"R1", "R2"})) << "the raw files the import will read";
}

}  // namespace
}  // namespace tessivane
