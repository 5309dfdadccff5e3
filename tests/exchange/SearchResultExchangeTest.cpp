// Search results with their protein and peptide identifications in both exchange formats: the
// documents written, the container stack's walk through a search result's lines, the ion lines of
// bad documents, and round trips of a result made here into a second store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "IdentificationExchangeTestSupport.h"
#include "platform/core/Base64.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvTxtErrors.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/RuvTxtText.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/XMLExportable.h"

namespace tessivane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Eight columns, counted from 0: the three fixed ones, then one value column for each entity and
// the two ion columns. The documents built on this header place their values by counting tabs, so
// a search result's name needs three tabs before it, an accession four, a sequence five and an m/z
// value six. A column added or moved here shifts every hand-written line in the tests below.
constexpr std::string_view searchResultHeader = "Object\tContainer\tContainer-Object Relationship\t"
                                                "databaseSearchResultName\tproteinAccession\tsequence\tm/z\tintensity";

// Matches are counted without overlap, as each search resumes behind the previous match. The part
// must not be empty: an empty one is found again at the same position and the loop would not end.
std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The code of the system's error under a reader error; 0 for success.
std::int64_t readerErrorCode(const Expected<void>& result) {
  if (result) return 0;
  // A reader error that carries no underlying error gives -1, which keeps it apart from both
  // success and the codes the cases expect.
  const Error* reason = RuvTxtImporterError::underlyingError(result.error());
  return reason != nullptr ? reason->code() : -1;
}

// Helpers for both directions. makeResult, addProtein and addPeptide build a search result top
// down, ruvXMLText and ruvTxtText collect what the writers emit, and walk steps the importer
// through a text line by line into the second context.
class SearchResultExchangeTest : public IdentificationExchangeTest {
protected:
  DatabaseSearchResult* makeResult(std::string name) {
    auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult");
    result->setDatabaseSearchResultName(std::move(name));
    return result;
  }
  // Linked from the search result's side. Call this before addPeptide, which asks the protein for
  // its search result.
  ProteinID* addProtein(DatabaseSearchResult& result, std::string accession) {
    auto* protein = insert<ProteinID>("ProteinID");
    protein->setProteinAccession(std::move(accession));
    EXPECT_TRUE(result.mutableProteinID().insert(protein).has_value());
    return protein;
  }
  // Leaving out ionData makes a peptide with absent ion data, which differs from empty data:
  // absent data writes no ionData element in ruvXML.
  PeptideID* addPeptide(ProteinID& protein, std::string sequence, std::optional<Data> ionData = std::nullopt) {
    auto* peptide = insert<PeptideID>("PeptideID");
    peptide->setSequence(std::move(sequence));
    peptide->setIonData(std::move(ionData));
    // The peptide takes whatever search result the protein has at this moment, so a protein not
    // yet linked to one would pass on null. The link to the protein itself follows separately
    // below.
    peptide->setDatabaseSearchResult(protein.databaseSearchResult());
    EXPECT_TRUE(protein.mutablePeptideID().insert(peptide).has_value());
    return peptide;
  }

  std::string ruvXMLText(ManagedObject& object) {
    std::string text;
    // The writer delivers the document in pieces, which are appended in the order they come;
    // returning an empty success tells it to go on. A failed write is reported as a test failure,
    // but the text gathered until then is still returned.
    EXPECT_TRUE(writeRuvXMLDocument(object, [&](std::string_view piece) -> Expected<void> {
                  text += piece;
                  return {};
                }).has_value());
    return text;
  }
  std::string ruvTxtText(ManagedObject& object) {
    std::string text;
    EXPECT_TRUE(writeRuvTxtDocument(object, [&](std::string_view piece) -> Expected<void> {
                  text += piece;
                  return {};
                }).has_value());
    return text;
  }

  // Steps through text, recording the stack after each line.
  std::vector<std::vector<std::string>> walk(std::string text) {
    // Kept in the fixture rather than in a local variable, so that a test can ask
    // stepping_->root() for the objects after the walk. A second walk replaces the importer, and
    // root() then answers for the new one.
    stepping_ = std::make_unique<SteppingRuvTxtImporter>(secondContext(), std::move(text));
    std::vector<std::vector<std::string>> stacks;
    // The first line is read by its own call and has to come before readNextLine. Its stack is
    // recorded too, so the first entry of the answer shows the state after the search result's
    // line.
    EXPECT_TRUE(stepping_->readFirstLine().has_value());
    stacks.push_back(stepping_->stackNames());
    for (;;) {
      Expected<bool> read = stepping_->readNextLine();
      // GoogleTest evaluates the streamed message only when the expectation fails, so error() is
      // not called on a successful read.
      EXPECT_TRUE(read.has_value()) << read.error().message();
      // A failed read ends the loop as well as a false answer, which marks the end. Neither
      // records a stack, so the closing line of tabs adds no entry.
      if (!read || !*read) break;
      stacks.push_back(stepping_->stackNames());
    }
    return stacks;
  }

