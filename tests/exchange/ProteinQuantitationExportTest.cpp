// The quantitation text table, XML document and MaxQuant-layout table of proteins, the peptide
// lists and the protein group text: their line structure, column naming and failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "ExchangeTestModel.h"
#include "exchange/PeptideListExport.h"
#include "exchange/ProteinQuantitationExport.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/IdentificationStoreTest.h"
#include "stored/identifications/ProteinQuantitationDocument.h"
#include "stored/identifications/ProteinQuantityDictionary.h"

namespace tessivane {
namespace {


// A cell without a value still brings its header, so the column exists and stays empty. Repeated
// headers are passed on one by one, which the union test below depends on.
QuantificationRow rowOf(std::initializer_list<std::pair<std::string, std::optional<std::string>>> cells) {
  QuantificationRow row;
  for (const auto& [header, text] : cells) row.append(header, text);
  return row;
}

// The first block lists the proteins together; then a protein with peptides is repeated with its
// peptide table beneath. P2 has none and gets no second block. A tab follows each cell, the last
// one included, and a missing value leaves just its tab.
TEST(ProteinQuantitationText, ProteinBlockThenAPeptideBlockPerProteinWithPeptides) {
  const std::vector<QuantifiedProteinRows> proteins{
      {rowOf({{"Protein", "P1"}, {"Run", "10"}}), {rowOf({{"Sequence", "PEPA"}}), rowOf({{"Sequence", "PEPB"}})}},
      {rowOf({{"Protein", "P2"}, {"Run", std::nullopt}}), {}},
  };
  EXPECT_EQ(proteinQuantitationText(proteins),
            "Protein\tRun\t\nP1\t10\t\nP2\t\t\n\n\n"
            "Protein\tRun\t\nP1\t10\t\nSequence\t\nPEPA\t\nPEPB\t\n\n\n");
  EXPECT_EQ(proteinQuantitationText({}), "");
}

// Columns keep the order in which they first appear, and a header repeated within a row gets a
// column per occurrence. P2 gives B, A, B as 2, 3, 4, but A is already known from P1, so the
// header is Protein, A, B, B and the row reads 3, 2, 4. P1 has no B and fills both with blanks.
TEST(ProteinQuantitationText, TheHeaderIsTheUnionOfTheRowsColumnsSoNoCellShifts) {
  const std::vector<QuantifiedProteinRows> proteins{
      {rowOf({{"Protein", "P1"}, {"A", "1"}}), {}},
      {rowOf({{"Protein", "P2"}, {"B", "2"}, {"A", "3"}, {"B", "4"}}), {}},
  };
  EXPECT_EQ(proteinQuantitationText(proteins), "Protein\tA\tB\tB\t\nP1\t1\t\t\t\nP2\t3\t2\t4\t\n\n\n");
}

// Adds runs, run groups and file paths to the identification store; the files go into the
// fixture's own folder.
class ProteinQuantitationExportTest : public testing::IdentificationStoreTest {
protected:
  // Both names are optional because the table's column naming depends on which are set: without
  // either the run is numbered, and a raw file name wins over the chromatogram name.
  Chromatogram* chromatogram(std::optional<std::string> name, std::optional<std::string> rawFileName = std::nullopt) {
    auto* run = insert<Chromatogram>("Chromatogram");
    run->setChromatogramName(std::move(name));
    run->setRawFileName(std::move(rawFileName));
    return run;
  }
  // Records a refused insertion and goes on, since a function with a return value can't use
  // ASSERT.
  ChromatogramGroup* groupOf(std::initializer_list<Chromatogram*> runs) {
    auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
    for (Chromatogram* run : runs) EXPECT_TRUE(group->mutableChromatograms().insert(run).has_value());
    return group;
  }
  std::filesystem::path path(std::string_view name) const { return folder.path() / name; }
};

// The six runs cover the naming cases: three nameless, two with the same raw file, and one whose
// name equals a fixed column. Clashes are settled by a number at the end of the name.
TEST_F(ProteinQuantitationExportTest, MaxQuantColumnsAreNamedOnceEachAndLinesEndInPlaceOfTheLastTab) {
  DatabaseSearchResult* search = result("run");
  Chromatogram* own = chromatogram(std::nullopt);
  Chromatogram* second = chromatogram(std::nullopt);
  Chromatogram* third = chromatogram(std::nullopt);
  Chromatogram* raw = chromatogram("ignored", "sample.raw");
  Chromatogram* sameRaw = chromatogram(std::nullopt, "sample.raw");
  // Collides with the fixed "id" column. The run gives way and becomes "id_1", although its column
  // stands before the fixed one.
  Chromatogram* clash = chromatogram("id");
  // The search's own chromatogram is also a member of its group, yet the table is expected to give
  // it a single column.
  search->setChromatogram(own);
  search->setChromatogramGroup(groupOf({own, second, third, raw, sameRaw, clash}));
  // Inserted before P1 but with the higher id number, so the expected order of lines can't come
  // from the order of insertion.
  ProteinID* later = protein(search, "P2", "Two");
  later->setIdNumber(2);
  ProteinID* first = protein(search, "P1", "One");
  first->setIdNumber(1);
  first->setProteinDescription("Keratin");
  // Appears in the table in kDa: 50123 divided by 1000 gives 50.123.
  first->setMass(50123.0);
  first->setSequenceLength(400);
  ProteinQuantityMap quantities;
  // Quantities are kept by a key made from the chromatogram, so the two runs that share a raw file
  // name don't share a value. The map is archived before it goes into the protein.
  quantities[proteinQuantityKey(*own)] = 12.25;
  quantities[proteinQuantityKey(*sameRaw)] = 3;
  first->setQuantity(archivedProteinQuantities(quantities));

  const std::filesystem::path file = path("proteinGroups.txt");
  ASSERT_TRUE(saveProteinQuantitationsAsMaxQuantProteinGroups(*search, file).has_value());
  const std::string text = testing::fileText(file);
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line, '\n');) lines.push_back(line);
  // One header and two proteins; getline yields no extra line for the newline at the very end.
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0],
            "Protein IDs\tMajority protein IDs\tPeptide counts (all)\tPeptide counts (razor+unique)\t"
            "Peptide counts (unique)\tProtein names\tFasta headers\tProteins\tPeptides\tRazor + unique peptides\t"
            "Sequence coverage [%]\tUnique sequence coverage [%]\tMol. weight [kDa]\tSequence length\t"
            "Sequence lengths\tIntensity\tchromatogram_0\tchromatogram_1\tchromatogram_2\tsample.raw\tsample.raw_1\t"
            "id_1\tid");
  // Quantities are printed with one decimal. 12.25 is exact in binary and thus a true tie, which
  // goes to the even digit: 12.2. The intensity is that same figure, not the sum of 15.25. The 3.0
  // sits under sample.raw_1, four columns after chromatogram_0, and the runs without a quantity
  // stay blank. The accession P1 stands under "Fasta headers", while "One" fills the ID columns.
  EXPECT_EQ(lines[1], "One\tOne\t0\t0\t0\tKeratin\tP1\t1\t0\t0\t\t\t50.123\t400\t400\t12.2\t12.2\t\t\t\t3.0\t\t1")
      << "ordered by id number; every chromatogram keeps its own column";
  EXPECT_TRUE(lines[2].starts_with("Two\tTwo\t")) << lines[2];
  EXPECT_TRUE(text.ends_with("\t2\n")) << "the last tab of a line becomes its end";
}

