// The quantitation text rows of proteins and peptides: headers by container and chromatograms,
// labels of unnamed and normalised chromatograms, repeated headers keeping their own cells, the
// number cells, the plain text rows and the MaxQuant-like protein row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "IdentificationStoreTest.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "stored/identifications/QuantificationRow.h"
#include "support/TestData.h"

namespace tessivane {
namespace {

// The number cells follow the user's locale: the tests run in the C locale.
class ScopedCLocale {
public:
  // Remembers the three variables as they were and then forces LC_ALL. On POSIX LC_ALL overrides
  // both LC_NUMERIC and LANG, so setting that one is enough; the other two are saved and put back
  // with it.
  ScopedCLocale() {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
      const char* value = std::getenv(name);
      // An unset variable is kept as nullopt, apart from one that is set but empty, so the
      // destructor can restore either state. The text is copied because a later setenv may
      // invalidate the pointer getenv returned.
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("LC_ALL", "C", 1);
  }
  // Puts the process environment back for the tests that run afterwards: saved texts are set again
  // with overwrite, and variables that did not exist before are removed.
  ~ScopedCLocale() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

private:
  // One pair per variable name, in the order saved; nullopt means the variable was not set.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Pins the rounding and layout of the number cells. The digit count is an upper limit: 12.30 with
// 2 digits gives 12.3, and 0.00004 with 4 digits rounds to a bare 0. Missing values and NaN both
// give no text.
TEST(QuantificationNumberText, Formats) {
  ScopedCLocale locale;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<double> value;
    int digits;
    std::optional<std::string> text;
  };
  // Ties go to the even neighbour: 1234.5 becomes 1 234 while 1235.5 becomes 1 236. Thousands are
  // split by a space on the integer side only, also after a minus sign, as in 1 234 567.25.
  const Case cases[] = {
      {1234.5, 0, "1 234"},
      {1235.5, 0, "1 236"},
      {12345.6, 0, "12 346"},
      {1234.567, 2, "1 234.57"},
      {12.30, 2, "12.3"},
      {-1234.5, 0, "-1 234"},
      {0.00004, 4, "0"},
      {12.34, 1, "12.3"},
      {1234567.25, 4, "1 234 567.25"},
      {std::nullopt, 2, std::nullopt},
      {nan, 2, std::nullopt},
  };
  // The -1 stands in for a missing value in the failure message only and plays no part in the
  // comparison.
  for (const Case& c : cases)
    EXPECT_EQ(quantificationNumberText(c.value, c.digits), c.text) << c.value.value_or(-1) << " with " << c.digits;
  // From the 32-bit float value: the double's own three digits would end in 5.
  EXPECT_EQ(floatScientificText(0.00012345), "1.234e-04");
  EXPECT_EQ(floatScientificText(nan), std::nullopt);
  // The float nearest to 0.1 is slightly off, but one fixed decimal still prints 0.1.
  EXPECT_EQ(floatFixedText(0.1, 1), "0.1");
  EXPECT_EQ(floatFixedText(std::nullopt, 1), std::nullopt);
}

// A row is an ordered list of header and cell pairs, not a map: the second Protein Normalization
// must not overwrite the first, or the cells after it would shift under the wrong headers.
TEST(QuantificationRow, RepeatedHeadersKeepTheirOwnCells) {
  QuantificationRow row;
  row.append("A", "1");
  row.append("Protein Normalization", "first");
  row.append("Protein Normalization", "second");
  row.append("B", std::nullopt);
  EXPECT_EQ(row.headerLine(), "A\tProtein Normalization\tProtein Normalization\tB");
  // A cell without text still takes up its field, hence the tab at the end of the line for column
  // B.
  EXPECT_EQ(row.textLine(), "1\tfirst\tsecond\t");
  // Lookup by header answers the first column of that name; the second cell can be reached through
  // the line but not through textFor.
  EXPECT_EQ(row.textFor("Protein Normalization"), "first");
  EXPECT_EQ(row.textFor("B"), std::nullopt);
}

// Tabs and line breaks inside a text would split a field or a row. Each is replaced by one space,
// so \r\n leaves two; the control character \x01 is dropped and leaves just the space after it.
// The two bytes of the UTF-8 letter pass unchanged.
TEST(QuantificationRow, TextsStayOneFieldEach) {
  QuantificationRow row;
  row.append("Run\t1", "Keratin\ttype I\r\nhuman\x01 \xC3\xA9");
  EXPECT_EQ(row.headerLine(), "Run 1");
  EXPECT_EQ(row.textLine(), "Keratin type I  human \xC3\xA9");
}

// Builds the object graphs the row tests need. The helpers insert each object by its entity name
// and set just the links and values given, so whatever a test leaves out is expected as an empty
// cell or a default label.
class QuantificationTextRowsTest : public testing::IdentificationStoreTest {
protected:
  // Passing nullopt makes a run without a name, and an empty string one with an empty name; both
  // are expected to get the numbered Quantity label.
  Chromatogram* chromatogram(std::optional<std::string> name) {
    auto* run = insert<Chromatogram>("Chromatogram");
    run->setChromatogramName(std::move(name));
    return run;
  }
  ChromatogramGroup* groupOf(std::initializer_list<Chromatogram*> runs) {
    auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void and this
    // one returns the group.
    for (Chromatogram* run : runs) EXPECT_TRUE(group->mutableChromatograms().insert(run).has_value());
    return group;
  }
  // Linking a normalization object to the run is all that is needed to change its label: protein
  // rows then say ion-normalized, peptide rows normalized. No normalization values are set.
  void normalize(Chromatogram* run) {
    auto* normalization = insert<ChromatogramNormalization>("ChromatogramNormalization");
    normalization->setChromatogram(run);
  }
  // Replaces the whole quantity dictionary of the protein with the given entries; earlier
  // quantities are not merged. A template so that it serves both identified proteins and proteins
  // of a group.
  template <typename AnyProtein>
  void setQuantities(AnyProtein* protein, std::initializer_list<std::pair<std::string, double>> entries) {
    ProteinQuantityMap quantities;
    // If a key were listed twice, the later value would win.
    for (const auto& [key, value] : entries) quantities[key] = value;
    protein->setQuantity(archivedProteinQuantities(quantities));
  }
  ProteinGroup* proteinGroup(std::optional<std::string> name) {
    auto* group = insert<ProteinGroup>("ProteinGroup");
    group->setName(std::move(name));
    return group;
  }
  Protein* groupProtein(ProteinGroup* group, std::string name) {
    auto* protein = insert<Protein>("Protein");
    protein->setName(std::move(name));
    protein->setProteinGroup(group);
    return protein;
  }
  Peptide* groupPeptide(Protein* protein, std::string sequence) {
    auto* peptide = insert<Peptide>("Peptide");
    peptide->setSequence(std::move(sequence));
    // The charge is fixed here, which is why the charge cells of the group peptide rows expect 2.
    peptide->setChargeState(2);
    peptide->setProtein(protein);
    return peptide;
  }

