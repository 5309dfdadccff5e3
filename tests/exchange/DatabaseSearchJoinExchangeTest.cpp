// Search groups with their joined protein and peptide identifications in both exchange formats: the
// documents written, a round trip of imported search results joined here, and the cells and
// elements a writer of ours would not make.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "ExchangeTestModel.h"
#include "IdentificationExchangeTestSupport.h"
#include "SearchResultFixtureImport.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "support/TestData.h"
#include "exchange/RuvTxtAttributeRows.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvTxtEntityReaders.h"
#include "exchange/RuvXMLDocumentWriter.h"

namespace tessivane::testing {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

using Cells = std::vector<std::string>;

// Copies every attribute that can be set; a joined identification starts as a copy of its source.
void copyJoinedAttributes(ManagedObject& from, ManagedObject& to) {
  // Walks the attributes of the source's entity only. Relationships are not copied, so the caller
  // has to set the links of the copy, and an attribute that just the target has keeps its value.
  for (const AttributeDescription* attribute : from.entity().attributes()) {
    Expected<PropertyValue> value = from.valueForKey(attribute->name());
    if (value) (void)to.setValueForKey(attribute->name(), *value);  // derived attributes refuse: not copied
  }
}

// Sorted, because no order of the linked results is relied on. Duplicates are kept, so two linked
// results of the same name show up as two entries.
std::vector<std::string> searchResultNames(const DatabaseSearchJoin& join) {
  std::vector<std::string> names;
  for (const DatabaseSearchResult* result : join.databaseSearchResults())
    names.push_back(result->databaseSearchResultName());
  std::ranges::sort(names);
  return names;
}

// Splits a names cell at its semicolons and keeps empty pieces: A;;B gives three names, one of
// them empty. A stray separator in a written cell therefore fails the comparison instead of
// vanishing.
std::vector<std::string> splitNames(std::string_view cell) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // Each turn takes a piece that ends at a semicolon. What follows the last semicolon is added
  // after the loop, so a cell without any still gives one name.
  for (std::size_t end; (end = cell.find(';', start)) != std::string_view::npos; start = end + 1)
    names.emplace_back(cell.substr(start, end - start));
  names.emplace_back(cell.substr(start));
  std::ranges::sort(names);
  return names;
}

// Builds search groups by hand and offers two contexts to work with: the groups to be written are
// made in context(), while the tests that read hand-written documents without naming a context
// look for stored objects in secondContext().
class DatabaseSearchJoinExchangeTest : public IdentificationExchangeTest {
protected:
  // Without a second argument the result goes into context(). Nothing is saved here; a test that
  // needs the result in the store saves afterwards.
  DatabaseSearchResult* makeResult(std::string name, ManagedObjectContext* in = nullptr) {
    ManagedObjectContext& target = in != nullptr ? *in : context();
    Expected<DatabaseSearchResult*> result = target.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    EXPECT_TRUE(result.has_value());
    (*result)->setDatabaseSearchResultName(std::move(name));
    return *result;
  }

  // A joined copy of protein in join, with joined copies of its peptide identifications.
  ProteinIDJoined* joinProtein(DatabaseSearchJoin& join, ProteinID& protein) {
    auto* joined = insert<ProteinIDJoined>("ProteinIDJoined");
    copyJoinedAttributes(protein, *joined);
    // The group has to be set before the peptides are added, because addJoinedPeptide takes each
    // peptide's group from the protein. The other way round the peptides would get no group.
    joined->setDatabaseSearchJoin(&join);
    // Copies are made of the source's peptides, while the source protein keeps its own, so an
    // imported result stays unchanged as the reference for later comparisons.
    for (PeptideID* peptide : protein.peptideID()) addJoinedPeptide(*joined, *peptide);
    return joined;
  }

  // Links the copy twice, to its protein and to the protein's group. The source needs no protein
  // of its own, and its relationships do not come along.
  PeptideIDJoined* addJoinedPeptide(ProteinIDJoined& protein, PeptideID& source) {
    auto* joined = insert<PeptideIDJoined>("PeptideIDJoined");
    copyJoinedAttributes(source, *joined);
    joined->setProteinIDJoined(&protein);
    joined->setDatabaseSearchJoin(protein.databaseSearchJoin());
    return joined;
  }

