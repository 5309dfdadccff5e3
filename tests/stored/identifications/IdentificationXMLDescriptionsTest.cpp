// The protein quantitation XML: the documents of a search result with two runs and reference
// quantities, of a search group and of a protein group (byte for byte, and well-formed to
// xmllint); the quantity entries' edge cases; the document type declarations; escaping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "IdentificationStoreTest.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/ProteinQuantitationDocument.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "support/TestData.h"

namespace tessivane {
namespace {

// Builds small object graphs of searches, runs, references and quantities, and checks the XML
// written from them. The larger tests turn an xmlDescription() and the matching dtdDescription()
// into a whole document, compare it with a golden file and then hand it to xmllint. The others
// look into the element tree directly, where one rule can be tested without a document. Quantities
// reach a protein as an archived map keyed by run and optional reference, and reach a peptide as
// ion volumes, so runs and references must exist before either is set.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // A file that can't be opened gives an empty string, so a missing golden file shows up as a
  // failed comparison with the whole text as the difference.
  text << file.rdbuf();
  return text.str();
}

// Compares text with the golden file; TESSIVANE_UPDATE_GOLDEN=1 writes the file instead.
void expectGolden(const std::string& text, std::string_view name) {
  const std::filesystem::path path = testing::testDataPath("quantitation") / name;
  // The presence of the variable is what counts, so even a value of 0 rewrites the file. In that
  // mode nothing is compared and the check can't fail.
  if (std::getenv("TESSIVANE_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  EXPECT_EQ(text, fileText(path)) << "golden file " << path;
}

// xmllint reads the document without complaint (the loose DTD is not validated).
void expectWellFormed(const std::string& text, const std::filesystem::path& folder) {
  // The skip returns from this helper and marks the calling test as skipped. Callers therefore run
  // it last, after the golden comparison has had its say.
  if (std::system("xmllint --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  const std::filesystem::path path = folder / "document.xml";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before xmllint opens it.
  std::ofstream(path, std::ios::binary) << text;
  // It reports the repeated declarations, which the format keeps; only its verdict counts.
  const std::filesystem::path report = folder / "xmllint.txt";
  // The single quotes keep a folder path with spaces in one piece for the shell. Both output
  // streams go to the report, which is printed if the exit status is not 0.
  const std::string command = "xmllint --noout '" + path.string() + "' > '" + report.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << fileText(report);
}

// Counts declarations equal to the given one in full; one that merely contains the text is not
// counted.
std::size_t occurrences(const std::vector<std::string>& declarations, std::string_view declaration) {
  return static_cast<std::size_t>(std::ranges::count(declarations, std::string(declaration)));
}

// Adds the objects that quantitation needs to the store fixture: runs, reference groups, and
// protein groups with their own proteins and peptides.
class IdentificationXMLDescriptionsTest : public testing::IdentificationStoreTest {
protected:
  Chromatogram* chromatogram(std::optional<std::string> name) {
    auto* run = insert<Chromatogram>("Chromatogram");
    run->setChromatogramName(std::move(name));
    return run;
  }
  // A template because ProteinID, ProteinIDJoined and Protein are all filled this way. Each call
  // replaces the protein's whole stored map, so all entries have to be given at once; if a key is
  // repeated, the last value wins.
  template <typename AnyProtein>
  void setQuantities(AnyProtein* protein, std::initializer_list<std::pair<std::string, double>> entries) {
    ProteinQuantityMap quantities;
    for (const auto& [key, value] : entries) quantities[key] = value;
    protein->setQuantity(archivedProteinQuantities(quantities));
  }
  std::string document(const XMLElement& description, const std::vector<std::string>& declarations) {
    return proteinQuantitationDocument(description, declarations, delegate.xmlNameSpaceURI());
  }
  // With a null reference the key stands for the run's own quantity. With a reference it stands
  // for a ratio to it: 10 under the run and 2 under run and reference are written as an absolute
  // quantity of 20 and a relative one of 2.
  std::string keyOf(const Chromatogram* run, const ManagedObject* reference) {
    return proteinQuantityKey(*run, reference);
  }
  MolecularReferenceGroup* referenceGroup(std::string name) {
    auto* group = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
    group->setName(std::move(name));
    return group;
  }
  ProteinGroup* proteinGroup(std::optional<std::string> name) {
    auto* group = insert<ProteinGroup>("ProteinGroup");
    group->setName(std::move(name));
    return group;
  }
  Protein* groupProtein(ProteinGroup* group, std::string name, std::optional<std::string> info = std::nullopt) {
    auto* protein = insert<Protein>("Protein");
    protein->setName(std::move(name));
    protein->setInfo(std::move(info));
    protein->setProteinGroup(group);
    return protein;
  }
  Peptide* groupPeptide(Protein* protein, std::string sequence) {
    auto* peptide = insert<Peptide>("Peptide");
    peptide->setSequence(std::move(sequence));
    peptide->setChargeState(2);
    peptide->setProtein(protein);
    return peptide;
  }
};

// A search result linked to two runs: reference quantities for a molecular reference group and a
// protein group, a norm protein in one run, a peptide quantified in one run and one not at all.
TEST_F(IdentificationXMLDescriptionsTest, SearchResultDocument) {
  // The name carries an angle bracket pair, an ampersand and quotes, so the golden file also
  // covers escaping in a full document.
  DatabaseSearchResult* search = result("Mascot <run> & \"1\"");
  search->setRawFileName("sample.raw");
  search->setTypeOfSearchEngine("Mascot");
  search->setResultURLString("file:///data/F001.dat");
  Chromatogram* first = chromatogram("Run A");
  Chromatogram* second = chromatogram("Run B");
  auto* runs = insert<ChromatogramGroup>("ChromatogramGroup");
  ASSERT_TRUE(runs->mutableChromatograms().insert(first).has_value());
  ASSERT_TRUE(runs->mutableChromatograms().insert(second).has_value());
  // The search reaches its two runs through a group here; tests with a single run link it directly
  // with setChromatogram().
  search->setChromatogramGroup(runs);
  MolecularReferenceGroup* heavy = referenceGroup("Heavy");
  // The two runs get different kinds of reference, a molecular reference group and a protein
  // group, so that one document covers both.
  first->setMolecularReferenceGroup(heavy);
  ProteinGroup* light = proteinGroup("Light");
  second->setReferenceProteinGroup(light);

  ProteinID* keratin = protein(search, "P35527", "K1C9_HUMAN");
  keratin->setProteinDescription("Keratin, type I");
  keratin->setTaxonomy("Homo sapiens");
  keratin->setMass(62064.0);
  keratin->setScore(155.5);
  keratin->setSequenceCoverage(12.5);
  PeptideID* quantified = peptide(search, keratin, "LAS(Mox)YLDK", 2, "Oxidation (M)");
  quantified->setMzValue(478.25);
  quantified->setCalculatedMass(954.48);
  quantified->setElutionTime(21.5);
  quantified->setScore(48.25);
  quantified->setRank(1);
  quantified->setExpectationValue(0.0005);
  quantified->setHomologyThreshold(30);
  quantified->setIdentityThreshold(42);
  ASSERT_TRUE(quantified->setIonVolumeValue(2000, 0, *first).has_value());
  // The fourth argument files the value under a reference. It is the ratio 0.5 to the heavy group,
  // next to the run's own volume of 2000 set above.
  ASSERT_TRUE(quantified->setIonVolumeValue(0.5, 0, *first, heavy->objectID()).has_value());
  peptide(search, keratin, "GSLGGGFSSGGFSGGSFSR", 3);

  // The norm protein belongs to a second search result, so it serves the first run without being
  // one of the proteins of the search under test.
  ProteinID* norm = protein(result("norms"), "NORM");
  norm->setProteinDescription("Albumin");
  first->setNormProteinID(norm);
  setQuantities(norm, {{keyOf(first, nullptr), 400}, {keyOf(first, heavy), 0.25}});
  // Covers both runs with and without a reference. The second run has no norm protein, so the two
  // runs differ in more than their numbers.
  setQuantities(keratin, {{keyOf(first, nullptr), 1000},
                          {keyOf(second, nullptr), 250},
                          {keyOf(first, heavy), 0.5},
                          {keyOf(second, light), 2}});
  // The counts are refreshed after the last protein and peptide are in place and before the
  // description is built.
  search->refreshMembersCount();

  const std::string text = document(search->xmlDescription(), DatabaseSearchResult::dtdDescription());
  expectGolden(text, "search-result.xml");
  expectWellFormed(text, folder.path());
}

TEST_F(IdentificationXMLDescriptionsTest, SearchGroupDocumentListsTheJoinedPeptides) {
  // The member search has no proteins or peptides of its own; those in this test hang on the join.
  DatabaseSearchResult* member = result("first search");
  member->setRawFileName("first.raw");
  auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  join->setName("Both searches");
  ASSERT_TRUE(join->mutableDatabaseSearchResults().insert(member).has_value());
  Chromatogram* run = chromatogram("Run A");
  auto* runs = insert<ChromatogramGroup>("ChromatogramGroup");
  ASSERT_TRUE(runs->mutableChromatograms().insert(run).has_value());
  join->setChromatogramGroup(runs);
  auto* joined = insert<ProteinIDJoined>("ProteinIDJoined");
  joined->setProteinAccession("P35527");
  joined->setDatabaseSearchJoin(join);
  auto* joinedPeptide = insert<PeptideIDJoined>("PeptideIDJoined");
  joinedPeptide->setSequence("LASYLDK");
  joinedPeptide->setCharge(2);
  joinedPeptide->setRawFileName("first.raw");
  // The joined peptide is linked twice, to the join here and to its joined protein in the next
  // statement.
  joinedPeptide->setDatabaseSearchJoin(join);
  ASSERT_TRUE(joined->mutablePeptideIDsJoined().insert(joinedPeptide).has_value());
  ASSERT_TRUE(joinedPeptide->setIonVolumeValue(300, 0, *run).has_value());
  setQuantities(joined, {{keyOf(run, nullptr), 150}});
  join->refreshMembersCount();

  // Kept in a variable because the pointers taken from it below point into its tree.
  const XMLElement element = join->xmlDescription();
  // A joined protein is written as a ProteinIDJoined element that wraps an ordinary ProteinID
  // element, and the joined peptides are listed inside the inner one.
  const XMLElement* inner = element.firstChild("ProteinIDJoined")->firstChild("ProteinID");
  ASSERT_NE(inner, nullptr);
  // No plain PeptideID exists in this test, so a count of 1 can come from the joined peptide
  // alone.
  EXPECT_EQ(inner->firstChild("numberOfPeptides")->text(), "1") << "the joined peptides count";
  ASSERT_NE(inner->firstChild("PeptideIDJoined"), nullptr);
  EXPECT_EQ(inner->firstChild("PeptideIDJoined")->firstChild("rawFileName")->text(), "first.raw");

  const std::string text = document(element, DatabaseSearchJoin::dtdDescription());
  expectGolden(text, "search-group.xml");
  expectWellFormed(text, folder.path());
}

TEST_F(IdentificationXMLDescriptionsTest, ProteinGroupDocument) {
  ProteinGroup* group = proteinGroup("Markers & more");
  Chromatogram* run = chromatogram("Run A");
  group->setChromatogram(run);
  MolecularReferenceGroup* heavy = referenceGroup("Heavy");
  run->setMolecularReferenceGroup(heavy);
  Protein* member = groupProtein(group, "P1", "Keratin");
  Peptide* first = groupPeptide(member, "PEPTIDE");
  first->setElutionTime(12.5);
  first->setInfo("seen twice");
  ASSERT_TRUE(first->setIonVolumeValue(80, 0, *run).has_value());
  ASSERT_TRUE(first->setIonVolumeValue(0.25, 0, *run, heavy->objectID()).has_value());
  // Unlike in the search result test, the norm protein is a member of the group being described,
  // and it is set with setNormProtein() since it is a Protein and not a ProteinID.
  Protein* norm = groupProtein(group, "NORM", "Albumin");
  run->setNormProtein(norm);
  setQuantities(norm, {{keyOf(run, nullptr), 50}});
  // The run's own quantity and the ratio to the heavy group are both given, matching the pair of
  // ion volumes set on the peptide above.
  setQuantities(member, {{keyOf(run, nullptr), 100}, {keyOf(run, heavy), 0.25}});

  const std::string text = document(group->xmlDescription(), ProteinGroup::dtdDescription());
  expectGolden(text, "protein-group.xml");
  expectWellFormed(text, folder.path());
}

TEST_F(IdentificationXMLDescriptionsTest, ReferencePeptideEntriesNeedAtLeastTheLeastMassDifference) {
  DatabaseSearchResult* search = result("run");
  Chromatogram* run = chromatogram("Run");
  run->setReferenceProteinGroup(proteinGroup("Light"));
  search->setChromatogram(run);
  // With charge 0 the identification's mass from its m/z is 0: the difference is the reference's mass.
  struct Case {
    double referenceMass;
    std::size_t children;
  };
  // The limit of 0.2 is inclusive: 0.2 gives the long entry and 0.19 the short one. The difference
  // keeps its sign, so -0.5 falls below the limit although its size is larger.
  for (const Case c : {Case{0.2, 6}, Case{0.19, 2}, Case{-0.5, 2}}) {
    // Each case gets a fresh identification in the same search, so no volume or reference carries
    // over from the case before.
    PeptideID* identification = peptide(search, nullptr, "PEPTIDE", 0);
    auto* reference = insert<Peptide>("Peptide");
    reference->setMonoisotopicMass(c.referenceMass);
    identification->setReferencePeptide(reference);
    ASSERT_TRUE(identification->setIonVolumeValue(10, 0, *run).has_value());
    // The ratio is filed under the reference peptide's own ID, not under that of the run's
    // reference protein group.
    ASSERT_TRUE(identification->setIonVolumeValue(0.5, 0, *run, reference->objectID()).has_value());
    const XMLElement element = identification->xmlDescription();
    const XMLElement* entry = element.firstChild("PeptideQuanties")->firstChild("peptideQuantity");
    ASSERT_NE(entry, nullptr);
    // The short entry has two children, the quantity and its normalization flag; the long one has
    // six and ends with the reference's sequence.
    EXPECT_EQ(entry->children().size(), c.children) << "a reference " << c.referenceMass << " heavier";
    if (c.children == 6) {
      // The run's volume times the ratio to the reference: 10 * 0.5 = 5.
      EXPECT_EQ(entry->children()[2].text(), "5");
      EXPECT_EQ(entry->children()[5].name(), "referencePeptideSequence");
    }
  }
}

TEST_F(IdentificationXMLDescriptionsTest, PeptideEntriesWithoutRunsOrVolumes) {
  PeptideID* unlinked = peptide(result("none"), nullptr, "PEPTIDE");
  // With no run linked the container element is still written, but empty. The temporary
  // description lives until the end of the statement, so following pointers into it is fine here.
  EXPECT_TRUE(unlinked->xmlDescription().firstChild("PeptideQuanties")->children().empty());

  DatabaseSearchResult* search = result("run");
  // With a run but no volume an entry does appear: it names the run and leaves the quantity empty,
  // so a run without a value can be told from no run at all.
  search->setChromatogram(chromatogram("Run"));
  const XMLElement element = peptide(search, nullptr, "PEPTIDE")->xmlDescription();
  const XMLElement* entry = element.firstChild("PeptideQuanties")->firstChild("peptideQuantity");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->xmlString(XMLWriter::Format{.indentation = "", .lineEnd = ""}),
            "<peptideQuantity chromatogram=\"Run\"><absolutePeptideQuantity></absolutePeptideQuantity>"
            "<normalization>NO</normalization></peptideQuantity>");
}

TEST_F(IdentificationXMLDescriptionsTest, ProteinQuantityKeys) {
  DatabaseSearchResult* search = result("run");
  Chromatogram* run = chromatogram("Run");
  Chromatogram* gone = chromatogram("Gone");
  // The key has to be taken while the run still exists. After the deletion is saved it is a key
  // that no longer leads to an object.
  const std::string goneKey = keyOf(gone, nullptr);
  ASSERT_TRUE(context().deleteObject(gone).has_value());
  save();
  Chromatogram* otherRun = chromatogram("Other");
  ProteinID* norm = protein(search, "NORM");
  run->setNormProteinID(norm);
  // A quantity of 0 can't serve as a divisor, so this norm protein must not lead to a normalised
  // entry.
  setQuantities(norm, {{keyOf(run, nullptr), 0}});
  const std::string separator(proteinQuantityURISeparator(&context()));

  ProteinID* identification = protein(search, "P1");
  EXPECT_TRUE(identification->xmlDescription().firstChild("ProteinQuanties")->children().empty());
  // Four keys, two entries. The run's own 10 and the deleted run's 5 are written; the ratio to
  // otherRun is dropped because a run is no reference here, and the last key because it has three
  // parts.
  setQuantities(identification, {{keyOf(run, nullptr), 10},
                                 {goneKey, 5},
                                 {keyOf(run, otherRun), 2},
                                 {keyOf(run, otherRun) + separator + keyOf(otherRun, nullptr), 3}});
  // A copy, because the description it comes from is a temporary that ends with this statement.
  XMLElement quantities = *identification->xmlDescription().firstChild("ProteinQuanties");
  ASSERT_EQ(quantities.children().size(), 2u)
      << "the run's own, the unresolved one; no run as a reference, no three parts";
  const XMLWriter::Format oneLine{.indentation = "", .lineEnd = ""};
  std::vector<std::string> entries;
  for (const XMLElement& entry : quantities.children()) entries.push_back(entry.xmlString(oneLine));
  // Sorting frees the comparison from the order in which the map yields its keys. The entry with
  // the empty run name comes first, since a quote sorts before the R of Run.
  std::ranges::sort(entries);
  // A run that can't be resolved keeps its quantity and loses its name; the entry is not dropped.
  EXPECT_EQ(entries[0],
            "<proteinQuantity chromatogram=\"\"><absoluteProteinQuantity>5</absoluteProteinQuantity>"
            "<peptideLevelNormalization>NO</peptideLevelNormalization></proteinQuantity>");
  EXPECT_EQ(entries[1],
            "<proteinQuantity chromatogram=\"Run\"><absoluteProteinQuantity>10</absoluteProteinQuantity>"
            "<peptideLevelNormalization>NO</peptideLevelNormalization></proteinQuantity>")
      << "a norm quantity of 0 gives no normalised entry";

  // A protein group's protein takes any reference object.
  ProteinGroup* group = proteinGroup("Group");
  Protein* member = groupProtein(group, "P1");
  // The same run and otherRun key that was dropped for the ProteinID above is accepted for a
  // Protein.
  setQuantities(member, {{keyOf(run, nullptr), 10}, {keyOf(run, otherRun), 2}});
  quantities = *member->xmlDescription().firstChild("ProteinQuanties");
  ASSERT_EQ(quantities.children().size(), 2u);
  // The ratio entry is written with the product as its absolute quantity, 10 * 2 = 20, and the
  // ratio itself as the relative one.
  EXPECT_EQ(quantities.children()[1].xmlString(oneLine),
            "<proteinQuantity chromatogram=\"Run\"><absoluteProteinQuantity>20</absoluteProteinQuantity>"
            "<normalization>YES</normalization><relativeProteinQuantity>2</relativeProteinQuantity></proteinQuantity>");
}

TEST_F(IdentificationXMLDescriptionsTest, DeclarationsAreComposedWithTheirRepeats) {
  const std::vector<std::string> join = DatabaseSearchJoin::dtdDescription();
  EXPECT_EQ(join.front(),
            "<!ELEMENT DatabaseSearchResultGroup (groupName, numberOfProteins, numberOfPeptides, "
            "DatabaseSearchResult*, ProteinIDJoined*)*>");
  // Each type appends the declarations of the types it contains without removing repeats. The
  // exact counts hold that in place, so filtering out duplicates would fail here.
  EXPECT_EQ(occurrences(join, "<!ELEMENT numberOfPeptides (#PCDATA)*>"), 4u);
  EXPECT_EQ(occurrences(join, PeptideID::dtdDescription().front()), 3u);
  EXPECT_EQ(occurrences(join, "<!ATTLIST proteinQuantity chromatogram CDATA \"\">"), 2u);
  const std::vector<std::string> result = DatabaseSearchResult::dtdDescription();
  const std::vector<std::string> protein = ProteinID::dtdDescription();
  const std::vector<std::string> peptide = PeptideID::dtdDescription();
  // The sizes build on each other: 19 for a peptide, 20 + 19 = 39 for a protein and 7 + 39 = 46
  // for a search result. A declaration added to PeptideID therefore changes the documents of the
  // others too.
  EXPECT_EQ(result.size(), 7 + protein.size());
  EXPECT_EQ(protein.size(), 20 + peptide.size());
  EXPECT_EQ(peptide.size(), 19u);
  // Pins a position as well as a text, so reordering the declarations fails even when their number
  // stays the same.
  EXPECT_EQ(peptide[16], "<!ELEMENT absolutePeptideQuantity (#PCDATA)*>");
  EXPECT_EQ(ProteinIDJoined::dtdDescription().size(), 1 + PeptideIDJoined::dtdDescription().size() + protein.size());
}

TEST_F(IdentificationXMLDescriptionsTest, TextsAreEscapedAndControlCharactersDropped) {
  ProteinID* identification = protein(result("run"), "A<B>&\"C\"");
  // The literal is split because a hex escape takes in every hex digit after it: joined up, the e
  // of eratin would become part of the escape.
  identification->setProteinDescription(
      std::string("K\x01"
                  "eratin \xC3\xA9"));
  const std::string text = identification->xmlDescription().xmlString();
  // Angle brackets and the ampersand are escaped in element text, while double quotes stay as they
  // are.
  EXPECT_NE(text.find("<proteinAccession>A&lt;B&gt;&amp;\"C\"</proteinAccession>"), std::string::npos) << text;
  // The control character is gone without a replacement, and the two bytes of the accented letter
  // pass through unchanged.
  EXPECT_NE(text.find("<proteinDescription>Keratin \xC3\xA9</proteinDescription>"), std::string::npos) << text;
  // The name space is an attribute of the description itself, so it is there even when no document
  // is wrapped around it.
  EXPECT_EQ(identification->xmlDescription().attribute("xmlns"), delegate.xmlNameSpaceURI());
}

}  // namespace
}  // namespace tessivane