// The three writers all report success for an empty group but leave different things behind: an
// empty file, a file with just the header, and no file. A caller can't tell these apart by the
// result.
TEST_F(ProteinQuantitationExportTest, AGroupWithoutProteinsWritesAnEmptyTableAndAMaxQuantHeader) {
  ProteinGroup* group = insert<ProteinGroup>("ProteinGroup");
  ASSERT_TRUE(saveProteinQuantitationsAsText(*group, path("quantities.txt")).has_value());
  EXPECT_EQ(testing::fileText(path("quantities.txt")), "");
  ASSERT_TRUE(saveProteinQuantitationsAsMaxQuantProteinGroups(*group, path("maxquant.txt")).has_value());
  // No run columns stand between Intensity and id, because this group has been given no
  // chromatogram.
  EXPECT_EQ(testing::fileText(path("maxquant.txt")),
            "Protein IDs\tMajority protein IDs\tPeptide counts (all)\tPeptide counts (razor+unique)\t"
            "Peptide counts (unique)\tProtein names\tFasta headers\tProteins\tPeptides\tRazor + unique peptides\t"
            "Mol. weight [kDa]\tSequence length\tSequence lengths\tIntensity\tid\n")
      << "a protein group has no sequence coverage columns";
  ASSERT_TRUE(saveProteinGroupAsText(*group, path("group.txt")).has_value());
  EXPECT_FALSE(std::filesystem::exists(path("group.txt"))) << "no proteins, no file";
}