  std::unique_ptr<SteppingRuvTxtImporter> stepping_;
};

// Compares counts and positions in the written text instead of the whole document, so that
// attributes other than the ones under test can change without touching this test.
TEST_F(SearchResultExchangeTest, RuvXMLNestsProteinAndPeptideIdentificationsWithIonDataInBase64) {
  DatabaseSearchResult* empty = makeResult("Empty");
  // A search result without proteins gets no container at all, not an empty one. The name is
  // searched without brackets to catch any form of the tag.
  EXPECT_THAT(ruvXMLText(*empty), Not(HasSubstr("proteinIDs")));

  DatabaseSearchResult* result = makeResult("F001");
  ProteinID* withPeptides = addProtein(*result, "P1");
  // Two pairs of doubles, 32 bytes in all, which the Base64 check below expects unchanged.
  const Data ions = ionRecords({{1.0, 1e-5}, {250.5, 3000.0}});
  addPeptide(*withPeptides, "AAK", ions);
  addPeptide(*withPeptides, "CCK");
  addProtein(*result, "P2");
  const std::string text = ruvXMLText(*result);
  EXPECT_EQ(occurrences(text, "<proteinIDs>"), 1u);
  // The bracket is left open because the element may carry XML attributes. The search is
  // case-sensitive, so the container <proteinIDs> is not counted among the two; the same holds for
  // PeptideID below.
  EXPECT_EQ(occurrences(text, "<ProteinID"), 2u);
  EXPECT_EQ(occurrences(text, "<peptideIDs>"), 1u) << "no container for the protein without peptides";
  EXPECT_EQ(occurrences(text, "<PeptideID"), 2u);
  EXPECT_THAT(text, HasSubstr("<ionData>" + encodeBase64(ions) + "</ionData>"));
  EXPECT_EQ(occurrences(text, "<ionData>"), 1u) << "a peptide without ion data writes none";
  // A missing container would give npos and pass this comparison, so it depends on the count of 1
  // checked above.
  EXPECT_LT(text.find("</databaseSearchResultName>"), text.find("<proteinIDs>")) << "the container comes last";

  const XMLExportable* exportable = xmlExportable(*result);
  ASSERT_NE(exportable, nullptr);
  EXPECT_EQ(exportable->objectName(*result), "F001");
  EXPECT_EQ(exportable->kindOfObject(*result), "Database Search Result");
}