  // googletest makes a new fixture object for each test, so the C locale is in force from before
  // the test body until the fixture is destroyed.
  ScopedCLocale locale;
};

// Two runs without names, each with its own norm protein. Every run contributes three columns: the
// quantity, the name of the norm protein, and the quotient of the two proteins' quantities in that
// run.
TEST_F(QuantificationTextRowsTest, UnnamedChromatogramsWithNormProteinsEachKeepTheirNormalization) {
  DatabaseSearchResult* search = result("run");
  Chromatogram* first = chromatogram(std::nullopt);
  Chromatogram* second = chromatogram(std::nullopt);
  search->setChromatogramGroup(groupOf({first, second}));
  ProteinID* identification = protein(search, "P1");
  identification->setProteinDescription("Keratin");
  identification->setScore(1234.5);
  identification->setSequenceCoverage(12.34);
  identification->setMass(50000.4);
  ProteinID* albumin = protein(search, "ALB");
  albumin->setProteinDescription("Albumin");
  ProteinID* actin = protein(search, "ACT");
  actin->setProteinDescription("Actin");
  // Different norm proteins per run show that each quotient uses the protein of its own run: the
  // first is divided by Albumin, the second by Actin.
  first->setNormProteinID(albumin);
  second->setNormProteinID(actin);
  setQuantities(identification, {{proteinQuantityKey(*first), 1234.5}, {proteinQuantityKey(*second), 10}});
  setQuantities(albumin, {{proteinQuantityKey(*first), 2}});
  setQuantities(actin, {{proteinQuantityKey(*second), 4}});

  const QuantificationRow row = identification->quantificationDescription();
  // The number of unnamed runs moves on after the plain column, so the normalised column of a run
  // carries the next number: 0 and 1 for the first run, 1 and 2 for the second.
  EXPECT_EQ(row.headerLine(),
            "Protein Description\tAccession Number\tQuantity - 0\tProtein Normalization\t"
            "Quantity - 1 (protein-normalized)\tQuantity - 1\tProtein Normalization\t"
            "Quantity - 2 (protein-normalized)\tTaxonomy\tScore\tCoverage\tMass");
  // The quotients come from the unrounded quantities: 1234.5 / 2 = 617.25, not 1234 / 2 = 617, and
  // 10 / 4 = 2.5. The empty field before the score is the taxonomy, which was not set.
  EXPECT_EQ(row.textLine(), "Keratin\tP1\t1 234\tAlbumin\t617.25\t10\tActin\t2.5\t\t1 234\t12.3%\t50 000");
  // Albumin has no quantity in the second run, yet its row must have the same columns, since rows
  // of one container share a header line.
  EXPECT_EQ(albumin->quantificationDescription().headers(), row.headers()) << "one header line per container";
}

// Covers a protein group whose first run has an ion normalization and whose second has a reference
// group. Both share one norm protein, and references add a plain and a normalised column of their
// own.
TEST_F(QuantificationTextRowsTest, ProteinRowsOfANormalizedRunAndOfARunWithReferences) {
  ProteinGroup* group = proteinGroup("Group");
  Chromatogram* run = chromatogram("Run");
  Chromatogram* referenced = chromatogram("Ref");
  auto* references = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  references->setName("Heavy");
  referenced->setMolecularReferenceGroup(references);
  normalize(run);
  group->setChromatogramGroup(groupOf({run, referenced}));
  Protein* member = groupProtein(group, "P1");
  member->setInfo("Keratin");
  Protein* norm = groupProtein(group, "NORM");
  // Proteins of a group are normalised by a Protein, whereas the runs of a search result above
  // take a ProteinID.
  run->setNormProtein(norm);
  referenced->setNormProtein(norm);
  // The same run has two keys here, one plain and one made with the reference group, so the
  // quantity of the references does not replace the run's own.
  setQuantities(member, {{proteinQuantityKey(*run), 300},
                         {proteinQuantityKey(*referenced), 40},
                         {proteinQuantityKey(*referenced, references), 1.5}});
  setQuantities(norm, {{proteinQuantityKey(*run), 200},
                       {proteinQuantityKey(*referenced), 20},
                       {proteinQuantityKey(*referenced, references), 0.5}});

  const QuantificationRow row = member->quantificationDescription();
  EXPECT_EQ(row.headerLine(),
            "Protein\tInfo\tRun (ion-normalized)\tProtein Normalization\tRun (ion-normalized) (protein-normalized)\t"
            "Ref\tRef - Reference (Heavy)\tProtein Normalization\tRef (protein-normalized)\t"
            "Ref (protein-normalized) - Reference (Heavy)");
  // Plain and reference quantities are each divided by the matching entry of the norm protein: 300
  // / 200 = 1.5, 40 / 20 = 2 and, for the references, 1.5 / 0.5 = 3.
  EXPECT_EQ(row.textLine(), "P1\tKeratin\t300\tNORM\t1.5\t40\t1.5\tNORM\t2\t3");
  // The plain text row has its own headers and leaves out the runs, although the protein has
  // quantities.
  EXPECT_EQ(member->txtDescription().headerLine(), "Protein Name\tProtein Info");
  EXPECT_EQ(member->txtDescription().textLine(), "P1\tKeratin");
}

// Two runs share a name, so their cells can be told apart only by quantity keys that follow the
// chromatogram and not its name. An empty name counts as no name.
TEST_F(QuantificationTextRowsTest, EqualChromatogramNamesAndAMissingQuantityKeepTheirColumns) {
  DatabaseSearchResult* search = result("run");
  Chromatogram* first = chromatogram("Same");
  Chromatogram* second = chromatogram("Same");
  Chromatogram* unnamed = chromatogram("");
  search->setChromatogramGroup(groupOf({first, second, unnamed}));
  ProteinID* identification = protein(search, "P1");
  setQuantities(identification, {{proteinQuantityKey(*first), 7}, {proteinQuantityKey(*second), 8}});
  const QuantificationRow row = identification->quantificationDescription();
  EXPECT_EQ(row.headerLine(),
            "Protein Description\tAccession Number\tSame\tSame\tQuantity - 0\tTaxonomy\tScore\tCoverage\tMass")
      << "named runs leave the counter of unnamed ones alone";
  // Nine columns need eight tabs. The unnamed run has no stored quantity, and its field stays
  // empty instead of showing 0.
  EXPECT_EQ(row.textLine(), "\tP1\t7\t8\t\t\t\t\t");

  // A result without any chromatogram still answers a row, made of the fixed columns alone.
  ProteinID* alone = protein(result("no runs"), "P2");
  EXPECT_EQ(alone->quantificationDescription().headerLine(),
            "Protein Description\tAccession Number\tTaxonomy\tScore\tCoverage\tMass");
}

// One run with both kinds of reference: a molecular reference group and a reference protein group.
// The empty name of the latter is replaced by ProteinGroup in the header.
TEST_F(QuantificationTextRowsTest, PeptideIdentificationRows) {
  DatabaseSearchResult* search = result("run");
  Chromatogram* run = chromatogram("Run");
  auto* references = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  references->setName("Heavy");
  run->setMolecularReferenceGroup(references);
  ProteinGroup* referenceProteins = proteinGroup("");
  run->setReferenceProteinGroup(referenceProteins);
  search->setChromatogram(run);
  // The modified residue is written as (Mox) in the stored sequence, while the row is expected to
  // show the bare letters, PEPMTIDE.
  PeptideID* identification = peptide(search, protein(search, "P1"), "PEP(Mox)TIDE", 2, "Oxidation (M)");
  identification->setMzValue(500.27);
  identification->setElutionTime(12.3456);
  identification->setScore(45.678);
  identification->setRank(1);
  identification->setMassDeviation(0.0123);
  identification->setExpectationValue(0.00012345);
  // The reference peptide lies in another protein group: its column stays, empty.
  identification->setReferencePeptide(groupPeptide(groupProtein(proteinGroup("Other"), "R"), "PEPMTIDE"));
  // Both volumes belong to the same run. The second is filed under the object ID of the reference
  // group and so fills the reference column instead of replacing the first.
  ASSERT_TRUE(identification->setIonVolumeValue(1234.567, 0, *run).has_value());
  ASSERT_TRUE(identification->setIonVolumeValue(0.5, 0, *run, references->objectID()).has_value());

  const QuantificationRow row = identification->quantificationDescription();
  EXPECT_EQ(
      row.headerLine(),
      "Sequence\tRun\tRun - Reference Group (Heavy)\tRun - Reference (ProteinGroup)\tObservered m/z\t"
      "Retention Time\tCharge\tVariable Modification\tScore\tDelta Score\tRank\tMass Deviation\tExpectation Value");
  // Each column has its own precision: volumes and score two digits, retention time and mass
  // deviation three, so 12.3456 becomes 12.346 and 0.0123 becomes 0.012. The delta score was not
  // set and stays empty.
  EXPECT_EQ(row.textLine(),
            "PEPMTIDE\t1 234.57\t0.5\t\t500.27\t12.346\t2\tOxidation (M)\t45.68\t\t1\t0.012\t1.234e-04");
}

// The counterpart of the row above: here the reference peptide's protein lies in the run's
// reference protein group, so the volume stored under that peptide's object ID shows up in the
// reference column.
TEST_F(QuantificationTextRowsTest, AReferencePeptideInTheReferenceGroupFillsItsColumn) {
  DatabaseSearchResult* search = result("run");
  Chromatogram* run = chromatogram("Run");
  ProteinGroup* referenceProteins = proteinGroup("Light");
  run->setReferenceProteinGroup(referenceProteins);
  search->setChromatogram(run);
  PeptideID* identification = peptide(search, nullptr, "PEPTIDE");
  Peptide* reference = groupPeptide(groupProtein(referenceProteins, "R"), "PEPTIDE");
  identification->setReferencePeptide(reference);
  ASSERT_TRUE(identification->setIonVolumeValue(2.25, 0, *run, reference->objectID()).has_value());
  const QuantificationRow row = identification->quantificationDescription();
  EXPECT_EQ(row.textFor("Run - Reference (Light)"), "2.25");
  EXPECT_EQ(row.textFor("Run"), "0") << "the plain holder made for the reference quantity";
}

// A joined peptide can come from any of several raw files, so its row closes with the file name
// after the usual columns.
TEST_F(QuantificationTextRowsTest, JoinedPeptideRowEndsWithItsRawFile) {
  auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  Chromatogram* run = chromatogram("Run");
  join->setChromatogramGroup(groupOf({run}));
  auto* joined = insert<PeptideIDJoined>("PeptideIDJoined");
  joined->setSequence("PEPTIDE");
  joined->setRawFileName("sample.raw");
  joined->setDatabaseSearchJoin(join);
  ASSERT_TRUE(joined->setIonVolumeValue(3, 0, *run).has_value());
  const QuantificationRow row = joined->quantificationDescription();
  // Index 0 is the sequence; the run columns follow directly after it.
  EXPECT_EQ(row.headers().at(1), "Run");
  EXPECT_EQ(row.headers().back(), "rawFileName");
  EXPECT_EQ(row.textFor("Run"), "3");
  EXPECT_EQ(row.textFor("rawFileName"), "sample.raw");
}

// The group holds a single chromatogram here instead of a chromatogram group, and that run alone
// must give the quantity column.
TEST_F(QuantificationTextRowsTest, ProteinGroupPeptideRows) {
  ProteinGroup* group = proteinGroup("Group");
  Chromatogram* run = chromatogram(std::nullopt);
  normalize(run);
  group->setChromatogram(run);
  Peptide* member = groupPeptide(groupProtein(group, "P1"), "PEPTIDE");
  member->setInfo("seen twice");
  member->setElutionTime(12.5);
  ASSERT_TRUE(member->setIonVolumeValue(4.125, 0, *run).has_value());
  const QuantificationRow row = member->quantificationDescription();
  EXPECT_EQ(row.headerLine(),
            "Sequence\tQuantity - 0 (normalized)\tMonoisotopic Mass\tRetention Time\tCharge State\tInfo");
  // 4.125 is exact in binary, so this is a true tie, and 4.12 has the even last digit.
  EXPECT_EQ(row.textFor("Quantity - 0 (normalized)"), "4.12") << "ties to even";
  // No mass is set, so it follows from the sequence: the residues of PEPTIDE sum to about 781.35,
  // and one water of 18.01 makes 799.36.
  EXPECT_EQ(row.textFor("Monoisotopic Mass"), "799.36");
  EXPECT_EQ(row.textFor("Charge State"), "2");

  EXPECT_EQ(member->txtDescription().headerLine(), "Sequence\tPeptide Info\tCharge State\tRetention Time");
  // This row writes the time with three fixed decimals, 12.500, where the number cells drop
  // trailing zeros.
  EXPECT_EQ(member->txtDescription().textLine(), "PEPTIDE\tseen twice\t2\t12.500");
  member->setElutionTime(0.0);
  EXPECT_EQ(member->txtDescription().textLine(), "PEPTIDE\tseen twice\t2\t") << "no time for 0";
}

// The header line of a MaxQuant protein-group table, as it reads its columns.
std::vector<std::string> maxQuantHeaders() {
  // If the file cannot be read, the line stays empty and the function answers one empty header;
  // the size check in the test catches that.
  std::ifstream file(testing::testDataPath("maxquant/TMT_subset/proteinGroups.txt"));
  std::string line;
  std::getline(file, line);
  // getline strips the \n only. A \r left over from a Windows line end would stick to the last
  // header and keep it from matching.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> headers;
  std::size_t start = 0;
  // The step moves start behind the tab just found before it searches on. For A, tab, B the loop
  // stores A and leaves start at 2, and the line after the loop stores B.
  for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start = tab + 1))
    headers.push_back(line.substr(start, tab - start));
  headers.push_back(line.substr(start));
  return headers;
}

