// Protein groups with their proteins and peptides in both exchange formats: the documents written,
// the container stack's walk through a group's lines, what the ruvXML reader makes of a group's
// elements, and round trips into a second store, where the group is listed in the library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "IdentificationExchangeTestSupport.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvTxtText.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/XMLExportable.h"

namespace tessivane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Counts matches that don't overlap, since the search resumes right behind the last one. The part
// must not be empty: an empty one is found again at the same place and the loop would not end.
std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Works with two stores: the helpers fill the first through insert, and the readers build their
// objects in the second, so what a test finds there came out of a document.
class ProteinGroupExchangeTest : public IdentificationExchangeTest {
protected:
  // Builds the tree from the child side: a protein is given its group and a peptide its protein,
  // and the tests then rely on reaching them from the group downwards.
  ProteinGroup* makeGroup(std::string name, int proteins, int peptidesEach) {
    auto* group = insert<ProteinGroup>("ProteinGroup");
    group->setName(std::move(name));
    // A group that is read comes back as a member of the library, so the source must be one too,
    // or the two dumps in the round trip would differ.
    group->setObjectStoreMember(true);
    for (int p = 0; p < proteins; ++p) {
      auto* protein = insert<Protein>("Protein");
      protein->setName("P" + std::to_string(p + 1));
      protein->setInfo("protein number " + std::to_string(p + 1));
      protein->setProteinGroup(group);
      for (int q = 0; q < peptidesEach; ++q) {
        auto* peptide = insert<Peptide>("Peptide");
        // The letter follows the protein and the length follows the peptide, which keeps the
        // sequences distinct. The first protein gets AAK and AAAK, the second BBK and BBBK, so a
        // peptide that lands under the wrong protein shows up.
        peptide->setSequence(std::string(static_cast<std::size_t>(q + 2), static_cast<char>('A' + p)) + "K");
        peptide->setChargeState(q + 1);
        // Thirds have no finite decimal form: the second peptide weighs 500.333..., so a writer
        // that rounds its digits would bring back a different number.
        peptide->setMonoisotopicMass(500.0 + q / 3.0);
        peptide->setProtein(protein);
      }
    }
    return group;
  }

  // A failed write is recorded with EXPECT because a function that returns a value can't use
  // ASSERT. The file name depends on the format alone, so a second call in the same format writes
  // to the same path; the text is returned as a copy.
  std::string documentText(ManagedObject& object, bool xml) {
    const std::filesystem::path document = path(xml ? "group.ruvXML" : "group.ruvTxt");
    EXPECT_TRUE((xml ? writeRuvXMLDocument(object, document) : writeRuvTxtDocument(object, document)).has_value());
    return fileText(document);
  }

  // The groups the library lists in the second store.
  std::size_t listedGroups() {
    // Asks the store rather than an object in memory. A failed fetch answers 9999, a number no
    // test expects, so the comparison fails instead of the error passing for an empty library.
    Expected<ObjectList> found = secondContext().executeFetchRequest(
        {.entityName = "ProteinGroup",
         .predicate = Predicate::keyPath("objectStoreMember", PredicateOperator::equalTo, PredicateValue(true))});
    return found ? found->size() : 9999;
  }
};

