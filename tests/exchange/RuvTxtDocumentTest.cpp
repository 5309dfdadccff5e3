// The ruvTxt document: header, padding, line ends and last line, the two-pass layout, texts that
// the format cannot hold, atomic writing, and the documents of the stored identification entities.
#include "exchange/RuvTxtDocumentWriter.h"

#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExchangeTestModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/ProteinGroup.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvTxtAttributeRows.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Compares ruvTxt documents made from stored objects with the exact text expected, or with the
// values a reader would take from them. Small object trees are built in a test store through the
// fixture's helpers, turned into text and, where columns may move, read back by header name
// instead of by position. Further tests cover the replacement of separators inside texts, files
// that must survive a failed write, and two entities of the application's own model. The constants
// hold the header cells that several expectations share.
constexpr std::string_view leadingHeader = "Object\tContainer\tContainer-Object Relationship";
// Fourteen names, which fill columns 3 to 16. They stand in byte order, so the capital in "Zeta"
// puts it ahead of the lower-case names.
constexpr std::string_view specimenHeader =
    "Zeta\taccepted\talpha\tcount16\tcount32\tcount64\tdataFileRelativePath\tidentifier\tintensity\tlabel\tlink\t"
    "measuredAt\tratio\tscratch";

std::string tabs(std::size_t count) { return std::string(count, '\t'); }

// Each line's non-empty cells from column 3 on, by the header name of their column: what a reader
// takes from the line.
std::vector<std::map<std::string, std::string>> valuesByName(std::string_view document) {
  std::vector<std::vector<std::string>> lines = testing::ruvTxtCells(document);
  std::vector<std::map<std::string, std::string>> values;
  // Starts behind the header, so index 0 is the root object. The closing line of tabs adds an
  // empty map at the end, which makes the result one longer than the number of objects.
  for (std::size_t line = 1; line < lines.size(); ++line) {
    std::map<std::string, std::string>& named = values.emplace_back();
    for (std::size_t column = 3; column < lines[line].size(); ++column) {
      // An empty cell and a missing one look the same in the result; both simply have no entry.
      if (lines[line][column].empty()) continue;
      EXPECT_LT(column, lines[0].size()) << "a value beyond the header on line " << line;
      // EXPECT does not stop the function, so the header is indexed only after this second test.
      if (column < lines[0].size()) named[lines[0][column]] = lines[line][column];
    }
  }
  return values;
}

class RuvTxtDocument : public testing::ExchangeStoreTest {
protected:
  // The part is linked through the specimen's "parts", the relationship by which the document
  // reaches it.
  ManagedObject& part(std::string name, ManagedObject& specimen) {
    ManagedObject& made = insert("Part");
    set(made, "name", std::move(name));
    add(specimen, "parts", made);
    return made;
  }
  ManagedObject& fragment(std::int32_t charge, ManagedObject& part) {
    ManagedObject& made = insert("Fragment");
    set(made, "charge", charge);
    add(part, "fragments", made);
    return made;
  }
};

TEST_F(RuvTxtDocument, RootWithoutRelatedObjectsGivesThreeLines) {
  ManagedObject& single = insert("Fragment");
  set(single, "charge", std::int32_t{-2});
  // An attribute that is a negative number is written with its sign, and the closing line has
  // three tabs whatever the number of columns.
  EXPECT_EQ(testing::ruvTxtDocumentText(single),
            std::string(leadingHeader) + "\tcharge\r" + "Fragment\t\t\t-2\r" + "\t\t\t\r");
}