// Here the caller dictates the columns: the row must answer each given header in order, with no
// text for those it does not know. The real header line of a table is used so that its many
// unhandled columns are covered too.
TEST_F(QuantificationTextRowsTest, MaxQuantRowAnswersTheCallersColumns) {
  const std::vector<std::string> realHeaders = maxQuantHeaders();
  ASSERT_GT(realHeaders.size(), 10u);
  DatabaseSearchResult* search = result("run");
  Chromatogram* run = chromatogram("Run");
  Chromatogram* other = chromatogram("Other");
  search->setChromatogram(run);
  ProteinID* identification = protein(search, "sp|P02768|ALBU_HUMAN", "ALBU_HUMAN");
  identification->setProteinDescription("Serum albumin");
  identification->setSequenceCoverage(12.34);
  identification->setMass(69367.4);
  identification->setSequenceLength(609);
  identification->setIdNumber(17);
  peptide(search, identification, "PEPTIDE");
  peptide(search, identification, "PEPTIDES");
  // Maps a column header to the URI of a chromatogram's object ID. This lets a caller's intensity
  // column point at a particular run whatever the run is called.
  const std::map<std::string, std::string, std::less<>> uris = {
      {"Intensity Run", run->objectID().uriRepresentation()},
      {"Intensity Other", other->objectID().uriRepresentation()}};

  std::vector<std::string> headers = realHeaders;
  headers.insert(headers.end(), {"Proteins", "Intensity Run", "Intensity Other", "Unknown"});
  std::optional<QuantificationRow> row = identification->proteinDescriptionForHeaders(headers, uris);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->headers(), headers) << "exactly the caller's columns, in order";
  // Without stored quantities the two intensity columns differ: Intensity of the result's own run
  // falls back to 0.0, while a column mapped by URI stays empty.
  EXPECT_EQ(row->textFor("Intensity"), "0.0") << "nothing stored for the result's run";
  EXPECT_EQ(row->textFor("Intensity Run"), std::nullopt);

  setQuantities(identification, {{proteinQuantityKey(*run), 1234.56}, {proteinQuantityKey(*other), 0.1}});
  row = identification->proteinDescriptionForHeaders(headers, uris);
  struct Case {
    const char* header;
    std::optional<std::string> text;
  };
  // These cells have no thousands separator, unlike the quantification rows. Mass is given in kDa,
  // 69367.4 / 1000 = 69.367, and the coverage has no percent sign. Intensity equals Intensity Run
  // because that run is the result's own chromatogram.
  const Case cases[] = {
      {"Protein IDs", "ALBU_HUMAN"},
      {"Majority protein IDs", "ALBU_HUMAN"},
      {"Peptide counts (all)", "2"},
      {"Razor + unique peptides", "2"},
      {"Protein names", "Serum albumin"},
      {"Fasta headers", "sp|P02768|ALBU_HUMAN"},
      {"Proteins", "1"},
      {"Sequence coverage [%]", "12.3"},
      {"Mol. weight [kDa]", "69.367"},
      {"Sequence length", "609"},
      {"Intensity", "1234.6"},
      {"id", "17"},
      {"Intensity Run", "1234.6"},
      {"Intensity Other", "0.1"},
      {"Unknown", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(row->textFor(c.header), c.text) << c.header;

  // With no columns asked for there is no row at all, rather than an empty one.
  EXPECT_FALSE(identification->proteinDescriptionForHeaders({}, uris).has_value());
}

// Runs the same column answers for the two other kinds of protein: one joined from several
// searches and one in a protein group, whose peptides hang on other relations.
TEST_F(QuantificationTextRowsTest, MaxQuantRowOfJoinedAndGroupProteins) {
  auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  auto* joined = insert<ProteinIDJoined>("ProteinIDJoined");
  joined->setDatabaseSearchJoin(join);
  for (const char* sequence : {"AAA", "BBB", "CCC"}) {
    auto* peptide = insert<PeptideIDJoined>("PeptideIDJoined");
    peptide->setSequence(std::string(sequence));
    ASSERT_TRUE(joined->mutablePeptideIDsJoined().insert(peptide).has_value());
  }
  joined->setSequenceLength(-1);
  std::optional<QuantificationRow> row =
      joined->proteinDescriptionForHeaders({"Peptides", "Intensity", "Sequence length"}, {});
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->textFor("Peptides"), "3") << "the joined peptides count";
  EXPECT_EQ(row->textFor("Intensity"), std::nullopt) << "a join has no run of its own";
  EXPECT_EQ(row->textFor("Sequence length"), std::nullopt) << "no unsigned wrap-around of a negative length";

  Protein* member = groupProtein(proteinGroup("Group"), "P1");
  groupPeptide(member, "PEPTIDE");
  row = member->proteinDescriptionForHeaders({"Peptides", "Intensity", "Sequence coverage [%]", "Sequence length"}, {});
  ASSERT_TRUE(row.has_value());
  // The group has no chromatogram, yet the intensity is 0.0 and not empty as for the join. The
  // length 7 matches PEPTIDE, the one sequence given.
  EXPECT_EQ(row->textLine(), "1\t0.0\t\t7") << "coverage is a run column of a group protein";
}

}  // namespace
}  // namespace tessivane