TEST_F(ProteinGroupExchangeTest, DocumentsNestProteinsAndPeptides) {
  ProteinGroup* group = makeGroup("Two by three", 2, 3);
  const std::string xml = documentText(*group, true);
  // There is one wrapper element for the group's proteins and one per protein for its peptides.
  // Closing tags are counted for the objects because opening tags may carry attributes, and
  // "<Protein" would also match "<ProteinGroup".
  EXPECT_EQ(countOf(xml, "<proteins>"), 1u);
  EXPECT_EQ(countOf(xml, "</Protein>"), 2u);
  EXPECT_EQ(countOf(xml, "<peptides>"), 2u);
  EXPECT_EQ(countOf(xml, "</Peptide>"), 6u);

  const std::string text = documentText(*group, false);
  // The lines are views into the text, which therefore has to stay a named variable for as long as
  // they are used.
  std::vector<std::string_view> lines = splitRuvTxtLines(text);
  ASSERT_EQ(lines.size(), 1u + 9u + 2u) << "header, nine value lines, the last line and the empty rest";
  std::vector<std::string> objects;
  for (std::size_t i = 1; i < 10; ++i) objects.emplace_back(splitRuvTxtCells(lines[i]).front());
  // Depth first: a protein is followed by its own peptides before the next protein starts. The
  // first cell of a line names the kind of object.
  EXPECT_THAT(objects, ElementsAre("ProteinGroup", "Protein", "Peptide", "Peptide", "Peptide", "Protein", "Peptide",
                                   "Peptide", "Peptide"));
  // Three cells place the object, then come the columns of its containers, left empty. The group
  // owns columns 3 to 7, the proteins 8 to 11, and the peptides start at 3 + 5 + 4 = 12, as the
  // header checks below confirm.
  const std::string proteinStart = "Protein\tProteinGroup\tproteins\t" + std::string(5, '\t');  // group's columns
  const std::string peptideStart = "Peptide\tProtein\tpeptides\t" + std::string(5 + 4, '\t');  // and protein's
  for (std::size_t i : {2u, 6u}) EXPECT_EQ(lines[i].substr(0, proteinStart.size()), proteinStart);
  for (std::size_t i : {3u, 4u, 5u, 7u, 8u, 9u}) EXPECT_EQ(lines[i].substr(0, peptideStart.size()), peptideStart);
  const RuvTxtCells header = splitRuvTxtCells(lines[0]);
  EXPECT_EQ(header[3], "name");
  EXPECT_EQ(header[8], "idNumber") << "the proteins' columns follow the group's five";
  EXPECT_EQ(header[12], "averageMass") << "the peptides' columns follow the proteins' four";

  ProteinGroup* empty = makeGroup("Empty", 0, 0);
  EXPECT_THAT(documentText(*empty, true), Not(HasSubstr("proteins")));
  // Four is the header, the group's line, the last line and the empty rest; the group adds no
  // lines for missing children.
  EXPECT_EQ(splitRuvTxtLines(documentText(*empty, false)).size(), 4u);

  const XMLExportable* exportable = xmlExportable(*group);
  ASSERT_NE(exportable, nullptr);
  EXPECT_EQ(exportable->objectName(*group), "Two by three");
  EXPECT_EQ(exportable->kindOfObject(*group), "Protein Group");
}

// The walk of a group: a protein with two peptides, one without, one with one.
TEST_F(ProteinGroupExchangeTest, TheContainerStackFollowsGroupProteinAndPeptides) {
  // The header has "name" twice, and position tells them apart: the fourth cell belongs to the
  // group, the fifth to a protein, the sixth to a peptide. The closing line has an empty object
  // cell and ends the walk without adding a stack.
  SteppingRuvTxtImporter importer(secondContext(),
                                  "Object\tContainer\tContainer-Object Relationship\tname\tname\tsequence\r"
                                  "ProteinGroup\t\t\tG\r"
                                  "Protein\tProteinGroup\tproteins\t\tP1\r"
                                  "Peptide\tProtein\tpeptides\t\t\tAAK\r"
                                  "Peptide\tProtein\tpeptides\t\t\tCCK\r"
                                  "Protein\tProteinGroup\tproteins\t\tP2\r"
                                  "Protein\tProteinGroup\tproteins\t\tP3\r"
                                  "Peptide\tProtein\tpeptides\t\t\tDDK\r"
                                  "\t\t\t\r");
  std::vector<std::vector<std::string>> stacks;
  ASSERT_TRUE(importer.readFirstLine().has_value());
  stacks.push_back(importer.stackNames());
  // Stops at the end of the objects and also at an error; an early stop leaves fewer than seven
  // stacks, which the comparison reports.
  for (Expected<bool> read = importer.readNextLine(); read && *read; read = importer.readNextLine())
    stacks.push_back(importer.stackNames());
  // After a line the stack holds the containers the next line needs. P1 stays for its first
  // peptide and is gone after its second, because P2 follows; P2 has no peptides and doesn't show
  // up at all. After the last peptide P3 is still there, as no further object asks for its
  // removal.
  EXPECT_THAT(stacks, ElementsAre(ElementsAre("ProteinGroup=G"), ElementsAre("ProteinGroup=G", "Protein=P1"),
                                  ElementsAre("ProteinGroup=G", "Protein=P1"), ElementsAre("ProteinGroup=G"),
                                  ElementsAre("ProteinGroup=G"), ElementsAre("ProteinGroup=G", "Protein=P3"),
                                  ElementsAre("ProteinGroup=G", "Protein=P3")));
  auto* group = dynamic_cast<ProteinGroup*>(importer.root());
  ASSERT_NE(group, nullptr);
  std::map<std::string, std::size_t> peptidesByProtein;
  for (Protein* protein : group->proteins()) peptidesByProtein[protein->name().value_or("")] = protein->peptides().size();
  EXPECT_EQ(peptidesByProtein, (std::map<std::string, std::size_t>{{"P1", 2}, {"P2", 0}, {"P3", 1}}));
}

