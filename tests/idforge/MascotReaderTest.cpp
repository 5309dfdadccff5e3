// The Mascot XML readers: the header's URI, proteins and peptides of the hits (first occurrence
// wins), the fragment ions of the queries, elution times, modification codes, and what they make of
// bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "idforge/MascotIonList.h"
#include "idforge/MascotPeptideReader.h"
#include "idforge/MascotSearchResultReader.h"
#include "idforge/ModifiedResidueCodes.h"
#include "numerics/chemistry/ModifiedResidue.h"
#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/identifications/FragmentIonData.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/stored/StoredTestSupport.h"

namespace tessivane {
namespace {

// Feeds pieces of Mascot XML to MascotSearchResultReader and checks the proteins and peptides that
// appear under a DatabaseSearchResult in a temporary store. The fixture supplies that result. The
// tests cut header, hits and queries out of a file with fileText and between and read the hits
// before the queries, because the fragment ions go to peptides that the hits have made. The last
// three tests call the helpers for ion lists, scan titles and modification codes directly, without
// a store.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Both markers are part of the returned text, so the piece is an element with its own start and
// end tag. The closing marker is searched from the opening one onwards, so an earlier occurrence
// does not count. The opening marker has to occur: without it substr throws.
std::string between(const std::string& text, std::string_view open, std::string_view close) {
  std::size_t start = text.find(open);
  std::size_t end = text.find(close, start);
  return text.substr(start, end + close.size() - start);
}

// The acetyl group goes into a list of its own, apart from the oxidation that is based upon
// methionine. Its code is therefore expected in front of a sequence, while Mox takes the place of
// an M.
std::shared_ptr<const ResidueLibrarySnapshot> oxidationLibrary() {
  auto methionine = std::make_shared<Residue>();
  methionine->setCode("M");
  auto oxidised = std::make_shared<ModifiedResidue>();
  oxidised->setCode("Mox");
  oxidised->setDescriptor("Oxidation (M)");
  oxidised->setBasedUpon(methionine);
  auto acetyl = std::make_shared<ModifiedResidue>();
  acetyl->setCode("Ace");
  acetyl->setDescriptor("Acetyl (N-term)");
  return std::make_shared<const ResidueLibrarySnapshot>(Residues{methionine}, ModifiedResidues{oxidised},
                                                        ModifiedResidues{acetyl}, ModifiedResidues{});
}

// Absent ion data and an empty list look the same here. A test that has to tell them apart asks
// ionData() itself.
std::vector<FragmentIonPeak> ionsOf(const PeptideID& peptide) {
  std::optional<Data> data = peptide.ionData();
  if (!data) return {};
  return fragmentIonsFromIonData(*data);
}

class MascotReaderTest : public ::testing::Test {
protected:
  // A failed ASSERT here keeps the test body from running, so the tests use result_ without
  // checking it.
  void SetUp() override {
    container_ = testing::openStoredModelContainer(folder_.path() / "store.tessivane");
    ASSERT_NE(container_, nullptr);
    Expected<DatabaseSearchResult*> result =
        context().insertNewObject<DatabaseSearchResult>(DatabaseSearchResult::entityName);
    ASSERT_TRUE(result.has_value());
    result_ = *result;
  }

  ManagedObjectContext& context() { return container_->viewContext(); }

  // Gives nullptr when no peptide has the query number, which one test uses to show that a query
  // made no peptide.
  PeptideID* peptide(std::int32_t query) {
    for (PeptideID* peptide : result_->peptideID())
      if (peptide->queryNumber() == query) return peptide;
    return nullptr;
  }