TEST_F(ProteinQuantitationExportTest, TheXMLDocumentIsWellFormedUTF8UnderItsRoot) {
  DatabaseSearchResult* search = result("run");
  ProteinID* identification = protein(search, "P1");
  // The two escaped bytes are the UTF-8 form of an accented e and must come out unchanged, while
  // the angle brackets and the ampersand must be escaped. The second escape ends before the i,
  // which is no hexadecimal digit.
  identification->setProteinDescription("Prot\xC3\xA9ine <A&B>");
  peptide(search, identification, "PEPTIDE");
  const std::filesystem::path file = path("quantities.xml");
  ASSERT_TRUE(saveProteinQuantitationsAsXML(*search, file, "urn:example:test").has_value());
  const std::string text = testing::fileText(file);
  EXPECT_NE(text.find("<!DOCTYPE proteinQuantifications ["), std::string::npos);
  EXPECT_NE(text.find("<proteinQuantifications xmlns:ruv=\"urn:example:test\">"), std::string::npos);
  EXPECT_NE(text.find("Prot\xC3\xA9ine &lt;A&amp;B&gt;"), std::string::npos);
  // xmllint parses the file and checks that it is well formed; with --noout it prints no document,
  // and it isn't asked to validate against the DTD. Its messages go to a log beside the file. The
  // tool has to be installed, since a command that isn't found gives a nonzero result as well.
  EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "' 2>'" + file.string() + ".log'").c_str()), 0);
}