  // A group "G" of the results "A" and "B": the joined protein "P1" with two joined peptides, one
  // with two and a half ion records, and a plain peptide identification that does not travel; the
  // joined protein "P2" without peptides.
  DatabaseSearchJoin& makeSmallJoin() {
    auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
    join->setName("G");
    join->setObjectStoreMember(true);
    // The two results carry only a name, which is all that the names column of the text format
    // shows of them.
    for (std::string name : {"A", "B"})
      EXPECT_TRUE(join->mutableDatabaseSearchResults().insert(makeResult(name)).has_value());
    auto* p1 = insert<ProteinIDJoined>("ProteinIDJoined");
    p1->setProteinAccession("P1");
    p1->setDatabaseSearchJoin(join);
    // Serves only as the source for the joined copy and is attached to no protein, so it has no
    // way into a document.
    auto* withIons = insert<PeptideID>("PeptideID");
    withIons->setSequence("IONS");
    // The data ends in the middle of a third record. The text test expects two ion lines from it,
    // so an incomplete tail must not produce a line.
    withIons->setIonData(ionRecords({{100.5, 7.0}, {200.25, 1e-05}}, 8));
    addJoinedPeptide(*p1, *withIons);
    auto* plain = insert<PeptideID>("PeptideID");
    plain->setSequence("NOIONS");
    addJoinedPeptide(*p1, *plain);
    // The same identification now hangs on P1 twice: as a joined copy and, through the
    // relationship of plain peptides, as itself. A writer that followed the second path would
    // produce one peptide too many.
    EXPECT_TRUE(p1->mutablePeptideID().insert(plain).has_value());
    auto* p2 = insert<ProteinIDJoined>("ProteinIDJoined");
    p2->setProteinAccession("P2");
    p2->setDatabaseSearchJoin(join);
    EXPECT_TRUE(context().save().has_value());
    return *join;
  }

  // Leaves subentities out, so a ProteinIDJoined is not counted as a ProteinID. A failed fetch
  // gives 9999 and not 0, since 0 is a count that some tests expect and would hide the failure.
  std::size_t ownCount(ManagedObjectContext& in, std::string_view entityName) {
    Expected<std::size_t> count =
        in.countForFetchRequest({.entityName = std::string(entityName), .includesSubentities = false});
    return count.value_or(9999);
  }
};

