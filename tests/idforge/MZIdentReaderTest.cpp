// The mzIdentML readers: fragment peaks and scores of spectrum identification items, proteins and
// peptides with modifications and substitutions, and the search result of a whole file with its
// references resolved (evidences, decoys, top-ranked items, clean-up), on real files and on our own,
// and what they make of bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "idforge/MZIdentMeasures.h"
#include "idforge/MZIdentResolution.h"
#include "idforge/MZIdentSearchResultReader.h"
#include "idforge/SearchResultFileAnalysis.h"
#include "idforge/SpectrumIdentificationsItem.h"
#include "numerics/chemistry/ModifiedResidue.h"
#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "platform/io/FileReference.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "platform/xml/XMLParser.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/identifications/FragmentIonData.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/stored/StoredTestSupport.h"

namespace tessivane {
namespace {

// Binary mode keeps the bytes and line ends as they are on disk, which matters where a test cuts
// the text at a byte count. A path that cannot be opened gives an empty string rather than a
// failure.
std::string mzIdentFileText(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Residues of average mass 100 (P, E, T, I, D, M), and Mox for "Oxidation" based upon M.
std::shared_ptr<const ResidueLibrarySnapshot> mzIdentTestLibrary() {
  // M has to stay last in the list of codes: the modified residue below is based upon
  // residues.back(), and the sequence tests put "Oxidation" on an M.
  Residues residues;
  for (std::string code : {"P", "E", "T", "I", "D", "M"}) {
    auto residue = std::make_shared<Residue>();
    residue->setCode(code);
    residue->setAverageMass(100.0);
    residues.push_back(residue);
  }
  auto oxidised = std::make_shared<ModifiedResidue>();
  oxidised->setCode("Mox");
  oxidised->setDescriptor("Oxidation");
  oxidised->setBasedUpon(residues.back());
  return std::make_shared<const ResidueLibrarySnapshot>(residues, ModifiedResidues{oxidised}, ModifiedResidues{},
                                                        ModifiedResidues{});
}

// Peptides without ion data and peptides with an empty list of peaks both come back as an empty
// vector, so a test that needs to tell them apart must look at ionData() itself.
std::vector<FragmentIonPeak> peaksOf(const PeptideID& peptide) {
  std::optional<Data> data = peptide.ionData();
  return data ? fragmentIonsFromIonData(*data) : std::vector<FragmentIonPeak>{};
}

// A spectrum identification item reading body (its children) as the parser's handler.
struct ReadItem {
  // The owner and the measures are declared before the item because members are initialised in
  // this order and the item is built from both. No measure is ever declared here, so the kind of
  // each array follows from the text of its measure_ref, such as "m_mz".
  XMLParserHandler owner;
  MZIdentMeasures measures;
  SpectrumIdentificationsItem item{owner, measures, "pep1"};

  // The whole parse happens in the constructor, so the item can be inspected as soon as the object
  // exists. The body needs the one root element put around it to be well-formed. The check is an
  // EXPECT because an ASSERT returns from the function, which a constructor does not allow.
  explicit ReadItem(std::string_view body) {
    XMLParser parser(item);
    std::string document = "<SpectrumIdentificationItem>" + std::string(body) + "</SpectrumIdentificationItem>";
    EXPECT_TRUE(parser.parseBytes(document).has_value());
  }
  // Turns the peaks into plain pairs in the order the item holds them, so that a case can list its
  // expectation as {m/z, intensity} and a failure prints readable numbers.
  std::vector<std::pair<double, double>> points() const {
    std::vector<std::pair<double, double>> points;
    for (const FragmentIonPeak& peak : item.fragmentPeaks) points.emplace_back(peak.mz, peak.intensity);
    return points;
  }
};

std::string fragmentArray(std::string_view measure, std::string_view values) {
  return "<FragmentArray measure_ref=\"" + std::string(measure) + "\" values=\"" + std::string(values) + "\"/>";
}

using Points = std::vector<std::pair<double, double>>;

// Shows the pairing rule: an m/z array opens peaks with intensity 0, and the next intensity array
// fills the open ones if the counts agree.
TEST(SpectrumIdentificationsItemTest, PairsMzAndIntensityArraysAndReadsTheMascotScores) {
  struct Case {
    std::string body;
    Points points;
    // The number of m/z values at the end of the list that still wait for intensities. It is 0
    // once an intensity array has been dealt with, whether it matched or not.
    std::size_t open;
  };
  // Intensities belong to the latest m/z array. After "1 2" and "3 4 5", the values "30 40 50"
  // fill 3, 4 and 5, while 1 and 2 keep intensity 0. With "8 9" instead, two values face three
  // open ones, so 3, 4 and 5 are dropped and 1 and 2 remain. Unreadable numbers are passed over
  // before counting: "100.1 abc 200.2" makes two values and so matches "5 6". An array of another
  // measure in between does not disturb the pairing.
  const Case cases[] = {
      {fragmentArray("m_mz", "100.1 200.2 300.3") + fragmentArray("m_intensity", "10 20 30"),
       {{100.1, 10}, {200.2, 20}, {300.3, 30}}, 0},
      {fragmentArray("m_mz", "100.1  200.2"), {{100.1, 0}, {200.2, 0}}, 2},
      {fragmentArray("m_mz", "100.1 abc 200.2") + fragmentArray("m_intensity", "5 6"), {{100.1, 5}, {200.2, 6}}, 0},
      {fragmentArray("m_mz", "1 2") + fragmentArray("m_mz", "3 4 5") + fragmentArray("m_intensity", "30 40 50"),
       {{1, 0}, {2, 0}, {3, 30}, {4, 40}, {5, 50}}, 0},
      {fragmentArray("m_mz", "1 2") + fragmentArray("m_mz", "3 4 5") + fragmentArray("m_intensity", "8 9"),
       {{1, 0}, {2, 0}}, 0},
      {fragmentArray("m_intensity", "7 8"), {}, 0},
      {fragmentArray("m_mz", "1 2") + fragmentArray("m_error", "0.1 0.2") + fragmentArray("m_intensity", "3 4"),
       {{1, 3}, {2, 4}}, 0},
      {"<FragmentArray values=\"1 2\"/><FragmentArray measure_ref=\"m_mz\"/>", {}, 0},
  };
  for (const Case& test : cases) {
    ReadItem read(test.body);
    EXPECT_EQ(read.points(), test.points) << test.body;
    EXPECT_EQ(read.item.numberOfOpenFragmentPeakValues, test.open) << test.body;
  }

  // Both scores come from cvParam elements, here without an accession, so the name decides. The
  // third element repeats the score with text that is no number, to show that a failed reading
  // does not clear a good one.
  ReadItem scores("<cvParam name=\"Mascot:score\" value=\"45.2\"/><cvParam name=\"Mascot:expectation value\" "
                  "value=\"0.001\"/><cvParam name=\"Mascot:score\" value=\"n/a\"/>");
  EXPECT_EQ(scores.item.mascotScore, 45.2) << "an unreadable later value leaves the earlier one";
  EXPECT_EQ(scores.item.mascotExpectationValue, 0.001);
  // A score that was never readable stays absent instead of becoming 0, and a value without a name
  // is assigned to nothing.
  ReadItem none("<cvParam name=\"Mascot:score\" value=\"n/a\"/><cvParam value=\"3\"/>");
  EXPECT_FALSE(none.item.mascotScore.has_value());
  // The accession names the term, whatever the spelling of the name; a name counts only alone.
  ReadItem byAccession("<cvParam accession=\"MS:1001171\" name=\"mascot:score\" value=\"33.3\"/>"
                       "<cvParam accession=\"MS:1001172\" name=\"mascot:expectation value\" value=\"0.5\"/>"
                       "<cvParam accession=\"MS:1002252\" name=\"Mascot:score\" value=\"99\"/>");
  // The third cvParam carries the name "Mascot:score" but a different accession. Were the name
  // consulted whenever it fits, the score would end at 99 instead of 33.3.
  EXPECT_EQ(byAccession.item.mascotScore, 33.3);
  EXPECT_EQ(byAccession.item.mascotExpectationValue, 0.5);
}

// A declared measure is judged by its cvParam and an undeclared one by the text of the reference.
// Files are free to choose their measure ids, so "Measure_int" can be understood through its
// declaration alone.
TEST(SpectrumIdentificationsItemTest, DeclaredMeasuresCountByTheirCvParam) {
  MZIdentMeasures measures;
  measures.recordCvParam("Measure_int", "MS:1001226", "product ion intensity");
  measures.recordCvParam("Measure_error", "MS:1001227", "product ion m/z error");
  measures.recordCvParam("Measure_MZ", "", "product ion m/z");
  EXPECT_EQ(measures.kindOf("Measure_int"), MZIdentMeasures::Kind::intensity);
  EXPECT_EQ(measures.kindOf("Measure_MZ"), MZIdentMeasures::Kind::mz);
  // The name "product ion m/z error" contains "product ion m/z", so matching on a part of the name
  // would take the errors for m/z values and open false peaks.
  EXPECT_EQ(measures.kindOf("Measure_error"), MZIdentMeasures::Kind::none);
  EXPECT_EQ(measures.kindOf("m_mz"), MZIdentMeasures::Kind::mz) << "undeclared: by the reference's text";
  EXPECT_EQ(measures.kindOf("m_intensity"), MZIdentMeasures::Kind::intensity);
  EXPECT_EQ(measures.kindOf("m_error"), MZIdentMeasures::Kind::none);
}

// Gives each test a store of its own in a temporary folder and one empty search result to read
// into. Tests that read more than one document replace result_ through newResult() first, because
// a reader adds to the result it is given.
class MZIdentReaderTest : public ::testing::Test {
protected:
  // The fatal checks stop the set-up at the first failure, and the test body is then not run, so
  // the tests may use result_ without checking it again.
  void SetUp() override {
    container_ = testing::openStoredModelContainer(folder_.path() / "store.tessivane");
    ASSERT_NE(container_, nullptr);
    result_ = newResult();
    ASSERT_NE(result_, nullptr);
  }

  ManagedObjectContext& context() { return container_->viewContext(); }

  // Returns null if the insertion fails. Earlier results stay in the context; the lookups below
  // see the current one because they start from result_.
  DatabaseSearchResult* newResult() {
    Expected<DatabaseSearchResult*> result =
        context().insertNewObject<DatabaseSearchResult>(DatabaseSearchResult::entityName);
    return result.value_or(nullptr);
  }

  // Makes a new reader for each document, so no ids or references carry over from one read to the
  // next. Tests that inspect the reader's state afterwards build the reader themselves.
  Expected<void> read(std::string_view document, MZIdentSearchResultReader::Settings settings = {}) {
    MZIdentSearchResultReader reader(*result_, std::move(settings));
    return reader.read(document);
  }

  // A document of the sequence collection and analysis data given.
  static std::string document(std::string_view sequences, std::string_view analysis) {
    // The analysis text is placed inside an open SpectrumIdentificationList. A caller can
    // therefore close that list and open another within its own text, which is how the test over
    // several lists gets its second one.
    return "<MzIdentML><SequenceCollection>" + std::string(sequences) +
           "</SequenceCollection><DataCollection><AnalysisData><SpectrumIdentificationList>" + std::string(analysis) +
           "</SpectrumIdentificationList></AnalysisData></DataCollection></MzIdentML>";
  }

  // The extra text lands inside the start tag of the item, so it has to be written as attributes.
  // The m/z values run downwards, 200 before 100, each with its own intensity, so the peaks arrive
  // unsorted.
  static std::string rankOne(std::string_view peptide, std::string_view extra = "") {
    return "<SpectrumIdentificationResult><SpectrumIdentificationItem rank=\"1\" peptide_ref=\"" +
           std::string(peptide) + "\" " + std::string(extra) + ">" + fragmentArray("m_mz", "200 100") +
           fragmentArray("m_intensity", "2 1") + "</SpectrumIdentificationItem></SpectrumIdentificationResult>";
  }

  // Searches the current result by sequence and returns the first match, or null if the peptide
  // was never made or has been removed. The sequence must be spelled as stored, including codes
  // such as "(Mox)".
  PeptideID* peptide(std::string_view sequence) {
    for (PeptideID* peptide : result_->peptideID())
      if (peptide->sequence() == sequence) return peptide;
    return nullptr;
  }
  ProteinID* protein(std::string_view accession) {
    for (ProteinID* protein : result_->proteinID())
      if (protein->proteinAccession() == accession) return protein;
    return nullptr;
  }
  // Sorting makes the comparison independent of the order in which the relationship yields its
  // proteins. A protein without an accession appears as an empty string rather than being left
  // out, so it still shows up in a comparison.
  static std::vector<std::string> accessionsOf(const PeptideID& peptide) {
    std::vector<std::string> accessions;
    for (ProteinID* protein : peptide.proteinID()) accessions.push_back(protein->proteinAccession().value_or(""));
    std::sort(accessions.begin(), accessions.end());
    return accessions;
  }

  // Members are destroyed in reverse order, so the container is gone before the folder that holds
  // its file is removed.
  testing::TemporaryFolder folder_{"mzident-reader"};
  std::unique_ptr<PersistentContainer> container_;
  // Points to an object of the container's context and is not owned here.
  DatabaseSearchResult* result_ = nullptr;
};

TEST_F(MZIdentReaderTest, ReadsProteinDescriptionsSequencesAndMasses) {
  // The description is split at "|": the first piece that is no known key becomes the description,
  // while organism, product and length fill taxonomy, name and sequence length. The two proteins
  // differ in whether Seq stands before or after the cvParam.
  ASSERT_TRUE(read(document("<DBSequence id=\"DB1\" accession=\"P1\"><Seq>PEPTIDE</Seq><cvParam name=\"protein "
                            "description\" value=\"Keratin 1|organism=Homo sapiens|product=KRT1|length=644\"/>"
                            "</DBSequence>"
                            "<DBSequence id=\"DB2\" accession=\"P2\"><cvParam name=\"protein description\" "
                            "value=\"| organism\t=Mus musculus|length=64a||Second=\"/><Seq>PEP</Seq></DBSequence>"
                            "<DBSequence/>",
                            ""),
                   {.residueLibrary = mzIdentTestLibrary()})
                  .has_value());
  ProteinID* keratin = protein("P1");
  ASSERT_NE(keratin, nullptr);
  EXPECT_EQ(keratin->proteinDescription(), "Keratin 1");
  EXPECT_EQ(keratin->taxonomy(), "Homo sapiens");
  EXPECT_EQ(keratin->proteinIDName(), "KRT1");
  EXPECT_EQ(keratin->sequenceLength(), 644) << "a length after the Seq overrides its count";
  // The sequence PEPTIDE has seven residues of 100 each in the test library, and one water of
  // 18.015 is added for the two ends of the chain, which makes 718.015.
  EXPECT_NEAR(keratin->mass().value_or(0), 7 * 100.0 + 18.015, 1e-9);
  ProteinID* mouse = protein("P2");
  ASSERT_NE(mouse, nullptr);
  // The value starts with an empty piece and has a tab between the key and its "=". Neither may
  // hide the organism, and the empty piece must not be taken as the description, which here comes
  // from the last piece, "Second=".
  EXPECT_EQ(mouse->taxonomy(), "Mus musculus");
  EXPECT_EQ(mouse->sequenceLength(), 3) << "64a is no length";
  EXPECT_EQ(mouse->proteinDescription(), "Second");
  EXPECT_EQ(result_->proteinID().size(), 3u) << "a DBSequence without attributes still makes a protein";
}

TEST_F(MZIdentReaderTest, WritesModificationsAndSubstitutionsIntoPeptides) {
  // Locations count residues from 1, and 0 stands before the first residue. Peptide b has seven
  // residues, so the substitution at 3 turns TEPTIDE into TEQTIDE and the one at 8 falls outside
  // and changes nothing.
  std::string peptides =
      "<Peptide id=\"a\"><PeptideSequence>PEPMIDEM</PeptideSequence>"
      "<Modification location=\"4\"><cvParam name=\"Oxidation\"/><cvParam name=\"Second\"/></Modification>"
      "<Modification location=\"8\"><cvParam name=\"Oxidation\"/></Modification>"
      "<Modification location=\"0\"><cvParam name=\"Acetyl\"/></Modification></Peptide>"
      "<Peptide id=\"b\"><PeptideSequence>TEPTIDE</PeptideSequence>"
      "<SubstitutionModification location=\"3\" replacementResidue=\"Q\"/>"
      "<SubstitutionModification location=\"8\" replacementResidue=\"W\"/>"
      "<Modification location=\"x\"><cvParam name=\"Oxidation\"/></Modification></Peptide>";
  // Substitutions are written into the sequence under both settings; the setting governs just the
  // codes of modified residues.
  for (bool codes : {true, false}) {
    result_ = newResult();
    // The reader is built here because the peptides are looked up through its state, in the order
    // a, b. The document has no evidences and no items, so neither peptide is cleaned away.
    MZIdentSearchResultReader reader(*result_, {.residueLibrary = mzIdentTestLibrary(), .modifiedAAInSequences = codes});
    ASSERT_TRUE(reader.read("<MzIdentML><SequenceCollection>" + peptides + "</SequenceCollection></MzIdentML>"));
    ASSERT_EQ(reader.state().peptides.size(), 2u);
    const PeptideID& modified = *reader.state().peptides[0].peptide;
    // Location 8 means the eighth residue, not the eighth character. Once the M at 4 has become
    // "(Mox)", the text is PEP(Mox)IDEM and the second M is its twelfth character, so replacing by
    // plain character position would hit the wrong place.
    EXPECT_EQ(modified.sequence(), codes ? "PEP(Mox)IDE(Mox)" : "PEPMIDEM");
    // Each Modification contributes one entry, named by its first cvParam; "Second" does not
    // appear. Entries keep the order of the document, and the one at location 0 is listed although
    // no residue of the sequence changes for it.
    EXPECT_EQ(modified.variableModification(), "residue 4 Oxidation, residue 8 Oxidation, residue 0 Acetyl");
    const PeptideID& substituted = *reader.state().peptides[1].peptide;
    EXPECT_EQ(substituted.sequence(), "TEQTIDE");
    // A location that is no number is repeated as written in the text, while the sequence is left
    // alone.
    EXPECT_EQ(substituted.variableModification(), "residue x Oxidation");
  }
}

TEST_F(MZIdentReaderTest, PeptidesAndProteinsAreOrderedAndFoundByTheirIds) {
  std::vector<MZIdentKeyedPeptide> peptides{{"peptide_1_2"}, {"peptide_1_10"}, {"peptide_1_1"}};
  std::stable_sort(peptides.begin(), peptides.end(), MZIdentResolution::peptideSorter);
  // Keys are compared as text, not by the numbers in them: "peptide_1_10" comes before
  // "peptide_1_2" because "1" sorts before "2". Any lookup in the sorted list has to use the same
  // order.
  EXPECT_EQ(peptides[0].key + " " + peptides[1].key + " " + peptides[2].key, "peptide_1_1 peptide_1_10 peptide_1_2");

  // These are made-up addresses that tell three entries apart. They may be compared but not
  // dereferenced, so the finder must hand back the pointer without touching the protein.
  ProteinID* one = reinterpret_cast<ProteinID*>(0x10);
  ProteinID* two = reinterpret_cast<ProteinID*>(0x20);
  ProteinID* three = reinterpret_cast<ProteinID*>(0x30);
  EXPECT_EQ(MZIdentResolution::proteinFinder("A", {}), nullptr);
  EXPECT_EQ(MZIdentResolution::proteinFinder("A", {{"A", one}}), one);
  EXPECT_EQ(MZIdentResolution::proteinFinder("B", {{"A", one}}), nullptr);
  // The list is given in ascending order of its keys. The searches cover the last two entries and
  // misses on either side of them, "DB0" below "DB1" and "DB3" above "DB2".
  std::vector<MZIdentKeyedProtein> proteins{{"", one}, {"DB1", two}, {"DB2", three}};
  for (const auto& [key, found] : std::vector<std::pair<std::string, ProteinID*>>{
           {"DB1", two}, {"DB2", three}, {"DB0", nullptr}, {"DB3", nullptr}, {"", nullptr}})
    EXPECT_EQ(MZIdentResolution::proteinFinder(key, proteins), found) << key;
}

// Our own mzIdentML 1.1 file: every rule of the resolution at work.
TEST_F(MZIdentReaderTest, ReadsAWholeFileAndResolvesItsReferences) {
  // Counts the calls of the save callback, which must come exactly once for a whole file and not
  // once per list or peptide.
  int saves = 0;
  MZIdentSearchResultReader reader(*result_, {.residueLibrary = mzIdentTestLibrary(),
                                              .modifiedAAInSequences = true,
                                              .saveAfterImport = [&] { ++saves; }});
  std::ifstream file(testing::testDataPath("mzid/mascot_like_1_1.mzid"), std::ios::binary);
  ASSERT_TRUE(reader.read(file).has_value());
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(result_->typeOfSearchEngine(), "Mascot Server version 2.5.1");

  // Proteins: the decoy and the one whose only peptide had no fragments are gone.
  std::vector<std::string> accessions;
  for (ProteinID* protein : result_->proteinID()) accessions.push_back(protein->proteinAccession().value_or(""));
  EXPECT_THAT(accessions, ::testing::UnorderedElementsAre("ALBU_BOVIN", "TRYP_PIG"));
  ProteinID* albumin = protein("ALBU_BOVIN");
  EXPECT_EQ(albumin->taxonomy(), "Bos taurus");
  EXPECT_EQ(albumin->proteinIDName(), "ALB");
  // The peptide shared with the decoy counts for albumin as well, next to its own two.
  EXPECT_EQ(albumin->numberOfMatches(), 3);
  // LVNELTEFAK, YICDNQDTISSK and PEP(Mox)IDE(Mox)K as written: 10 + 12 + 17 characters.
  EXPECT_DOUBLE_EQ(albumin->sequenceCoverage().value_or(0), 39.0 / 100.0);
  ProteinID* trypsin = protein("TRYP_PIG");
  EXPECT_EQ(trypsin->taxonomy(), "Sus scrofa");
  EXPECT_EQ(trypsin->proteinDescription(), "Trypsin");
  EXPECT_DOUBLE_EQ(trypsin->sequenceCoverage().value_or(0), 8.0 / 231.0);

  // Peptides: the decoy-only one, the rank-2-only one and the one without fragments are gone.
  std::vector<std::string> sequences;
  for (PeptideID* peptide : result_->peptideID()) sequences.push_back(peptide->sequence().value_or(""));
  EXPECT_THAT(sequences, ::testing::UnorderedElementsAre("LVNELTEFAK", "YICDNQDTISSK", "PEP(Mox)IDE(Mox)K", "VAQVSLPR"));

  PeptideID* acetylated = peptide("LVNELTEFAK");
  EXPECT_EQ(acetylated->variableModification(), "residue 0 Acetyl");
  EXPECT_EQ(acetylated->charge(), 2);
  // The file gives a mass-to-charge ratio, the store keeps the neutral mass: one proton is taken
  // off the ratio and the rest is multiplied by the charge. For 582.319 at charge 2 that is 2 ×
  // 581.311722533188, about 1162.6234.
  EXPECT_DOUBLE_EQ(acetylated->calculatedMass().value_or(0), 2 * (582.319 - 1.007276466812));
  EXPECT_EQ(acetylated->mzMeasured(), 582.32);
  EXPECT_EQ(acetylated->score(), 55.3);
  EXPECT_EQ(acetylated->expectationValue(), 0.0012);
  EXPECT_EQ(peaksOf(*acetylated), (std::vector<FragmentIonPeak>{{200.25, 20}, {300.5, 30}, {400.75, 40}}))
      << "the first rank-1 item of the peptide, sorted by m/z; the m/z errors are no peaks";
  EXPECT_EQ(acetylated->identityThreshold(), 44.25) << "the last threshold of the document holds for all";
  EXPECT_EQ(acetylated->homologyThreshold(), 24) << "24.5 is no integer";
  EXPECT_EQ(accessionsOf(*acetylated), std::vector<std::string>{"ALBU_BOVIN"});

  PeptideID* shared = peptide("YICDNQDTISSK");
  EXPECT_EQ(accessionsOf(*shared), std::vector<std::string>{"ALBU_BOVIN"}) << "the decoy protein went, the peptide stays";
  EXPECT_EQ(peaksOf(*shared).size(), 4u);
  EXPECT_EQ(peptide("PEP(Mox)IDE(Mox)K")->charge(), 3) << "+3";
  EXPECT_EQ(peaksOf(*peptide("PEP(Mox)IDE(Mox)K")).size(), 3u);
  PeptideID* substituted = peptide("VAQVSLPR");
  EXPECT_EQ(accessionsOf(*substituted), std::vector<std::string>{"TRYP_PIG"}) << "the dangling evidence links nothing";
  EXPECT_EQ(peaksOf(*substituted), (std::vector<FragmentIonPeak>{{175.12, 70}, {272.17, 80}}))
      << "the m/z values whose intensities did not match are dropped";
  // Once references are resolved, the reader lets go of the items and evidences it collected on
  // the way. Left in place, they would refer to peptides and proteins that the clean-up has
  // deleted.
  EXPECT_TRUE(reader.state().spectrumIdentifications.empty());
  EXPECT_TRUE(reader.state().relationships.empty());
}

TEST_F(MZIdentReaderTest, ReadsTheRealFileThatCarriesFragments) {
  std::ifstream file(testing::testDataPath("mzid/MzIdentML_XLMS_unlabelled.mzid"), std::ios::binary);
  MZIdentSearchResultReader reader(*result_, {});
  ASSERT_TRUE(reader.read(file).has_value());
  EXPECT_EQ(result_->typeOfSearchEngine(), "TOPP software version OpenMS TOPP v2.4.0-feature-XLMS-Percolator-2019-06-17");
  ASSERT_EQ(result_->proteinID().size(), 1u) << "evidences with isDecoy 0 are not decoys";
  ProteinID* protein = result_->proteinID().front();
  EXPECT_EQ(protein->proteinAccession(), "Protein1");
  std::size_t withPeaks = 0;
  for (PeptideID* peptide : result_->peptideID()) {
    std::vector<FragmentIonPeak> peaks = peaksOf(*peptide);
    EXPECT_FALSE(peaks.empty());
    // The measure ids of this file do not contain the word "intensity", so intensities above 0
    // show that the declared cvParam was used. Otherwise the peaks would keep the 0 they are
    // opened with.
    for (const FragmentIonPeak& peak : peaks) EXPECT_GT(peak.intensity, 0.0) << "Measure_int declares intensities";
    EXPECT_TRUE(std::is_sorted(peaks.begin(), peaks.end(), [](auto& a, auto& b) { return a.mz < b.mz; }));
    EXPECT_EQ(accessionsOf(*peptide), std::vector<std::string>{"Protein1"});
    ++withPeaks;
  }
  EXPECT_EQ(withPeaks, result_->peptideID().size());
  // The file has one protein and each peptide links to it, so its number of matches must equal the
  // number of peptides. A missing number becomes -1, which no count can equal.
  EXPECT_EQ(static_cast<std::int64_t>(withPeaks), protein->numberOfMatches().value_or(-1));
  PeptideID* first = peptide("IVEGLKFPNEFDELEIQGK");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->charge(), 3);
  EXPECT_EQ(first->variableModification(), "residue 6 Xlink:DSS[156]");
}

TEST_F(MZIdentReaderTest, EveryFixtureAnalysesAndOnlyTheOneWithFragmentsIsImportable) {
  for (const auto& entry : std::filesystem::directory_iterator(testing::fixturePath("mzid"))) {
    Value reference = FileReference::toFile(entry.path())->toValue();
    std::optional<Value::Dictionary> analysis = SearchResultFileAnalysis::analyzeSearchResultFile(entry.path(), reference, {});
    ASSERT_TRUE(analysis.has_value()) << entry.path();
    bool fragments = entry.path().filename() == "MzIdentML_XLMS_unlabelled.mzid";
    EXPECT_EQ(*analysis->at("typeOfData").stringValue(), "MZIdentML xml") << entry.path();
    // Whether a file can be imported depends on its fragment data: a file may be recognised as
    // mzIdentML, and read without error, and still be marked "No".
    EXPECT_EQ(*analysis->at("importable").stringValue(), fragments ? "Yes" : "No") << entry.path();
    if (fragments) continue;
    // Read anyway: without fragment data every peptide goes.
    result_ = newResult();
    std::ifstream file(entry.path(), std::ios::binary);
    MZIdentSearchResultReader reader(*result_, {});
    EXPECT_TRUE(reader.read(file).has_value()) << entry.path();
    // The clean-up by items starts from rank-1 items. A file that has none gives it nothing to go
    // by, so its peptides are kept and the expectation of an empty result would not hold.
    bool rankOneItems = mzIdentFileText(entry.path()).find("rank=\"1\"") != std::string::npos;
    if (rankOneItems) {
      EXPECT_TRUE(result_->peptideID().empty()) << entry.path();
    }
  }
}

TEST_F(MZIdentReaderTest, ResolvesReferencesInAnyOrderAndOverSeveralLists) {
  // Evidences before what they name; ids with "::"; a peptide identified in the second list only.
  std::string sequences =
      "<PeptideEvidence peptide_ref=\"pep::1\" dBSequence_ref=\"DB::1\"/>"
      "<PeptideEvidence peptide_ref=\"pep::2\" dBSequence_ref=\"DB::1\" isDecoy=\"false\"/>"
      "<PeptideEvidence peptide_ref=\"pep::2\" dBSequence_ref=\"DB::2\"/>"
      "<Peptide id=\"pep::2\"><PeptideSequence>BBB</PeptideSequence></Peptide>"
      "<Peptide id=\"pep::1\"><PeptideSequence>AAA</PeptideSequence>"
      "<Modification location=\"1\"><cvParam name=\"Mod::X\"/></Modification></Peptide>"
      "<DBSequence id=\"DB::2\" accession=\"Two\"/><DBSequence id=\"DB::1\" accession=\"One\"/>";
  // The tags in the middle close the list that document() opened and start a second one, which
  // document() then closes. The peptide pep::2 is named by the second list alone, so a clean-up
  // after each list would delete it too early.
  std::string analysis = rankOne("pep::1", "chargeState=\"2.0\" calculatedMassToCharge=\"500.5\"") +
                         "</SpectrumIdentificationList><SpectrumIdentificationList>" + rankOne("pep::2");
  ASSERT_TRUE(read(document(sequences, analysis)).has_value());
  PeptideID* first = peptide("AAA");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->variableModification(), "residue 1 Mod::X");
  EXPECT_EQ(accessionsOf(*first), std::vector<std::string>{"One"});
  EXPECT_FALSE(first->charge().has_value()) << "2.0 is no charge";
  // With no readable charge the ratio is taken as that of a singly charged ion: 500.5 -
  // 1.007276466812 = 499.492723533188.
  EXPECT_DOUBLE_EQ(first->calculatedMass().value_or(0), 499.492723533188);
  PeptideID* second = peptide("BBB");
  ASSERT_NE(second, nullptr) << "identified in the second list";
  // Both evidences of pep::2 count. The one marked isDecoy="false" shows that the value of the
  // attribute matters and not its mere presence.
  EXPECT_EQ(accessionsOf(*second), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(protein("One")->numberOfMatches(), 2);
}

TEST_F(MZIdentReaderTest, TheLastSoftwareNamesTheEngineAndDecoysAreKnownByAccessionToo) {
  std::string software = "<AnalysisSoftwareList><AnalysisSoftware name=\"Mascot Server\" version=\"2.5.1\"/>"
                         "<AnalysisSoftware name=\"Parser\"/></AnalysisSoftwareList>";
  std::string sequences =
      "<DBSequence id=\"DB1\" accession=\"Decoy sequence P1\"/><DBSequence id=\"DB2\" accession=\"P2\"/>"
      "<Peptide id=\"p\"><PeptideSequence>AAA</PeptideSequence></Peptide>"
      "<PeptideEvidence peptide_ref=\"p\" dBSequence_ref=\"DB1\"/><PeptideEvidence peptide_ref=\"p\" "
      "dBSequence_ref=\"DB2\"/>";
  std::string whole = document(sequences, rankOne("p"));
  // The software list goes in directly behind the root's start tag. The engine is then "Parser"
  // alone, since an entry without a version gets no " version " part and nothing is kept from the
  // entry before it.
  ASSERT_TRUE(read(whole.insert(std::string_view("<MzIdentML>").size(), software)).has_value());
  EXPECT_EQ(result_->typeOfSearchEngine(), "Parser");
  // Neither evidence carries isDecoy here. The first protein is recognised by its accession,
  // "Decoy sequence P1", and removed.
  ASSERT_EQ(result_->proteinID().size(), 1u);
  EXPECT_EQ(result_->proteinID().front()->proteinAccession(), "P2");
  EXPECT_EQ(result_->peptideID().size(), 1u) << "a peptide shared with a decoy stays with its other protein";

  result_ = newResult();
  ASSERT_TRUE(read("<MzIdentML><AnalysisSoftware version=\"1\"/></MzIdentML>").has_value());
  EXPECT_FALSE(result_->typeOfSearchEngine().has_value()) << "a software without a name clears it";
}

TEST_F(MZIdentReaderTest, WithoutEvidencesOrItemsNothingIsDeleted) {
  // The one evidence is a decoy's, the rank-2 item does not count, and the rank-1 item names no
  // peptide. Neither clean-up therefore has an accepted entry to start from, and both leave the
  // result as it is instead of emptying it.
  ASSERT_TRUE(read(document("<DBSequence id=\"DB1\"/><Peptide id=\"p\"><PeptideSequence>A</PeptideSequence></Peptide>"
                            "<PeptideEvidence peptide_ref=\"p\" dBSequence_ref=\"DB1\" isDecoy=\"true\"/>",
                            "<SpectrumIdentificationResult><SpectrumIdentificationItem rank=\"2\" peptide_ref=\"p\"/>"
                            "<SpectrumIdentificationItem rank=\"1\"/></SpectrumIdentificationResult>"))
                  .has_value());
  EXPECT_EQ(result_->peptideID().size(), 1u);
  EXPECT_EQ(result_->proteinID().size(), 1u);
}

// References that lead nowhere, where they leave the result empty, and ids given twice are errors
// naming the first such reference. An item naming a peptide that went for want of an accepted
// evidence (a decoy's) is no broken reference, nor is one evidence astray among others that resolve.
TEST_F(MZIdentReaderTest, BrokenReferencesAreErrorsNamingTheFirst) {
  // Peptide d is held by the document, but its one evidence below is a decoy's. It is removed in
  // the resolution and so serves as the peptide that an item may name without breaking a
  // reference.
  const std::string sequences =
      "<DBSequence id=\"DB1\" accession=\"P1\"/>"
      "<Peptide id=\"p\"><PeptideSequence>AAA</PeptideSequence></Peptide>"
      "<Peptide id=\"d\"><PeptideSequence>CCC</PeptideSequence></Peptide>";
  const std::string evidences = "<PeptideEvidence peptide_ref=\"p\" dBSequence_ref=\"DB1\"/>"
                                "<PeptideEvidence peptide_ref=\"d\" dBSequence_ref=\"DB1\" isDecoy=\"true\"/>";
  // Each case pairs a document with a part of the message it must give. Where two references are
  // broken, as with "ghost" and "ghost2" or "q1" and "q2", the expected text is that of the first
  // in document order.
  const struct {
    const char* what;
    std::string document;
    const char* said;
  } cases[] = {
      {"evidences of peptides not held",
       document(sequences + "<PeptideEvidence peptide_ref=\"ghost\" dBSequence_ref=\"DB1\"/>"
                            "<PeptideEvidence peptide_ref=\"ghost2\" dBSequence_ref=\"DB1\"/>",
                rankOne("p")),
       "peptide \"ghost\""},
      {"evidences of sequences not held",
       document(sequences + "<PeptideEvidence peptide_ref=\"p\" dBSequence_ref=\"DB9\"/>", rankOne("p")),
       "sequence \"DB9\""},
      {"two peptides of one id",
       document(sequences + "<Peptide id=\"p\"><PeptideSequence>EEE</PeptideSequence></Peptide>" + evidences,
                rankOne("p")),
       "\"p\" is given to more than one Peptide"},
      {"two sequences of one id", document(sequences + "<DBSequence id=\"DB1\"/>" + evidences, rankOne("p")),
       "\"DB1\" is given to more than one DBSequence"},
      {"items that name no peptide held", document(sequences + evidences, rankOne("q1") + rankOne("q2")),
       "the first \"q1\""},
  };
  for (const auto& c : cases) {
    result_ = newResult();
    // The local variable hides the method of the same name, hence the explicit this.
    Expected<void> read = this->read(c.document);
    ASSERT_FALSE(read.has_value()) << c.what;
    EXPECT_THAT(read.error().description(), ::testing::HasSubstr(c.said)) << c.what;
  }

  result_ = newResult();
  // The evidence for DB9 leads nowhere but the one for DB1 resolves, and the item for d names a
  // peptide that was removed. The read succeeds and AAA alone is left.
  const std::string astray = "<PeptideEvidence peptide_ref=\"p\" dBSequence_ref=\"DB9\"/>";
  ASSERT_TRUE(read(document(sequences + evidences + astray, rankOne("d") + rankOne("p"))).has_value());
  ASSERT_EQ(result_->peptideID().size(), 1u);
  EXPECT_EQ(result_->peptideID().front()->sequence(), "AAA");
}

TEST_F(MZIdentReaderTest, BadDocumentsEndTheParseWithTheirPosition) {
  std::string whole = mzIdentFileText(testing::testDataPath("mzid/mascot_like_1_1.mzid"));
  // Half of the file ends with elements still open, so the parser fails, and its message must
  // carry the line where it stopped.
  Expected<void> truncated = read(whole.substr(0, whole.size() / 2));
  ASSERT_FALSE(truncated.has_value());
  EXPECT_THAT(truncated.error().description(), ::testing::HasSubstr("line"));

  testing::TemporaryFolder secrets("mzident-secret");
  std::filesystem::path secret = secrets.path() / "secret.txt";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // document that points to it is read.
  std::ofstream(secret) << "PEPTIDE";
  std::string external = "<?xml version=\"1.0\"?><!DOCTYPE MzIdentML [<!ENTITY secret SYSTEM \"file://" +
                         secret.string() + "\">]>" +
                         document("<Peptide id=\"p\"><PeptideSequence>&secret;</PeptideSequence></Peptide>", "");
  result_ = newResult();
  EXPECT_FALSE(read(external).has_value());
  // Checks the outcome as well as the error: had the entity been replaced by the content of the
  // file, a peptide with the sequence PEPTIDE would be in the result.
  for (PeptideID* peptide : result_->peptideID()) EXPECT_NE(peptide->sequence(), "PEPTIDE");

  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE MzIdentML [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
  // Each of the ten entities from b to k consists of ten references to the one before it, so &k;
  // would expand to ten to the tenth power copies of a. The document itself stays small, which
  // means a limit on its size would not catch it.
  for (char level = 'b'; level <= 'k'; ++level) {
    laughs += std::string("<!ENTITY ") + level + " \"";
    for (int copy = 0; copy < 10; ++copy) laughs += std::string("&") + static_cast<char>(level - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>" + document("<Peptide id=\"p\"><PeptideSequence>&k;</PeptideSequence></Peptide>", "");
  result_ = newResult();
  EXPECT_FALSE(read(laughs).has_value()) << "entity expansion is bounded";
}

}  // namespace
}  // namespace tessivane