// The file is written protein by protein; its bytes are those of the document of the whole tree,
// for each kind of container, with proteins and without.
TEST_F(ProteinQuantitationExportTest, TheXMLFileIsTheDocumentOfTheWholeDescription) {
  Chromatogram* first = chromatogram("Run A");
  Chromatogram* second = chromatogram("Run B");
  ChromatogramGroup* runs = groupOf({first, second});
  DatabaseSearchResult* search = result("search");
  search->setChromatogramGroup(runs);
  ProteinID* identified = protein(search, "P1", "One");
  // Ties an ion volume to Run A alone, so the two runs of the group differ in what the document
  // has to say about them.
  ASSERT_TRUE(peptide(search, identified, "PEPTIDE")->setIonVolumeValue(300, 0, *first).has_value());
  protein(search, "P2");
  // The join holds the search from above and uses the same runs, but its proteins and peptides are
  // separate joined objects created below.
  auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  join->setName("both");
  join->setChromatogramGroup(runs);
  ASSERT_TRUE(join->mutableDatabaseSearchResults().insert(search).has_value());
  for (const char* accession : {"P1", "P2"}) {
    auto* joined = insert<ProteinIDJoined>("ProteinIDJoined");
    joined->setProteinAccession(accession);
    joined->setDatabaseSearchJoin(join);
    auto* joinedPeptide = insert<PeptideIDJoined>("PeptideIDJoined");
    joinedPeptide->setSequence("LASYLDK");
    // The joined peptide is linked twice: to the join here and to its protein two lines further
    // down.
    joinedPeptide->setDatabaseSearchJoin(join);
    ASSERT_TRUE(joined->mutablePeptideIDsJoined().insert(joinedPeptide).has_value());
  }
  auto* group = insert<ProteinGroup>("ProteinGroup");
  group->setName("group");
  // A protein group is given a single chromatogram here, where the search and the join have a
  // chromatogram group.
  group->setChromatogram(first);
  for (const char* name : {"P1", "P2"}) {
    auto* member = insert<Protein>("Protein");
    member->setName(name);
    member->setProteinGroup(group);
    auto* groupPeptide = insert<Peptide>("Peptide");
    groupPeptide->setSequence("PEPTIDE");
    groupPeptide->setProtein(member);
  }
  auto* emptyGroup = insert<ProteinGroup>("ProteinGroup");
  constexpr std::string_view uri = "urn:example:test";

  // Pairs two ways to the same bytes: save streams a file, whole builds the document in memory
  // from the complete description. Both are functions, so they run in the loop below and not while
  // the table is set up; the objects they capture by reference outlive that loop.
  struct Case {
    const char* name;
    std::function<Expected<void>(const std::filesystem::path&)> save;
    std::function<std::string()> whole;
  };
  const Case cases[] = {
      {"a search result", [&](const auto& file) { return saveProteinQuantitationsAsXML(*search, file, uri); },
       [&] { return proteinQuantitationDocument(search->xmlDescription(), DatabaseSearchResult::dtdDescription(), uri); }},
      {"a search group", [&](const auto& file) { return saveProteinQuantitationsAsXML(*join, file, uri); },
       [&] { return proteinQuantitationDocument(join->xmlDescription(), DatabaseSearchJoin::dtdDescription(), uri); }},
      {"a protein group", [&](const auto& file) { return saveProteinQuantitationsAsXML(*group, file, uri); },
       [&] { return proteinQuantitationDocument(group->xmlDescription(), ProteinGroup::dtdDescription(), uri); }},
      {"a group without proteins", [&](const auto& file) { return saveProteinQuantitationsAsXML(*emptyGroup, file, uri); },
       [&] { return proteinQuantitationDocument(emptyGroup->xmlDescription(), ProteinGroup::dtdDescription(), uri); }},
  };
  for (const Case& each : cases) {
    // The cases share one path on purpose or not, but with the effect that a save must replace the
    // previous document entirely: a tail left from a longer one would break the comparison.
    const std::filesystem::path file = path("streamed.xml");
    ASSERT_TRUE(each.save(file).has_value()) << each.name;
    // Compares the full content, so a difference in indentation or line ends counts as much as one
    // in the data.
    EXPECT_EQ(testing::fileText(file), each.whole()) << each.name;
  }
}

TEST_F(ProteinQuantitationExportTest, AWriteThatCannotBeMadeAnswersItsError) {
  DatabaseSearchResult* search = result("run");
  protein(search, "P1");
  // An ordinary file takes the place of a folder, so nothing can be created below it, whatever
  // rights the user has. The stream that fills it is a temporary and is closed by the end of its
  // statement, before the file is used.
  const std::filesystem::path notAFolder = path("earlier.txt");
  { std::ofstream(notAFolder) << "earlier"; }
  Expected<void> saved = saveProteinQuantitationsAsText(*search, notAFolder / "quantities.txt");
  ASSERT_FALSE(saved.has_value());
  // The error has to name the file that was to be written, so that a message to the user can say
  // which one failed.
  EXPECT_NE(saved.error().description().find("quantities.txt"), std::string::npos) << saved.error().description();
  EXPECT_EQ(testing::fileText(notAFolder), "earlier");
  // The braces make an empty path, which counts as success and not as an error.
  EXPECT_TRUE(saveProteinQuantitationsAsText(*search, {}).has_value()) << "no path: nothing to do";
}