  // Members are destroyed in reverse order, so the container goes before the folder that holds its
  // store file.
  testing::TemporaryFolder folder_{"mascot-reader"};
  std::unique_ptr<PersistentContainer> container_;
  DatabaseSearchResult* result_ = nullptr;
};

TEST_F(MascotReaderTest, ReadsTheHitsAndQueriesOfARealFile) {
  std::string file = fileText(testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML"));
  MascotSearchResultReader hits(*result_, {});
  ASSERT_TRUE(hits.read(between(file, "<hits>", "</hits>"), nullptr, "hits").has_value());
  ASSERT_EQ(result_->proteinID().size(), 2u);
  ASSERT_EQ(result_->peptideID().size(), 2u) << "query 1 occurs three times, query 2 once";
  PeptideID* first = peptide(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->sequence(), "LHASGITVTEIPVTATNFK") << "the first occurrence gives the values";
  // 33.85 has no exact binary form, so a score that had passed through a 32-bit float would not
  // equal this double.
  EXPECT_EQ(first->score(), 33.85) << "the score as written";
  EXPECT_EQ(first->charge(), 3);
  EXPECT_EQ(first->proteinID().size(), 2u);
  EXPECT_FLOAT_EQ(static_cast<float>(*first->mzValue()), 789.83f);

  // The queries, in a fresh reader as a slice reads them.
  MascotSearchResultReader queries(*result_, {});
  // The cut starts at the first query and ends with the closing queries tag, so the start tag is
  // put in front to balance it. This reader has not seen the hits: result_ is all it shares with
  // the first one, and the ions must reach the peptides through it.
  ASSERT_TRUE(queries.read("<queries>\r" + between(file, "<query number=\"1\">", "</queries>"), nullptr, "slice")
                  .has_value());
  std::vector<FragmentIonPeak> ions = ionsOf(*first);
  ASSERT_EQ(ions.size(), 20u);
  EXPECT_TRUE(std::is_sorted(ions.begin(), ions.end(), [](auto& a, auto& b) { return a.mz < b.mz; }));
  // The expected number is the float widened to double. The plain double 143.042 is a different
  // value and would fail.
  EXPECT_EQ(ions.front().mz, static_cast<double>(143.042f));
  EXPECT_EQ(ions.front().intensity, static_cast<double>(522.1f));
  EXPECT_EQ(ionsOf(*peptide(2)).size(), 14u);
}

TEST_F(MascotReaderTest, ReadsTheHeaderAndEveryKindOfValue) {
  std::string file = fileText(testing::testDataPath("mascot/small_with_uri.mascotXML"));
  // One reader takes all three parts in file order here. The library lets it write modification
  // codes into the sequences, which the test above does without.
  MascotSearchResultReader reader(*result_, {.modificationCodes = oxidationLibrary()});
  ASSERT_TRUE(reader.read(between(file, "<header>", "</header>"), nullptr, "header").has_value());
  EXPECT_EQ(result_->resultURLString(), "http://mascot.example.org/cgi/master_results.pl?file=../data/F000001.dat");
  ASSERT_TRUE(reader.read(between(file, "<hits>", "</hits>"), nullptr, "hits").has_value());
  ASSERT_TRUE(reader.read(between(file, "<queries>", "</queries>"), nullptr, "queries").has_value());

  // Looks the protein up by accession, so the test depends on no order among the proteins.
  ProteinID* protein = nullptr;
  for (ProteinID* candidate : result_->proteinID())
    if (candidate->proteinAccession() == "P12345") protein = candidate;
  ASSERT_NE(protein, nullptr);
  EXPECT_EQ(protein->proteinDescription(), "First protein & its description");
  EXPECT_EQ(protein->score(), 123.0) << "an integer value";
  EXPECT_EQ(protein->mass(), 45678.0);
  EXPECT_EQ(protein->numberOfMatches(), 2);
  EXPECT_EQ(protein->sequenceCoverage(), 12.5);
  EXPECT_EQ(protein->taxonomy(), "Homo sapiens");

  PeptideID* modified = peptide(1);
  ASSERT_NE(modified, nullptr);
  EXPECT_EQ(modified->sequence(), "PEP(Mox)TIDEM") << "one oxidation: the first M";
  EXPECT_EQ(modified->expectationValue(), static_cast<double>(0.0012f));
  EXPECT_EQ(modified->identityThreshold(), 31.0);
  EXPECT_EQ(modified->calculatedMass(), static_cast<double>(998.48f));
  EXPECT_EQ(modified->rank(), 1);
  EXPECT_EQ(modified->elutionTime(), 12.37);
  // The ions come out by ascending m/z, whereas MascotIonList::ionsFromText keeps the order of its
  // text, as its own test shows.
  EXPECT_EQ(ionsOf(*modified), (std::vector<FragmentIonPeak>{{100.5, 20}, {150, 5}, {200.25, 30}}));

  PeptideID* shared = peptide(2);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->sequence(), "ANOTHERK");
  EXPECT_EQ(shared->proteinID().size(), 2u);
  EXPECT_FALSE(shared->elutionTime().has_value()) << "a title without \"min\"";
  EXPECT_EQ(ionsOf(*shared), (std::vector<FragmentIonPeak>{{100, 1}, {200, 2}, {300, 3}}))
      << "only the ions read: the lone number is passed over and nothing pads the list";
  EXPECT_EQ(ionsOf(*peptide(4)), (std::vector<FragmentIonPeak>{{400, 4}})) << "a huge NumVals sizes nothing";
  EXPECT_EQ(peptide(3), nullptr) << "a query without a peptide is passed over";
}

TEST_F(MascotReaderTest, BadInputEndsTheParseAndKeepsWhatWasRead) {
  MascotSearchResultReader reader(*result_, {});
  // Query 1 is complete, while the text breaks off inside the end tag of query 2's NumVals. The
  // ions of query 1 must already be stored when the error comes.
  std::string slice =
      "<queries>\r<query number=\"1\"><NumVals>1</NumVals><StringIons1>1:2</StringIons1></query><query number=\"2\">"
      "<NumVals>1</Num";
  // The hits come first so that both queries have a peptide to which ions could go.
  ASSERT_TRUE(reader.read("<hits><protein accession=\"A\"><peptide query=\"1\"><pep_seq>K</pep_seq></peptide>"
                          "<peptide query=\"2\"><pep_seq>R</pep_seq></peptide></protein></hits>",
                          nullptr, "hits")
                  .has_value());
  Expected<void> broken = reader.read(slice, nullptr, "slice");
  EXPECT_FALSE(broken.has_value()) << "an error in the middle of a slice";
  EXPECT_EQ(ionsOf(*peptide(1)), (std::vector<FragmentIonPeak>{{1, 2}}));
  // Asks for the data itself, since ionsOf would also return an empty list for data without ions.
  EXPECT_FALSE(peptide(2)->ionData().has_value());

  // The accession refers to an external entity that names a local file. The read has to end in an
  // error instead of yielding a protein.
  const std::string entityAttack =
      "<!DOCTYPE hits [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]><hits><protein accession=\"&secret;\"/></hits>";
  EXPECT_FALSE(reader.read(entityAttack, nullptr, "attack").has_value());
  // Protein A from the earlier read is still there. The failed read must not have added one
  // without an accession.
  for (ProteinID* protein : result_->proteinID()) EXPECT_NE(protein->proteinAccession(), std::nullopt);
}

TEST(MascotIonList, ReadsPairsAsTheyStand) {
  struct Case {
    const char* text;
    std::int64_t numberOfIons;
    std::vector<FragmentIonPeak> ions;
  };
  // The number of ions is an upper limit: 2 cuts the list of three after 200.25, and 9 asks for
  // nothing beyond the pairs found. Spaces around numbers are ignored, and pairs with an
  // unreadable or missing half are dropped. 1e40 and 1e39 exceed the largest 32-bit float, about
  // 3.4e38, so only 7:8 remains of that row.
  const Case cases[] = {
      {"100.5:20,200.25:30,150:5", 3, {{100.5, 20}, {200.25, 30}, {150, 5}}},
      {"100.5:20,200.25:30,150:5", 2, {{100.5, 20}, {200.25, 30}}},
      {" 1 : 2 ,x:3,4:, 5:6", 9, {{1, 2}, {5, 6}}},
      {"1:2", 0, {}},
      {"1e40:2,3:1e39,7:8", 5, {{7, 8}}},
      {"", 4, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MascotIonList::ionsFromText(c.text, c.numberOfIons), c.ions) << c.text;
  EXPECT_FALSE(MascotIonList::ionData("junk", 3).has_value()) << "no ions give no ion data";
}

TEST(MascotPeptideReader, FindsTheElutionTimeInTheScanTitle) {
  // The time is a number followed by "min" after a comma. A title without a comma, a number
  // without the unit and the unit without a number all give nothing.
  EXPECT_EQ(MascotPeptideReader::elutionTimeFromScanTitle("File: a.raw, 12.37 min, scan 4"), 12.37);
  EXPECT_EQ(MascotPeptideReader::elutionTimeFromScanTitle("a, b, 3.5 min"), 3.5);
  EXPECT_EQ(MascotPeptideReader::elutionTimeFromScanTitle("12.37 min"), std::nullopt);
  EXPECT_EQ(MascotPeptideReader::elutionTimeFromScanTitle("scan=311, 12.37"), std::nullopt);
  EXPECT_EQ(MascotPeptideReader::elutionTimeFromScanTitle("a, min"), std::nullopt);
}

TEST(ModifiedResidueCodes, WritesTheCodesOfModificationsIntoSequences) {
  std::shared_ptr<const ResidueLibrarySnapshot> library = oxidationLibrary();
  auto written = [&](std::string_view sequence, std::string_view modifications) {
    return ModifiedResidueCodes::sequenceWithModifiedAACodes(sequence, modifications, *library);
  };
  EXPECT_EQ(written("PEPMTIDEM", "Oxidation (M)"), "PEP(Mox)TIDEM");
  // A leading count says how many residues are changed, from the left. Without one it is a single
  // residue, as in the line above.
  EXPECT_EQ(written("PEPMTIDEM", "2 Oxidation (M)"), "PEP(Mox)TIDE(Mox)");
  // Names match regardless of case, and a semicolon separates several modifications.
  EXPECT_EQ(written("PEPMTIDEM", "oxidation (m); Acetyl (N-term)"), "(Ace)PEP(Mox)TIDEM");
  EXPECT_EQ(written("PEPTIDE", "Oxidation (M)"), "PEPTIDE");
  // The library has no such modification, so the sequence stays as it is.
  EXPECT_EQ(written("PEPMTIDE", "Phospho (ST)"), "PEPMTIDE");
}

}  // namespace
}  // namespace tessivane