TEST_F(DatabaseSearchJoinExchangeTest, RuvTxtLinesOfTheGroupItsJoinedProteinsPeptidesAndIons) {
  DatabaseSearchJoin& join = makeSmallJoin();
  ASSERT_TRUE(writeRuvTxtDocument(join, path("join.ruvTxt")).has_value());
  const std::vector<Cells> lines = ruvTxtCells(fileText(path("join.ruvTxt")));
  ASSERT_EQ(lines.size(), 9u) << "header, group, two proteins, two peptides, two ion lines, closing line";

  const Cells& header = lines[0];
  // The number of columns is the number of tabs in the header row plus one.
  const std::size_t groupColumns =
      static_cast<std::size_t>(std::ranges::count(ruvTxtHeaderRow(join.entity()), '\t')) + 1;
  // Three leading columns for object, container and relationship come first, then the group's own.
  // With four group columns, at indexes 3 to 6, the names column would be at index 7.
  const std::size_t namesColumn = 3 + groupColumns;
  // Makes sure that the names column and at least two more exist before the header is indexed and
  // its last two cells are taken.
  ASSERT_GT(header.size(), namesColumn + 2);
  EXPECT_EQ(header[namesColumn], "Database Search Results");
  EXPECT_THAT(Cells(header.end() - 2, header.end()), ElementsAre("m/z", "intensity"));
  // The group's line stops at its names cell; it is not padded out to the columns of proteins,
  // peptides and ions.
  EXPECT_THAT(lines[1], SizeIs(namesColumn + 1));
  EXPECT_THAT(splitNames(lines[1].back()), ElementsAre("A", "B"));

  // A multiset, because the order of proteins and peptides is not fixed while the number of lines
  // of each kind must be right.
  std::multiset<Cells> leading;
  // Starts after the header and the group, and the bound i + 1 leaves out the closing line.
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    leading.insert(Cells(lines[i].begin(), lines[i].begin() + 3));
    // The indent of every line below the group counts the group's columns and its names column.
    EXPECT_THAT(Cells(lines[i].begin() + 3, lines[i].begin() + namesColumn + 1), Each(IsEmpty())) << i;
  }
  EXPECT_EQ(leading, (std::multiset<Cells>{{"ProteinIDJoined", "DatabaseSearchJoin", "proteinIDsJoined"},
                                           {"ProteinIDJoined", "DatabaseSearchJoin", "proteinIDsJoined"},
                                           {"PeptideIDJoined", "ProteinIDJoined", "peptideIDsJoined"},
                                           {"PeptideIDJoined", "ProteinIDJoined", "peptideIDsJoined"},
                                           {"ionData", "PeptideIDJoined", ""},
                                           {"ionData", "PeptideIDJoined", ""}}))
      << "the plain peptide identification of P1 is not written";
  // Ion values sit in the last two cells of their line. Here the order does count: the lines must
  // follow the order of the records in the ion data.
  std::vector<Cells> ions;
  for (const Cells& line : lines)
    if (line[0] == "ionData") ions.push_back(Cells(line.end() - 2, line.end()));
  EXPECT_THAT(ions, ElementsAre(Cells{"100.5", "7.0"}, Cells{"200.25", "1e-05"}));

  // A group with no results and no proteins still gives three lines: header, group and closing
  // line. With nothing below the group, the names column is the last one, and its empty cell is
  // written, so the group's line is as long as the header.
  auto* empty = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  ASSERT_TRUE(writeRuvTxtDocument(*empty, path("empty.ruvTxt")).has_value());
  const std::vector<Cells> emptyLines = ruvTxtCells(fileText(path("empty.ruvTxt")));
  ASSERT_EQ(emptyLines.size(), 3u);
  EXPECT_EQ(emptyLines[0].back(), "Database Search Results") << "the column is always in the header";
  EXPECT_THAT(emptyLines[1], SizeIs(emptyLines[0].size()));
  EXPECT_EQ(emptyLines[1].back(), "");
}

TEST_F(DatabaseSearchJoinExchangeTest, RuvXMLElementHoldsWholeSearchResultsAndJoinedProteins) {
  DatabaseSearchJoin& join = makeSmallJoin();
  // The text is parsed again into elements, so the checks concern structure and not spacing or the
  // way the document is laid out.
  Expected<XMLElement> document = parseElementTree(ruvXMLDocumentText(join));
  ASSERT_TRUE(document.has_value()) << document.error().message();
  const XMLElement* element = document->firstChild("DatabaseSearchJoin");
  ASSERT_NE(element, nullptr);
  std::vector<std::string> children;
  for (const XMLElement& child : element->children()) children.push_back(child.name());
  ASSERT_GE(children.size(), 2u);
  // The two relationships come after the attribute elements, search results before proteins. Only
  // the last two names are compared, so the number of attributes may change without breaking the
  // test.
  EXPECT_THAT(Cells(children.end() - 2, children.end()), ElementsAre("databaseSearchResults", "proteinIDsJoined"));
  const XMLElement* results = element->firstChild("databaseSearchResults");
  EXPECT_THAT(results->children(), SizeIs(2));
  // This format carries each search result as a full element, where the text format writes only
  // its name. That is why reading makes new results here and links stored ones there.
  EXPECT_EQ(results->children().front().name(), "DatabaseSearchResult");
  // Keyed by accession, since the order of the proteins is not fixed. A protein without an
  // accession would appear under a question mark and fail the comparison.
  std::map<std::string, std::vector<std::string>> proteins;
  for (const XMLElement& protein : element->firstChild("proteinIDsJoined")->children()) {
    const XMLElement* accession = protein.firstChild("proteinAccession");
    std::vector<std::string>& inside = proteins[accession != nullptr ? accession->text() : "?"];
    for (const XMLElement& child : protein.children()) {
      if (child.children().empty()) continue;  // an attribute's element
      inside.push_back(child.name());
      // The wrapper's name is followed by the names of its members in one flat list, so P1 gives
      // peptideIDsJoined and then PeptideIDJoined twice.
      for (const XMLElement& peptide : child.children()) inside.push_back(peptide.name());
    }
  }
  EXPECT_THAT(proteins, UnorderedElementsAre(std::pair{std::string("P1"),
                                                       Cells{"peptideIDsJoined", "PeptideIDJoined", "PeptideIDJoined"}},
                                             std::pair{std::string("P2"), Cells{}}))
      << "no plain peptide identifications, no wrapper without members";
}