// Every value stands under its own header column, the columns follow the search result's in the
// order the entities are met, and the ion numbers take their shortest form.
TEST_F(SearchResultExchangeTest, RuvTxtLinesPlaceEveryValueUnderItsColumn) {
  DatabaseSearchResult* result = makeResult("F001");
  ProteinID* protein = addProtein(*result, "P1");
  // The second argument adds 8 bytes behind the two pairs: 2 * 16 + 8 = 40 bytes, half a pair too
  // many. Those 8 bytes must not turn into an ion line.
  PeptideID* peptide = addPeptide(*protein, "AAK", ionRecords({{1.0, 1e-5}, {250.5, 3000.25}}, 8));
  peptide->setCharge(2);
  const std::string text = ruvTxtText(*result);
  const std::vector<std::string_view> lines = splitRuvTxtLines(text);
  // Header, search result, protein, peptide, two ion lines, the line of tabs, and the empty piece
  // behind the last line end make eight. This is an ASSERT because the checks below index up to
  // lines[7].
  ASSERT_EQ(lines.size(), 8u) << text;
  const RuvTxtCells header = splitRuvTxtCells(lines[0]);
  // The search starts at from, so that a column of the same name belonging to an earlier entity is
  // passed over, yet the answer counts from the start of the header. A name that is not found
  // gives header.size().
  const auto column = [&](std::string_view name, std::size_t from = 0) {
    auto found = std::find(header.begin() + static_cast<std::ptrdiff_t>(from), header.end(), name);
    return static_cast<std::size_t>(found - header.begin());
  };
  const auto cell = [&](std::size_t line, std::size_t index) {
    RuvTxtCells cells = splitRuvTxtCells(lines[line]);
    return index < cells.size() ? std::string(cells[index]) : std::string("<none>");
  };
  const std::size_t proteinColumns = column("idNumber");  // the first protein identification column
  const std::size_t peptideColumns = column("calculatedMass");
  // Three fixed columns take indexes 0 to 2 and the eight attributes 3 to 10, so the first protein
  // column is number 11.
  EXPECT_EQ(proteinColumns, 3u + 8u) << "the search result's eight written attributes come first";
  EXPECT_LT(proteinColumns, peptideColumns);
  EXPECT_LT(peptideColumns, column("m/z"));
  EXPECT_EQ(column("intensity"), column("m/z") + 1);
  EXPECT_EQ(column("intensity"), header.size() - 1) << "the ion columns close the header";

  EXPECT_EQ(cell(1, 0), "DatabaseSearchResult");
  EXPECT_EQ(cell(1, column("databaseSearchResultName")), "F001");
  // Looks for the accession anywhere in the line first; the check through column() below then ties
  // it to its place among the protein columns.
  EXPECT_THAT(splitRuvTxtCells(lines[2]), ::testing::Contains("P1"));
  const std::string_view proteinStart = "ProteinID\tDatabaseSearchResult\tproteinID\t";
  EXPECT_EQ(lines[2].substr(0, proteinStart.size()), proteinStart);
  EXPECT_EQ(cell(2, column("proteinAccession", proteinColumns)), "P1");
  const std::string_view peptideStart = "PeptideID\tProteinID\tpeptideID\t";
  EXPECT_EQ(lines[3].substr(0, peptideStart.size()), peptideStart);
  EXPECT_EQ(cell(3, column("sequence", peptideColumns)), "AAK");
  EXPECT_EQ(cell(3, column("charge", peptideColumns)), "2");
  // Exactly as many tabs as the index of the m/z column must precede the value: one after ionData,
  // two after PeptideID and index - 3 more. With m/z at index 6 that is 1 + 2 + 3 = 6. The numbers
  // show the shortest form: 1.0 keeps its decimal part and 1e-5 gets a two-digit exponent.
  EXPECT_EQ(lines[4], "ionData\tPeptideID\t\t" + std::string(column("m/z") - 3, '\t') + "1.0\t1e-05");
  EXPECT_EQ(cell(5, column("m/z")), "250.5");
  EXPECT_EQ(cell(5, column("intensity")), "3000.25");
  EXPECT_EQ(lines[6], "\t\t\t") << "the last 8 bytes of 40 give no line";
  // The text ends with a line end, so splitting leaves one empty piece behind it.
  EXPECT_EQ(lines[7], "");

  DatabaseSearchResult* empty = makeResult("Empty");
  const std::string emptyText = ruvTxtText(*empty);
  const std::vector<std::string_view> emptyLines = splitRuvTxtLines(emptyText);
  // With no protein or peptide met, the header stops after the search result's own columns, 3 + 8
  // = 11 cells, and has no ion columns either.
  ASSERT_EQ(emptyLines.size(), 4u);
  EXPECT_EQ(splitRuvTxtCells(emptyLines[0]).size(), 3u + 8u);
}