// A "Protein" element inside a protein is an attribute element; the proteins' XML attributes are
// restored before their children are read; the group is listed whatever the document said.
TEST_F(ProteinGroupExchangeTest, RuvXMLReadsProteinsPeptidesAndListsTheGroup) {
  // Mixes forms the reader must cope with: attributes on the element, values in child elements,
  // loose text between elements, and a membership flag that says false.
  const std::filesystem::path document = documentOf(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<ruvXML documentType=\"Tessivane XML\">\n"
      "    <ProteinGroup objectStoreMember=\"false\"><name>G</name>between<proteins>"
      "<Protein idNumber=\"7\"><name>P1</name><Protein>nested</Protein><peptides>"
      "<Peptide chargeState=\"2\"><sequence>AAK</sequence></Peptide></peptides></Protein>"
      "</proteins>\n    </ProteinGroup>\n</ruvXML>",
      "group.ruvXML");
  Expected<ManagedObject*> root = readRuvXML(document);
  ASSERT_TRUE(root.has_value()) << root.error().message();
  auto* group = dynamic_cast<ProteinGroup*>(*root);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->objectStoreMember());
  EXPECT_EQ(listedGroups(), 1u);
  // Counts in the whole store, so a stray protein attached to no group would be noticed too.
  EXPECT_EQ(secondCount("Protein"), 1u) << "the nested \"Protein\" made no protein";
  ASSERT_EQ(group->proteins().size(), 1u);
  Protein* protein = group->proteins().front();
  EXPECT_EQ(protein->name(), std::optional<std::string>("P1"));
  EXPECT_EQ(protein->idNumber(), std::optional<std::int64_t>(7));
  ASSERT_EQ(protein->peptides().size(), 1u);
  EXPECT_EQ(protein->peptides().front()->chargeState(), std::optional<std::int32_t>(2));
}

// A group made here goes out in both formats, comes back equal and is listed in the library.
TEST_F(ProteinGroupExchangeTest, RoundTripsInBothFormats) {
  ProteinGroup* group = makeGroup("Round trip", 3, 2);
  group->setO18LabellingDegree(0.975);
  // A neighbour in the first store that must not travel along: the second store is expected to
  // list one group after a read.
  makeGroup("Empty", 0, 0);
  ASSERT_TRUE(context().save().has_value()) << "a saved group stores its counts, which travel with it";
  for (const bool xml : {true, false}) {
    SCOPED_TRACE(xml ? "ruvXML" : "ruvTxt");
    const std::filesystem::path document = path(xml ? "group.ruvXML" : "group.ruvTxt");
    ASSERT_TRUE((xml ? writeRuvXMLDocument(*group, document) : writeRuvTxtDocument(*group, document)).has_value());
    Expected<ManagedObject*> root = xml ? readRuvXML(document) : readRuvTxt(document);
    ASSERT_TRUE(root.has_value()) << root.error().message();
    // The text format is compared by its own selection of attributes, the XML format by the full
    // set.
    const DumpedAttributes attributes = xml ? DumpedAttributes::all : DumpedAttributes::ruvTxt;
    EXPECT_EQ(canonicalDump(**root, attributes), canonicalDump(*group, attributes));
    EXPECT_EQ(listedGroups(), 1u);
    // Clears the second store for the next pass; otherwise the ruvTxt round would find two listed
    // groups, its own and the one from the ruvXML round.
    ASSERT_TRUE(secondContext().deleteObject(*root).has_value());
  }
}

}  // namespace
}  // namespace tessivane::testing