// Two Mascot results imported and joined here travel in both formats and are read back into the
// same store: ruvXML makes new search results, ruvTxt links the stored ones by their names.
TEST_F(DatabaseSearchJoinExchangeTest, ImportedResultsJoinedHereComeBackFromBothFormatsIntoTheSameStore) {
  SearchResultFixtureImport imports(delegate_.persistentStoreCoordinator(), *delegate_.dataLibrary());
  // The count is kept because the test later checks how many search results the two readers have
  // added to it.
  const std::size_t importedCount = imports.importMascot(fixtureFiles("mascot", ".mascotXML"));
  ASSERT_GE(importedCount, 2u);
  // Emptied before the fetch, so that the context holds nothing from before the import and takes
  // the results from the store.
  context().reset();
  Expected<ObjectList> stored = context().executeFetchRequest({.entityName = "DatabaseSearchResult"});
  ASSERT_TRUE(stored.has_value());
  // The two results with the most protein identifications.
  std::ranges::sort(*stored, std::ranges::greater{}, [](ManagedObject* object) {
    // Sorting in descending order by the number of proteins and keeping two picks the fullest
    // results, which gives the round trip plenty of proteins and peptides to carry.
    return static_cast<DatabaseSearchResult*>(object)->proteinID().size();
  });
  ASSERT_GE(stored->size(), 2u);
  stored->resize(2);

  auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  join->setName("Joined here");
  join->setObjectStoreMember(true);
  // Adds up the joined peptides while the group is built; each copy read back must reach the same
  // total.
  std::size_t joinedPeptides = 0;
  std::set<std::string> names;
  for (ManagedObject* object : *stored) {
    auto* result = static_cast<DatabaseSearchResult*>(object);
    names.insert(result->databaseSearchResultName());
    ASSERT_TRUE(join->mutableDatabaseSearchResults().insert(result).has_value());
    for (ProteinID* protein : result->proteinID())
      joinedPeptides += joinProtein(*join, *protein)->peptideIDsJoined().size();
  }
  // The text format finds results by name alone. If both had the same name, the check that it
  // links exactly these two would mean nothing.
  ASSERT_EQ(names.size(), 2u) << "the results are told apart by name";
  ASSERT_GT(joinedPeptides, 0u);
  ASSERT_TRUE(context().save().has_value());
  // Dumped before any document is read, because the readers work in this same context. Two dumps
  // are needed as the formats are held to different sets of attributes: the XML copy to all of
  // them, the text copy to those of ruvTxt.
  const std::string joinDump = canonicalDump(*join, DumpedAttributes::all);
  const std::string joinTextDump = canonicalDump(*join, DumpedAttributes::ruvTxt);
  std::vector<std::string> resultDumps;
  for (DatabaseSearchResult* result : join->databaseSearchResults())
    resultDumps.push_back(canonicalDump(*result, DumpedAttributes::all));
  // Sorted so that the comparison with the copies does not depend on the order in which a group
  // lists its results.
  std::ranges::sort(resultDumps);

  ASSERT_TRUE(writeRuvTxtDocument(*join, path("join.ruvTxt")).has_value());
  ASSERT_TRUE(writeRuvXMLDocument(*join, path("join.ruvXML")).has_value());

  Expected<ManagedObject*> fromText = readRuvTxt(path("join.ruvTxt"), &context());
  ASSERT_TRUE(fromText.has_value()) << fromText.error().message();
  auto* textJoin = dynamic_cast<DatabaseSearchJoin*>(*fromText);
  ASSERT_NE(textJoin, nullptr);
  EXPECT_EQ(canonicalDump(*textJoin, DumpedAttributes::ruvTxt), joinTextDump);
  std::vector<DatabaseSearchResult*> linked = textJoin->databaseSearchResults();
  // Sorted by pointer value. Equal lists then mean the very same objects, not just results with
  // equal content.
  std::ranges::sort(linked);
  std::vector<DatabaseSearchResult*> original = join->databaseSearchResults();
  std::ranges::sort(original);
  EXPECT_EQ(linked, original) << "ruvTxt links the stored results";

  Expected<ManagedObject*> fromXML = readRuvXML(path("join.ruvXML"), &context());
  ASSERT_TRUE(fromXML.has_value()) << fromXML.error().message();
  auto* xmlJoin = dynamic_cast<DatabaseSearchJoin*>(*fromXML);
  ASSERT_NE(xmlJoin, nullptr);
  EXPECT_EQ(canonicalDump(*xmlJoin, DumpedAttributes::all), joinDump);
  EXPECT_TRUE(xmlJoin->objectStoreMember());
  std::vector<std::string> copiedDumps;
  // Each result of the XML copy must be none of the original objects and yet have the same content
  // as one of them: identity is checked against the pointers, content through the sorted dumps.
  for (DatabaseSearchResult* result : xmlJoin->databaseSearchResults()) {
    EXPECT_EQ(std::ranges::find(original, result), original.end()) << "ruvXML makes new search results";
    copiedDumps.push_back(canonicalDump(*result, DumpedAttributes::all));
  }
  std::ranges::sort(copiedDumps);
  EXPECT_EQ(copiedDumps, resultDumps);
  // The import's count plus two: reading the text added no search result, and reading the XML
  // added one for each of the two joined.
  EXPECT_EQ(ownCount(context(), "DatabaseSearchResult"), importedCount + 2);

  // Both copies must meet the same rules: everything hangs on the group, and the links of plain
  // identifications stay empty.
  for (DatabaseSearchJoin* copy : {textJoin, xmlJoin}) {
    std::size_t peptides = 0;
    for (ProteinIDJoined* protein : copy->proteinIDsJoined()) {
      // The qualified call reads the link that the base class keeps. It must be empty, since a
      // joined protein belongs to the group and not to a single search result.
      EXPECT_EQ(protein->ProteinID::databaseSearchResult(), nullptr);
      EXPECT_TRUE(protein->peptideID().empty());
      for (PeptideIDJoined* peptide : protein->peptideIDsJoined()) {
        EXPECT_EQ(peptide->databaseSearchJoin(), copy) << "handed down from the joined protein";
        EXPECT_EQ(peptide->PeptideID::databaseSearchResult(), nullptr);
        ++peptides;
      }
    }
    EXPECT_EQ(peptides, joinedPeptides);
  }
}