TEST_F(RuvTxtDocument, NestedObjectsStandUnderTheirOwnColumns) {
  // The order is depth first: the fragment of p1 comes before p2. "false" and 0.5 in the
  // specimen's line are not set here, so they are values the object has from its insertion. The 14
  // tabs in a part's line step over the specimen's columns from 3 to 17, and the 17 in the
  // fragment's line lead from 3 to 20.
  ManagedObject& specimen = insert("Specimen");
  set(specimen, "label", std::string("s"));
  set(specimen, "count32", std::int32_t{-3});
  ManagedObject& first = part("p1", specimen);
  set(first, "mass", 2.0);
  fragment(2, first);
  part("p2", specimen);

  // Specimen columns 3-16, Part columns 17-19, Fragment column 20.
  EXPECT_EQ(testing::ruvTxtDocumentText(specimen),
            std::string(leadingHeader) + "\t" + std::string(specimenHeader) + "\tdataFolderRelativePath\tmass\tname\tcharge\r" +
                "Specimen\t\t\t\tfalse\t\t\t-3\t\t\t\t0.5\ts\t\t\t\t\r" +
                "Part\tSpecimen\tparts\t" + tabs(14) + "\t2\tp1\r" +
                "Fragment\tPart\tfragments\t" + tabs(17) + "2\r" +
                "Part\tSpecimen\tparts\t" + tabs(14) + "\t\tp2\r" +
                "\t\t\t\r");
}

// A part whose row provider adds a cell the first part's row did not have widens the part columns
// after lines under the columns behind them were made: those lines still read back right.
TEST_F(RuvTxtDocument, LinesMadeBeforeAColumnWasInsertedStillReadBackRight) {
  // The registration has to come before the document is made, because the cell provider is called
  // for the parts while their lines are built. "fragments" is listed so that the fragments get
  // lines of their own.
  exchangeRegistry().registerEntity(
      "Part", {.ruvTxtRelationships = {"fragments"}, .extraRuvTxtCells = [](ManagedObject& part, RuvTxtAttributeRows& rows) {
                 // Reading the value without a check relies on part(), which sets a name on each
                 // part it makes.
                 std::optional<std::string> name = std::get<std::string>(*part.valueForKey("name"));
                 if (name->starts_with("noted")) rows.appendCell("note", "n");
               }});
  ManagedObject& specimen = insert("Specimen");
  fragment(1, part("plain", specimen));
  fragment(2, part("noted", specimen));

  const std::string document = testing::ruvTxtDocumentText(specimen);
  // Only the presence of the names is checked here, not their order; the values below show whether
  // the cells stand under the right ones.
  EXPECT_THAT(testing::ruvTxtCells(document).front(),
              ::testing::IsSupersetOf({"dataFolderRelativePath", "mass", "name", "note", "charge"}));
  std::vector<std::map<std::string, std::string>> values = valuesByName(document);
  // Five objects (the specimen, two parts and two fragments) and the closing line.
  ASSERT_EQ(values.size(), 6u);
  using Values = std::map<std::string, std::string>;
  EXPECT_EQ(values[1], (Values{{"name", "plain"}}));
  EXPECT_EQ(values[2], (Values{{"charge", "1"}})) << "written before \"note\" was inserted ahead of \"charge\"";
  EXPECT_EQ(values[3], (Values{{"name", "noted"}, {"note", "n"}}));
  EXPECT_EQ(values[4], (Values{{"charge", "2"}}));
}

TEST_F(RuvTxtDocument, TabsAndCarriageReturnsInTextsBecomeBlanksAndAreCounted) {
  ManagedObject& specimen = insert("Specimen");
  set(specimen, "label", std::string("a\tb\rc\nd \xC3\xA9\xC2\xB1"));
  set(specimen, "Zeta", std::string("\t"));
  ::testing::internal::CaptureStderr();
  // The document must be made between the start and the end of the capture, since the warning goes
  // to stderr while the texts are converted.
  const std::string document = testing::ruvTxtDocumentText(specimen);
  const std::string log = ::testing::internal::GetCapturedStderr();
  std::vector<std::map<std::string, std::string>> values = valuesByName(document);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0]["label"], "a b c\nd \xC3\xA9\xC2\xB1") << "a line feed stays; UTF-8 bytes pass unchanged";
  // A text of one tab becomes one blank, which is still a non-empty cell and therefore has an
  // entry.
  EXPECT_EQ(values[0]["Zeta"], " ");
  // The count covers the whole object: a tab and a carriage return in the label and a tab in Zeta.
  // The line feed is not counted, as it does not separate anything in this format.
  EXPECT_THAT(log, HasSubstr("3 tabs or carriage returns in its texts are written to ruvTxt as blanks"));
  EXPECT_THAT(log, HasSubstr(specimen.objectID().uriRepresentation()));
}