// The walk of a search result: A with two peptide identifications, B without, C with one.
TEST_F(SearchResultExchangeTest, TheContainerStackFollowsSearchResultProteinAndPeptideIdentifications) {
  // Each recorded stack already takes the following line into account. After CCK the stack is down
  // to R, because the next line, B, belongs to the search result; after AAK protein A stays,
  // because CCK still needs it. B is followed by C and so never shows in a stack. The closing line
  // of tabs ends the walk, which leaves seven stacks for eight lines after the header.
  const std::vector<std::vector<std::string>> stacks = walk(std::string(searchResultHeader) +
                                                            "\r"
                                                            "DatabaseSearchResult\t\t\tR\r"
                                                            "ProteinID\tDatabaseSearchResult\tproteinID\t\tA\r"
                                                            "PeptideID\tProteinID\tpeptideID\t\t\tAAK\r"
                                                            "PeptideID\tProteinID\tpeptideID\t\t\tCCK\r"
                                                            "ProteinID\tDatabaseSearchResult\tproteinID\t\tB\r"
                                                            "ProteinID\tDatabaseSearchResult\tproteinID\t\tC\r"
                                                            "PeptideID\tProteinID\tpeptideID\t\t\tDDK\r"
                                                            "\t\t\t\r");
  EXPECT_THAT(stacks, ElementsAre(ElementsAre("DatabaseSearchResult=R"),
                                  ElementsAre("DatabaseSearchResult=R", "ProteinID=A"),
                                  ElementsAre("DatabaseSearchResult=R", "ProteinID=A"),
                                  ElementsAre("DatabaseSearchResult=R"),  // popped before B
                                  ElementsAre("DatabaseSearchResult=R"),  // B pops itself before C
                                  ElementsAre("DatabaseSearchResult=R", "ProteinID=C"),
                                  ElementsAre("DatabaseSearchResult=R", "ProteinID=C")));
  auto* result = dynamic_cast<DatabaseSearchResult*>(stepping_->root());
  ASSERT_NE(result, nullptr);
  std::map<std::string, std::vector<std::string>> peptidesByProtein;
  for (ProteinID* protein : result->proteinID()) {
    // Indexing creates the entry even for a protein without peptides, so B appears with an empty
    // list and a lost B would be noticed.
    std::vector<std::string>& sequences = peptidesByProtein[protein->proteinAccession().value_or("")];
    for (PeptideID* peptide : protein->peptideID()) sequences.push_back(peptide->sequence().value_or(""));
    // Sorted so that the comparison does not depend on the order in which the relationship lists
    // its peptides.
    std::ranges::sort(sequences);
  }
  EXPECT_EQ(peptidesByProtein, (std::map<std::string, std::vector<std::string>>{
                                   {"A", {"AAK", "CCK"}}, {"B", {}}, {"C", {"DDK"}}}));
  EXPECT_EQ(result->peptideID().size(), 3u) << "every peptide identification gets the search result";
}

// A peptide identification line without container cell is linked to nothing, raises no error and
// still hands the search result on; a line right below the protein identification's gets it first.
TEST_F(SearchResultExchangeTest, PeptideIdentificationsTakeTheSearchResultAlongTheirLines) {
  // AAK stands directly below protein A but has empty container and relationship cells, while CCK
  // names both. Only CCK may end up under the protein, yet both must reach the search result.
  walk(std::string(searchResultHeader) +
       "\r"
       "DatabaseSearchResult\t\t\tR\r"
       "ProteinID\tDatabaseSearchResult\tproteinID\t\tA\r"
       "PeptideID\t\t\t\t\tAAK\r"
       "PeptideID\tProteinID\tpeptideID\t\t\tCCK\r"
       "\t\t\t\r");
  auto* result = dynamic_cast<DatabaseSearchResult*>(stepping_->root());
  ASSERT_NE(result, nullptr);
  std::vector<std::string> sequences;
  for (PeptideID* peptide : result->peptideID()) {
    sequences.push_back(peptide->sequence().value_or(""));
    // AAK has no protein and CCK has one. That AAK is listed under the search result at all shows
    // that this link does not depend on the protein link.
    EXPECT_EQ(peptide->proteinID().size(), peptide->sequence() == "AAK" ? 0u : 1u);
  }
  std::ranges::sort(sequences);
  EXPECT_THAT(sequences, ElementsAre("AAK", "CCK"));
}

// One document and what is expected of it. With code 0 the import must succeed and give ions; with
// another code it must fail with that code, and ions is not looked at. The defaults of header and
// resultLine let most cases state only their ion lines.
struct IonLinesCase {
  std::string name;
  std::string lines;  // after the header and the search result's, protein's and peptide's lines
  std::vector<std::pair<double, double>> ions;
  std::int64_t code = 0;
  std::string header = std::string(searchResultHeader);
  std::string resultLine = "DatabaseSearchResult\t\t\tR";
};