TEST_F(DatabaseSearchJoinExchangeTest, RuvTxtNamesCellLinksEachNamedStoredResultOnce) {
  // Stored and saved in secondContext() because the reads below name no context of their own and
  // are expected to find the results there. B is stored twice, so that one name has two
  // candidates.
  makeResult("A", &secondContext());
  makeResult("B", &secondContext());
  makeResult("B", &secondContext());
  makeResult("", &secondContext());
  ASSERT_TRUE(secondContext().save().has_value());
  struct Case {
    std::string groupCells;
    // The names expected on the group, sorted. A;;A links A once, with the repeat and the empty
    // piece ignored; Z is stored nowhere and links nothing, without making the read fail; a line
    // that ends after G has no names cell at all and is accepted too; a text in the mystery column
    // has no effect.
    std::vector<std::string> linked;
  };
  // The header: "name", "mystery" (no attribute of the group) and the names column.
  for (const Case& c : std::vector<Case>{{"G\t\tA;;A", {"A"}},
                                         {"G\t\t", {}},
                                         {"G\t\tZ", {}},
                                         {"G\t\t;", {}},
                                         {"G\t\tB", {"B"}},
                                         {"G\t\tA;B", {"A", "B"}},
                                         {"G", {}},
                                         {"G\tskipped\tA", {"A"}}}) {
    // Lines end in a carriage return. The group's line leaves its container and relationship cells
    // empty, since it is the outermost object, and a line of empty cells closes the document.
    const std::string text =
        "Object\tContainer\tContainer-Object Relationship\tname\tmystery\tDatabase Search Results\r"
        "DatabaseSearchJoin\t\t\t" +
        c.groupCells + "\r\t\t\t\r";
    Expected<ManagedObject*> read = readRuvTxt(documentOf(text, "names.ruvTxt"));
    ASSERT_TRUE(read.has_value()) << c.groupCells << ": " << read.error().message();
    auto* join = dynamic_cast<DatabaseSearchJoin*>(*read);
    ASSERT_NE(join, nullptr);
    // As the helper keeps duplicates, a cell naming B must give a single B although two such
    // results are stored.
    EXPECT_EQ(searchResultNames(*join), c.linked) << c.groupCells;
    EXPECT_EQ(join->name(), "G");
  }
}