// One peptide belongs to three proteins and still takes one line, with the accessions joined in
// one cell by " ; ".
TEST_F(ProteinQuantitationExportTest, ResultPeptideListsJoinTheProteinsOfAPeptide) {
  DatabaseSearchResult* search = result("run");
  ProteinID* a = protein(search, "A1");
  a->setProteinDescription("Alpha");
  ProteinID* b = protein(search, "B2");
  // The tab inside the description would split the cell and shift what follows it, were it written
  // as it is.
  b->setProteinDescription("Beta\tchain");
  ProteinID* c = protein(search, "C3");
  PeptideID* shared = peptide(search, a, "PEPTIDE");
  // The helper has linked the peptide to A1; the other two proteins get it from their own side of
  // the relationship.
  ASSERT_TRUE(b->mutablePeptideID().insert(shared).has_value());
  ASSERT_TRUE(c->mutablePeptideID().insert(shared).has_value());

  const std::filesystem::path file = path("peptides.txt");
  ASSERT_TRUE(saveIdentifiedPeptides(*search, file).has_value());
  const std::string text = testing::fileText(file);
  const std::string header = text.substr(0, text.find('\n'));
  EXPECT_TRUE(header.starts_with("Sequence\t")) << header;
  EXPECT_TRUE(header.ends_with("\tProtein Accession\tProtein Description\t")) << "the header ends with a tab";
  // Cuts out the second line. With a header of 10 characters its newline is at 10 and the line
  // starts at 11; if the next newline is at 20, the length is 20 - 10 - 1 = 9.
  const std::string line = text.substr(header.size() + 1, text.find('\n', header.size() + 1) - header.size() - 1);
  // Takes the order of the accessions from the relationship itself instead of assuming the order
  // of insertion. The tabs at both ends make sure the whole cell matches, not a part of a longer
  // one.
  const std::string expectedEnd = "\t" + shared->proteinID()[0]->proteinAccession().value_or("") + " ; " +
                                  shared->proteinID()[1]->proteinAccession().value_or("") + " ; " +
                                  shared->proteinID()[2]->proteinAccession().value_or("") + "\t";
  EXPECT_NE(line.find(expectedEnd), std::string::npos) << line;
  EXPECT_FALSE(line.ends_with("\t")) << "a data line has no tab after its last cell";
  EXPECT_EQ(line.find("Beta\tchain"), std::string::npos) << "a tab inside a cell becomes a blank";
  // The end of the last line is followed by two empty lines, the same ending as in the protein
  // table.
  EXPECT_TRUE(text.ends_with("\n\n\n"));

  DatabaseSearchJoin* empty = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  ASSERT_TRUE(saveIdentifiedPeptides(*empty, path("none.txt")).has_value());
  EXPECT_EQ(testing::fileText(path("none.txt")), "") << "no peptides: an empty file";
}

TEST_F(ProteinQuantitationExportTest, ProteinGroupTextAndPeptideList) {
  ProteinGroup* group = insert<ProteinGroup>("ProteinGroup");
  auto* keratin = insert<Protein>("Protein");
  keratin->setName("K1");
  keratin->setInfo("Keratin");
  keratin->setProteinGroup(group);
  auto* peptideOfKeratin = insert<Peptide>("Peptide");
  peptideOfKeratin->setSequence("PEPTIDE");
  peptideOfKeratin->setInfo("first");
  peptideOfKeratin->setChargeState(2);
  peptideOfKeratin->setProtein(keratin);

  // Protein and peptide lines share six columns. A protein fills the first two and leaves four
  // blank; a peptide leaves two blank and fills the rest. There is no tab after the sixth cell, so
  // an empty last cell shows as a tab right before the newline.
  const std::string text = proteinGroupText(*group);
  EXPECT_EQ(text, "Protein Name\tProtein Info\tSequence\tPeptide Info\tCharge State\tRetention Time\n"
                  "K1\tKeratin\t\t\t\t\n"
                  "\t\tPEPTIDE\tfirst\t2\t\n")
      << "a peptide without retention time has an empty cell";

  ASSERT_TRUE(savePeptides(*group, path("peptides.txt")).has_value());
  const std::string list = testing::fileText(path("peptides.txt"));
  // As in the list of identified peptides, the header ends with a tab and the data lines don't.
  EXPECT_TRUE(list.substr(0, list.find('\n')).ends_with("\tProtein\tProtein Info\t"));
  EXPECT_NE(list.find("\tK1\tKeratin\n"), std::string::npos) << list;

  // Takes the peptide out of the protein without deleting it. The text follows the relationships
  // from the group, so the peptide's line disappears together with its four columns.
  peptideOfKeratin->setProtein(nullptr);
  EXPECT_EQ(proteinGroupText(*group), "Protein Name\tProtein Info\nK1\tKeratin\n")
      << "without peptides only the protein columns";
}

}  // namespace
}  // namespace tessivane