// Ion lines of bad documents: skipped pairs keep the order of the others, runs that end the text,
// lines too short, and a header without an "m/z" column.
TEST_F(SearchResultExchangeTest, IonLinesOfBadDocuments) {
  // In the first case "abc" drops its whole pair and 4e2 is read as 400, so two pairs remain in
  // order. In the second, the blank before 2 drops the first pair and the line with only 7 has no
  // intensity cell, which leaves 8 and 9. The last case puts m/z at index 3, before the sequence
  // at index 5, and must fail as if the column were absent; its result line is shortened so that
  // no name falls under m/z.
  const std::vector<IonLinesCase> cases{
      {"m/z not a number", "ionData\tPeptideID\t\t\t\t\t1.0\t2\rionData\tPeptideID\t\t\t\t\tabc\t3\r"
                           "ionData\tPeptideID\t\t\t\t\t4e2\t5.5\r\t\t\t\r",
       {{1.0, 2.0}, {400.0, 5.5}}},
      {"intensity with blanks, line too short", "ionData\tPeptideID\t\t\t\t\t1\t 2\rionData\tPeptideID\t\t\t\t\t7\r"
                                                "ionData\tPeptideID\t\t\t\t\t8\t9\r\t\t\t\r",
       {{8.0, 9.0}}},
      {"run to the end of the text", "ionData\tPeptideID\t\t\t\t\t1.5\t2.5\rionData\tPeptideID\t\t\t\t\t3.5\t4.5",
       {{1.5, 2.5}, {3.5, 4.5}}},
      {"no pair converts", "ionData\tPeptideID\t\t\t\t\tx\ty\r\t\t\t\r", {}},
      {"no m/z column", "ionData\tPeptideID\t\t\t\t\t1\t2\r\t\t\t\r", {}, ruvtxt::unknownEntityCode,
       "Object\tContainer\tContainer-Object Relationship\tdatabaseSearchResultName\tproteinAccession\tsequence\tx\ty"},
      {"m/z only before the peptide's first value", "ionData\tPeptideID\t\t\t\t\t1\t2\r\t\t\t\r", {},
       ruvtxt::unknownEntityCode,
       "Object\tContainer\tContainer-Object Relationship\tm/z\tproteinAccession\tsequence\tx\ty",
       "DatabaseSearchResult\t\t"},
  };
  for (const IonLinesCase& test : cases) {
    SCOPED_TRACE(test.name);
    const std::filesystem::path document =
        documentOf(test.header + "\r" + test.resultLine +
                       "\rProteinID\tDatabaseSearchResult\tproteinID\t\tA\r"
                       "PeptideID\tProteinID\tpeptideID\t\t\tAAK\r" +
                       test.lines,
                   "ions.ruvTxt");
    Expected<ManagedObject*> root = readRuvTxt(document);
    if (test.code != 0) {
      ASSERT_FALSE(root.has_value());
      // The failed read is rewrapped as Expected<void>, the type readerErrorCode takes.
      EXPECT_EQ(readerErrorCode(unexpected(root.error())), test.code);
      EXPECT_THAT(RuvTxtImporterError::underlyingError(root.error())->message(), HasSubstr("ionData"));
      continue;
    }
    ASSERT_TRUE(root.has_value()) << root.error().message();
    auto* result = dynamic_cast<DatabaseSearchResult*>(*root);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->peptideID().size(), 1u);
    EXPECT_EQ(result->peptideID().front()->ionData(), std::optional<Data>(ionRecords(test.ions)))
        << "empty data, not absent data, when no pair converts";
  }
}

// In ruvXML a peptide identification element is restored with its XML attributes, belongs to its
// protein identification and its search result, and keeps absent ion data absent.
TEST_F(SearchResultExchangeTest, RuvXMLPeptideIdentificationsBelongToTheirProteinAndSearchResult) {
  // The peptide elements are nested in their protein and say nothing of the search result, so that
  // link can only come from the reader. "stray text" and "dropped" stand between elements, outside
  // any attribute's element, and must neither stop the read nor show up in a value. Score and
  // charge come as XML attributes, the names and sequences as child elements.
  const std::filesystem::path document = documentOf(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<ruvXML documentType=\"Tessivane XML\">\n"
      "<DatabaseSearchResult numberOfProteins=\"1\"><databaseSearchResultName>R</databaseSearchResultName>\n"
      "stray text<proteinIDs><ProteinID score=\"12.5\"><proteinAccession>A</proteinAccession>dropped"
      "<peptideIDs><PeptideID charge=\"3\"><sequence>AAK</sequence></PeptideID>"
      "<PeptideID><sequence>CCK</sequence><ionData>" +
          encodeBase64(ionRecords({{1.0, 2.0}})) +
          "</ionData></PeptideID></peptideIDs></ProteinID></proteinIDs></DatabaseSearchResult>\n"
          "</ruvXML>\n",
      "result.ruvXML");
  Expected<ManagedObject*> root = readRuvXML(document);
  ASSERT_TRUE(root.has_value()) << root.error().message();
  auto* result = dynamic_cast<DatabaseSearchResult*>(*root);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->databaseSearchResultName(), "R");
  ASSERT_EQ(result->proteinID().size(), 1u);
  ProteinID* protein = result->proteinID().front();
  EXPECT_EQ(protein->proteinAccession(), std::optional<std::string>("A"));
  EXPECT_EQ(protein->score(), std::optional<double>(12.5));
  ASSERT_EQ(protein->peptideID().size(), 2u);
  EXPECT_EQ(result->peptideID().size(), 2u);
  for (PeptideID* peptide : protein->peptideID()) {
    EXPECT_EQ(peptide->databaseSearchResult(), result);
    // The two peptides are told apart by sequence, not by position. AAK has no ionData element and
    // must have no value afterwards, not empty data.
    if (peptide->sequence() == "AAK") {
      EXPECT_EQ(peptide->charge(), std::optional<std::int32_t>(3));
      EXPECT_FALSE(peptide->ionData().has_value());
    } else {
      EXPECT_EQ(peptide->ionData(), std::optional<Data>(ionRecords({{1.0, 2.0}})));
    }
  }
}