TEST_F(DatabaseSearchJoinExchangeTest, RuvTxtNameHoldingASemicolonIsWrittenAsItStandsAndReadAsTwoNames) {
  auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  // The semicolon is also what separates names in the cell, and the writer does not escape it.
  ASSERT_TRUE(join->mutableDatabaseSearchResults().insert(makeResult("X;Y")).has_value());
  // X and Y are stored as well, so that the two halves of the split name have something to link
  // to. Without them the group read back would have no results, and the split could not be seen.
  makeResult("X");
  makeResult("Y");
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(writeRuvTxtDocument(*join, path("semicolon.ruvTxt")).has_value());
  // Index 1 is the group's line, right after the header, and the names cell is its last.
  EXPECT_EQ(ruvTxtCells(fileText(path("semicolon.ruvTxt"))).at(1).back(), "X;Y");
  Expected<ManagedObject*> read = readRuvTxt(path("semicolon.ruvTxt"), &context());
  ASSERT_TRUE(read.has_value()) << read.error().message();
  // The group read back is linked to X and Y, not to the result it was written with: a name that
  // contains a semicolon does not survive the text format.
  EXPECT_THAT(searchResultNames(*dynamic_cast<DatabaseSearchJoin*>(*read)), ElementsAre("X", "Y"));
}