TEST_F(RuvTxtDocument, WritesFilesAtomically) {
  testing::TemporaryFolder documents;
  const std::filesystem::path file = documents.path() / "specimen.txt";
  ManagedObject& specimen = insert("Specimen");
  ASSERT_TRUE(writeRuvTxtDocument(specimen, file).has_value());
  const std::string first = testing::fileText(file);
  EXPECT_EQ(first, testing::ruvTxtDocumentText(specimen));

  set(specimen, "label", std::string(8000, 'x'));
  // The lambda confines the size limit to this one write. The 8,000 characters of the label go far
  // beyond 1,024 bytes, so the write fails partway, and the limit is gone again before the checks.
  Expected<void> written = [&] {
    testing::FileSizeLimitScope limit(1024);
    return writeRuvTxtDocument(specimen, file);
  }();
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(testing::fileText(file), first) << "a failed write leaves the old file";
  // A single entry shows that the failed write left no temporary file next to the old one.
  EXPECT_THAT(testing::folderEntries(documents.path()), ElementsAre("specimen.txt"));
  // A missing parent folder is an error; it is not created.
  EXPECT_FALSE(writeRuvTxtDocument(specimen, documents.path() / "missing" / "x.txt").has_value());
}

// The stored identification entities through the generic layer alone (their relationships are
// registered by their own exchange).
TEST(RuvTxtDocumentOfStoredEntities, ProteinGroupAndSearchResult) {
  testing::TestProcessDelegate delegate;
  delegate.openStore(tessivaneModel());
  ManagedObjectContext& context = delegate.managedObjectContext();
  auto* group = *context.insertNewObject<ProteinGroup>("ProteinGroup");
  group->setName("group");
  group->setNumberOfProteins(3);
  group->setO18LabellingDegree(0.975);
  group->setObjectStoreMember(true);
  // The number of peptides was never set, so its cell stays empty between the name and the 3, and
  // the later values keep their columns.
  EXPECT_EQ(testing::ruvTxtDocumentText(*group),
            std::string(leadingHeader) + "\tname\tnumberOfPeptides\tnumberOfProteins\to18LabellingDegree\tobjectStoreMember\r" +
                "ProteinGroup\t\t\tgroup\t\t3\t0.975\ttrue\r" + "\t\t\t\r");

  auto* result = *context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
  result->setDatabaseSearchResultName("F001");
  const std::string document = testing::ruvTxtDocumentText(*result);
  EXPECT_THAT(testing::ruvTxtCells(document).front(),
              ElementsAre("Object", "Container", "Container-Object Relationship", "databaseSearchResultName",
                          "destinedForDeletion", "idTag", "numberOfPeptides", "numberOfProteins", "rawFileName",
                          "resultURLString", "typeOfSearchEngine"));
  // A new search result is given its ID tag on insertion.
  ASSERT_TRUE(result->idTag().has_value());
  // The leading carriage return ties the match to the start of a line. Behind the tag come five
  // empty cells, from numberOfPeptides to typeOfSearchEngine, so the expected text covers the line
  // to its end.
  EXPECT_THAT(document, HasSubstr("\rDatabaseSearchResult\t\t\tF001\tfalse\t" + result->idTag()->string() + "\t\t\t\t\t\r"));
}

}  // namespace
}  // namespace tessivane