// A search result made here goes out in both formats and comes back equal; a peptide identification
// of two protein identifications comes back as two, each linked to the search result.
TEST_F(SearchResultExchangeTest, RoundTripsInBothFormatsDuplicateASharedPeptideIdentification) {
  DatabaseSearchResult* result = makeResult("Round trip");
  result->setTypeOfSearchEngine("Mascot");
  ProteinID* first = addProtein(*result, "P1");
  first->setScore(1e-9);
  first->setProteinDescription("A tab\tgoes as a blank in ruvTxt");
  ProteinID* second = addProtein(*result, "P2");
  // Numbers that are easily lost on the way through text: 0.1 has no exact binary form, 1e300 lies
  // near the upper end of double, 5e-324 is its smallest positive value, and -0.0 equals 0.0 but
  // differs from it in its sign bit.
  PeptideID* shared = addPeptide(*first, "SHAREDK", ionRecords({{100.125, 1.0}, {0.1, 1e300}, {-0.0, 5e-324}}));
  shared->setExpectationValue(3.5e-12);
  // The same object now belongs to P1 and P2. The source has two peptides, but both documents nest
  // peptides under proteins, so SHAREDK is written once for each protein and with ONLYK three come
  // back.
  ASSERT_TRUE(second->mutablePeptideID().insert(shared).has_value());
  addPeptide(*second, "ONLYK");
  addProtein(*result, "P3");

  for (const bool xml : {true, false}) {
    SCOPED_TRACE(xml ? "ruvXML" : "ruvTxt");
    const std::filesystem::path document = path(xml ? "result.ruvXML" : "result.ruvTxt");
    ASSERT_TRUE((xml ? writeRuvXMLDocument(*result, document) : writeRuvTxtDocument(*result, document)).has_value());
    Expected<ManagedObject*> root = xml ? readRuvXML(document) : readRuvTxt(document);
    ASSERT_TRUE(root.has_value()) << root.error().message();
    // Both dumps of a pass must use the same choice of attributes, or they would differ even after
    // a faultless round trip.
    const DumpedAttributes attributes = xml ? DumpedAttributes::all : DumpedAttributes::ruvTxt;
    std::string expected = canonicalDump(*result, attributes);
    if (!xml) {
      const std::string tabbed = "tab\tgoes";
      // A tab separates cells in ruvTxt, so the one in the description comes back as a blank and
      // the expected dump is adjusted to match. The text must occur in the dump: replace throws
      // std::out_of_range when find gives npos.
      expected.replace(expected.find(tabbed), tabbed.size(), "tab goes");
    }
    EXPECT_EQ(canonicalDump(**root, attributes), expected);
    auto* read = dynamic_cast<DatabaseSearchResult*>(*root);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->peptideID().size(), 3u) << "the shared peptide identification comes back twice";
    for (PeptideID* peptide : read->peptideID()) EXPECT_EQ(peptide->proteinID().size(), 1u);
    // Clears the ruvXML copy out of the second store before the ruvTxt pass reads its own.
    ASSERT_TRUE(secondContext().deleteObject(read).has_value());
  }
}

}  // namespace
}  // namespace tessivane::testing