TEST_F(DatabaseSearchJoinExchangeTest, RuvTxtJoinedLinesNestUnderTheirProteinAndGroup) {
  // Lines name only the type of their container, so position decides which one is meant: the
  // latest line of that type above. A2 follows ion lines and still goes to a, and C1 goes to c and
  // not to b. The cells are indented in the same way: group columns at 3 and 4, the accession at
  // 5, the sequence at 6 and the ion values at 7 and 8.
  const std::string text =
      "Object\tContainer\tContainer-Object Relationship\tname\tDatabase Search Results\tproteinAccession\tsequence"
      "\tm/z\tintensity\r"
      "DatabaseSearchJoin\t\t\tG\t\r"
      "ProteinIDJoined\tDatabaseSearchJoin\tproteinIDsJoined\t\t\ta\r"
      "PeptideIDJoined\tProteinIDJoined\tpeptideIDsJoined\t\t\t\tA1\r"
      "ionData\tPeptideIDJoined\t\t\t\t\t\t100.5\t7\r"
      "ionData\tPeptideIDJoined\t\t\t\t\t\tnot a number\t7\r"
      "ionData\tPeptideIDJoined\t\t\t\t\t\t200.25\t8\r"
      "PeptideIDJoined\tProteinIDJoined\tpeptideIDsJoined\t\t\t\tA2\r"
      "ProteinIDJoined\tDatabaseSearchJoin\tproteinIDsJoined\t\t\tb\r"
      "ProteinIDJoined\tDatabaseSearchJoin\tproteinIDsJoined\t\t\tc\r"
      "PeptideIDJoined\tProteinIDJoined\tpeptideIDsJoined\t\t\t\tC1\r"
      "\t\t\t\r";
  Expected<ManagedObject*> read = readRuvTxt(documentOf(text, "nested.ruvTxt"));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  auto* join = dynamic_cast<DatabaseSearchJoin*>(*read);
  ASSERT_NE(join, nullptr);
  // Collects the peptide sequences under each protein's accession, so a peptide attached to the
  // wrong protein shows up in the final comparison.
  std::map<std::string, std::vector<std::string>> proteins;
  for (ProteinIDJoined* protein : join->proteinIDsJoined()) {
    std::vector<std::string>& peptides = proteins[protein->proteinAccession().value_or("?")];
    for (PeptideIDJoined* peptide : protein->peptideIDsJoined()) {
      peptides.push_back(peptide->sequence().value_or("?"));
      // No cell of the peptide's line says which group it belongs to; the reader has to take it
      // from the protein.
      EXPECT_EQ(peptide->databaseSearchJoin(), join);
      // A1 is the only peptide with ion lines. The unreadable one stands between two good ones,
      // which shows that it is dropped alone and reading goes on after it.
      if (peptide->sequence() == "A1") {
        EXPECT_EQ(peptide->ionData(), ionRecords({{100.5, 7.0}, {200.25, 8.0}})) << "the line not a number is skipped";
      }
    }
    // The peptides come in no promised order, and a has two of them.
    std::ranges::sort(peptides);
  }
  EXPECT_THAT(proteins,
              UnorderedElementsAre(std::pair{std::string("a"), Cells{"A1", "A2"}}, std::pair{std::string("b"), Cells{}},
                                   std::pair{std::string("c"), Cells{"C1"}}));
}

TEST_F(DatabaseSearchJoinExchangeTest, RuvXMLElementsOfOtherEntitiesInsideTheGroupMakeNothing) {
  // Two elements are out of place: a plain protein directly in the group and a plain peptide
  // directly in a joined protein. Around them the proper wrappers must still be read. The document
  // also gives values in both ways, the group's name as an element and the accessions and
  // sequences as XML attributes.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ruvXML>"
      "<DatabaseSearchJoin objectStoreMember=\"false\"><name>G</name>"
      "<ProteinID proteinAccession=\"plain\">text</ProteinID>"
      "<proteinIDsJoined><ProteinIDJoined proteinAccession=\"j\">"
      "<PeptideID sequence=\"PLAIN\"/>"
      "<peptideIDsJoined><PeptideIDJoined sequence=\"JOINED\"/></peptideIDsJoined>"
      "</ProteinIDJoined></proteinIDsJoined></DatabaseSearchJoin></ruvXML>";
  Expected<ManagedObject*> read = readRuvXML(documentOf(text, "other.ruvXML"));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  auto* join = dynamic_cast<DatabaseSearchJoin*>(*read);
  ASSERT_NE(join, nullptr);
  EXPECT_TRUE(join->objectStoreMember()) << "whatever the document said";
  EXPECT_EQ(join->name(), "G");
  // ownCount leaves out subentities, so the joined protein and peptide do not count here. Zero
  // means that the misplaced elements left no object behind, not even one without links.
  EXPECT_EQ(ownCount(secondContext(), "ProteinID"), 0u);
  EXPECT_EQ(ownCount(secondContext(), "PeptideID"), 0u);
  // Asserted rather than expected, because front() on an empty list is undefined.
  ASSERT_THAT(join->proteinIDsJoined(), SizeIs(1));
  ProteinIDJoined* protein = join->proteinIDsJoined().front();
  EXPECT_EQ(protein->proteinAccession(), "j");
  ASSERT_THAT(protein->peptideIDsJoined(), SizeIs(1));
  EXPECT_EQ(protein->peptideIDsJoined().front()->sequence(), "JOINED");
  // The peptide's element does not mention the group, so this link too must come from the protein
  // that holds it.
  EXPECT_EQ(protein->peptideIDsJoined().front()->databaseSearchJoin(), join);
}

}  // namespace
}  // namespace tessivane::testing
