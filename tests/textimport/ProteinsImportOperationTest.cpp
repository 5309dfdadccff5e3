// The protein file import: the first data line found by the retention time or charge state column
// or by the first line with letters (a header, or not, as the user answered), proteins by name with
// the peptides of the lines after them, generated names without a name column, charge and time only
// above 0, error 60, and the MaxQuant peptide table among the sample files.
#include <algorithm>
#include <string>
#include <vector>

#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "support/TestData.h"
#include "textimport/ProteinsImportOperation.h"
#include "textimport/TextImportTestSupport.h"

namespace tessivane::testing {
namespace {

// Flattens imported protein groups into plain proteins with their peptides and compares them with
// expected values. Descriptions come from the analysis, sometimes adjusted by the test, or are
// filled in by hand; importOf() then runs the operation and importedProteins() reads the one
// resulting group. Sorting proteins by name and peptides by sequence removes any dependence on
// storage order. Charge, time and info are optional, so a value that was not set differs from 0 or
// an empty text.
struct ImportedPeptide {
  std::string sequence;
  std::optional<std::string> info;
  std::optional<std::int32_t> charge;
  std::optional<double> elutionTime;
  friend bool operator==(const ImportedPeptide&, const ImportedPeptide&) = default;
};

// Info stays optional while the name does not: a protein stored without a name appears with an
// empty one, which no expected protein has.
struct ImportedProtein {
  std::string name;
  std::optional<std::string> info;
  std::vector<ImportedPeptide> peptides;
  friend bool operator==(const ImportedProtein&, const ImportedProtein&) = default;
};

// Has to share the namespace of ImportedProtein for GoogleTest to find it. An unset charge or time
// prints as 0, so a mismatch between unset and 0 looks the same in the output although the
// comparison tells them apart.
void PrintTo(const ImportedProtein& protein, std::ostream* out) {
  *out << protein.name << " (" << protein.info.value_or("-") << "):";
  for (const ImportedPeptide& peptide : protein.peptides)
    *out << ' ' << peptide.sequence << '/' << peptide.info.value_or("-") << '/' << peptide.charge.value_or(0) << '/'
         << peptide.elutionTime.value_or(0);
}

class ProteinsImportOperationTest : public TextImportTest {
protected:
  // Hands over progress_ as it is at the time of the call, so a replacement must come first. The
  // finished operation is returned for its errors, group IDs and counts.
  std::shared_ptr<ProteinsImportOperation> importOf(std::vector<TextFileDescription> descriptions) {
    auto operation = std::make_shared<ProteinsImportOperation>(delegate_.services());
    operation->setProgressManager(progress_);
    operation->setImportFiles(std::move(descriptions));
    run(operation);
    return operation;
  }

  // Writes the text to a file and lets the import's own analysis guess the columns. If the guess
  // fails, the expectation reports it and an empty description lets the test go on without reading
  // an empty optional.
  TextFileDescription analysed(std::string_view name, std::string_view text) {
    std::optional<TextFileDescription> description = ProteinsImportOperation::analyzeProteinsFile(file(name, text));
    EXPECT_TRUE(description.has_value());
    return description.value_or(TextFileDescription{});
  }

  // The proteins of the single imported group, by name, each with its peptides by sequence.
  std::vector<ImportedProtein> importedProteins(const ProteinsImportOperation& operation) {
    EXPECT_EQ(operation.importedProteinGroupIDs().size(), 1u);
    // Leaves before begin() is dereferenced on an empty set, since the expectation above does not
    // end the function.
    if (operation.importedProteinGroupIDs().empty()) return {};
    auto* group = static_cast<ProteinGroup*>(mainContext().objectWithID(*operation.importedProteinGroupIDs().begin()));
    std::vector<ImportedProtein> proteins;
    for (Protein* protein : group->proteins()) {
      ImportedProtein imported{protein->name().value_or(""), protein->info(), {}};
      for (Peptide* peptide : protein->peptides())
        imported.peptides.push_back({peptide->sequence().value_or(""), peptide->info(), peptide->chargeState(),
                                     peptide->elutionTime()});
      // Two peptides of one protein with the same sequence would have no fixed order, so the
      // expected values use different sequences within a protein.
      std::ranges::sort(imported.peptides, {}, &ImportedPeptide::sequence);
      proteins.push_back(std::move(imported));
    }
    std::ranges::sort(proteins, {}, &ImportedProtein::name);
    return proteins;
  }
};

TEST_F(ProteinsImportOperationTest, ImportsProteinsWithThePeptidesOfTheLinesAfterThem) {
  const TextFileDescription description =
      analysed("Worked.txt", "Name\tSequence\tCharge\tTime\nP1\tPEPTIDEK\t2\t35.4\n\tAAK\t3\t12.3\nP2\tGGR\t0\t0\n");
  ASSERT_EQ(description.columnNumberOfChargeState, 3);
  ASSERT_EQ(description.columnNumberOfRetentionTime, 4);
  auto operation = importOf({description});

  EXPECT_TRUE(operation->errors().empty());
  // Times are read in single precision; charge and time 0 are not set.
  const std::vector<ImportedProtein> expected = {
      {"P1", std::nullopt,
       {{"AAK", std::nullopt, 3, static_cast<double>(12.3f)}, {"PEPTIDEK", std::nullopt, 2, static_cast<double>(35.4f)}}},
      {"P2", std::nullopt, {{"GGR", std::nullopt, std::nullopt, std::nullopt}}}};
  // The comparison of times is exact. 12.3f widened to double is about 12.3000002, so a plain 12.3
  // in the expected values would not match.
  EXPECT_EQ(importedProteins(*operation), expected);
  auto* group = static_cast<ProteinGroup*>(mainContext().objectWithID(*operation->importedProteinGroupIDs().begin()));
  EXPECT_EQ(group->name(), "Worked");
  EXPECT_TRUE(group->objectStoreMember());
  EXPECT_EQ(group->numberOfProteins(), 2);
  EXPECT_EQ(group->numberOfPeptides(), 3);
  EXPECT_EQ(operation->numberOfImportedFiles(), 1);
  EXPECT_EQ(operation->numberOfImportedProteins(), 2);
  EXPECT_EQ(operation->numberOfPeptides(), 3);
  EXPECT_EQ(progressSteps(ProgressUpdate::Kind::show), 1u);
  // One increment for a file of three data lines: the bar does not advance line by line.
  EXPECT_EQ(progressSteps(ProgressUpdate::Kind::incrementIndicator), 1u);
  EXPECT_GE(progressSteps(ProgressUpdate::Kind::close), 1u);
}

TEST_F(ProteinsImportOperationTest, WithoutANameColumnEachLineIsAProteinOfItsOwn) {
  const TextFileDescription description = analysed("Unnamed.txt", "Sequence\tCharge\nPEPK\t2\nAAK\t3\n");
  // The generated names below depend on this: with a name column found, the lines would be grouped
  // by name instead. The numbering starts at 1 with the first data line, and the header takes no
  // number.
  ASSERT_EQ(description.columnNumberOfProteinName, std::nullopt);
  auto operation = importOf({description});
  const std::vector<ImportedProtein> expected = {
      {"Imported Protein_1", std::nullopt, {{"PEPK", std::nullopt, 2, std::nullopt}}},
      {"Imported Protein_2", std::nullopt, {{"AAK", std::nullopt, 3, std::nullopt}}}};
  EXPECT_EQ(importedProteins(*operation), expected);
}

TEST_F(ProteinsImportOperationTest, TheHeaderAnswerDecidesWhetherTheFirstLineWithLettersIsImported) {
  struct Case {
    const char* what;
    std::optional<bool> headerline;
    std::vector<std::string> names;
  };
  // The file has neither a charge nor a time column, so the search falls back to the first line
  // with letters, which is "PEPTIDEK first". Only an explicit false keeps that line as data; an
  // unset answer acts like true, and the import starts with "second".
  const Case cases[] = {{"not asked: a header", std::nullopt, {"second"}},
                        {"a header", true, {"second"}},
                        {"no header", false, {"first", "second"}}};
  for (const Case& c : cases) {
    TextFileDescription description = analysed(std::string(c.what) + ".txt", "PEPTIDEK\tfirst\nAAK\tsecond\n");
    ASSERT_EQ(description.columnNumberOfSequence, 1) << c.what;
    ASSERT_EQ(description.columnNumberOfProteinName, 2) << c.what;
    // Must be set after the analysis, which supplies the rest of the description.
    description.headerline = c.headerline;
    // Each pass gets its own recorder, set before importOf() hands it to the operation.
    progress_ = std::make_shared<RecordingProgressManager>();
    auto operation = importOf({description});
    std::vector<std::string> names;
    for (const ImportedProtein& protein : importedProteins(*operation)) names.push_back(protein.name);
    EXPECT_EQ(names, c.names) << c.what;
  }
}

TEST_F(ProteinsImportOperationTest, LinesWithoutNameBeforeTheFirstProteinAreLeftOut) {
  TextFileDescription description;
  // The second line is a valid start of the data, since its charge is 2, but it has no name and no
  // protein precedes it. Its peptide XXK is therefore dropped, while AAK, also without a name,
  // follows P1 and joins it.
  description.fileURL = file("Orphans.txt", "Name\tSequence\tCharge\n\tXXK\t2\nP1\tPEPK\t2\n\tAAK\t3\n");
  description.columnSeparationString = "\t";
  description.columnNumberOfProteinName = 1;
  description.columnNumberOfSequence = 2;
  description.columnNumberOfChargeState = 3;
  description.setImportable(true);
  auto operation = importOf({description});
  const std::vector<ImportedProtein> expected = {
      {"P1", std::nullopt, {{"AAK", std::nullopt, 3, std::nullopt}, {"PEPK", std::nullopt, 2, std::nullopt}}}};
  EXPECT_EQ(importedProteins(*operation), expected);
}

TEST_F(ProteinsImportOperationTest, ABlankSeparatedTableCutsItsDescriptionsAtTheBlanks) {
  // Split at each blank, the first line has four fields and the second three. "first protein" is
  // therefore cut into a protein info, column 3, and a peptide info, column 4, and the peptide of
  // P2 has no info because its line ends before that column.
  TextFileDescription description = analysed("Blanks.txt", "P1 PEPTIDEK first protein\nP2 AAK second\n");
  EXPECT_EQ(description.columnSeparationString, " ");
  EXPECT_EQ(description.numberOfColumns, 4);
  EXPECT_EQ(description.columnNumberOfSequence, 2);
  EXPECT_EQ(description.columnNumberOfProteinInfo, 3);
  EXPECT_EQ(description.columnNumberOfPeptideInfo, 4);
  // Neither line is a header. Without this answer the first line with letters would be taken for
  // one and P1 would be missing.
  description.headerline = false;
  auto operation = importOf({description});
  const std::vector<ImportedProtein> expected = {
      {"P1", "first", {{"PEPTIDEK", "protein", std::nullopt, std::nullopt}}},
      {"P2", "second", {{"AAK", std::nullopt, std::nullopt, std::nullopt}}}};
  EXPECT_EQ(importedProteins(*operation), expected);
}

TEST_F(ProteinsImportOperationTest, NamesBeyondASCIIAreKept) {
  // The byte E9 is an accented e in Latin-1 but not valid UTF-8 before an "i", while C3 A9 is the
  // same letter in UTF-8. Both files must end up with the UTF-8 form.
  auto operation = importOf({analysed("Latin.txt", "Name\tSeq\nProt\xE9ine\tPEPK\n"),
                             analysed("Utf8.txt", "Name\tSeq\nProt\xC3\xA9ine\tAAK\n")});
  std::vector<std::string> names;
  for (const ManagedObjectID& id : operation->importedProteinGroupIDs())
    for (Protein* protein : static_cast<ProteinGroup*>(mainContext().objectWithID(id))->proteins())
      names.push_back(protein->name().value_or(""));
  // Both names are equal, so the order in which the group IDs are visited does not matter.
  EXPECT_EQ(names, (std::vector<std::string>{"Prot\xC3\xA9ine", "Prot\xC3\xA9ine"}));
}

TEST_F(ProteinsImportOperationTest, NoDataLineWithinTenLinesIsError60AndLeavesNoGroup) {
  std::string text = "Name\tTime\n";
  // With the header these make eleven lines without a usable time, one more than the search
  // covers, so the valid 12.5 comes too late.
  for (int line = 0; line < 10; ++line) text += "P1\tn/a\n";
  text += "P2\t12.5\n";
  TextFileDescription description;
  description.fileURL = file("Late.txt", text);
  description.columnSeparationString = "\t";
  description.columnNumberOfProteinName = 1;
  description.columnNumberOfSequence = 1;
  // Naming a time column decides how the start is found. The lines hold letters in "P1", but the
  // search must not fall back to them while it waits for a time.
  description.columnNumberOfRetentionTime = 2;
  description.setImportable(true);
  auto operation = importOf({description});

  const std::vector<Error> errors = operation->errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].is("Tessivane_Error", 60));
  EXPECT_EQ(errors[0].message(), "Could not find the first line with protein values.");
  EXPECT_TRUE(operation->importedProteinGroupIDs().empty());
  // A file that fails is not counted as imported, unlike an ion file without data lines, which
  // counts and keeps its empty group.
  EXPECT_EQ(operation->numberOfImportedFiles(), 0);
  // Proves that nothing was left in the context, which the empty ID list alone would not show.
  EXPECT_TRUE(fetched<ProteinGroup>("ProteinGroup").empty());
  EXPECT_TRUE(fetched<Protein>("Protein").empty());
}

TEST_F(ProteinsImportOperationTest, AMaxQuantPeptideTable) {
  // The header and five rows of a MaxQuant peptides.txt: 197 tab-separated columns, starting with
  // Sequence, the cleavage windows, five columns of single amino acids (before, first, second,
  // second last, last, after) and the amino acid counts "A Count", "R Count" and so on. The guess
  // takes the last column of single amino acid letters ("Amino acid after") for the sequence, the
  // counts of A and R for charge state and time, and the sequence column for the protein name.
  const std::filesystem::path url = testDataPath("maxquant/TMT_subset/peptides.txt");
  std::optional<TextFileDescription> description = ProteinsImportOperation::analyzeProteinsFile(url);
  // Stops the test here if there is no description, since it is dereferenced from the next line
  // on.
  ASSERT_TRUE(description.has_value());
  EXPECT_EQ(description->fileName, "peptides");
  EXPECT_EQ(description->numberOfColumns, 197);
  EXPECT_EQ(description->columnSeparationString, "\t");
  // Columns 10 and 11 are the counts of A and R. They hold small whole numbers, and the import
  // below uses them as charge state and time without complaint.
  EXPECT_EQ(description->columnNumberOfChargeState, 10);
  EXPECT_EQ(description->columnNumberOfRetentionTime, 11);
  EXPECT_EQ(description->columnNumberOfSequence, 9);
  EXPECT_EQ(description->columnNumberOfProteinName, 1);
  EXPECT_EQ(description->columnNumberOfProteinInfo, 2);
  EXPECT_EQ(description->columnNumberOfPeptideInfo, 3);
  EXPECT_TRUE(description->isImportable());

  auto operation = importOf({*description});
  EXPECT_TRUE(operation->errors().empty());
  // The protein name comes from the peptide sequence column, which is filled in each row, so each
  // of the five rows opens a protein of its own with one peptide.
  EXPECT_EQ(operation->numberOfImportedProteins(), 5);
  EXPECT_EQ(operation->numberOfPeptides(), 5);
  const std::vector<ImportedProtein> proteins = importedProteins(*operation);
  // Guards the fixed indexes 0 and 4 below.
  ASSERT_EQ(proteins.size(), 5u);
  // The values can be traced to the guessed columns. The name sequence holds three A and two R,
  // which gives charge 3 and time 2.0. The peptide sequence "V" is the amino acid after the
  // peptide, and the two infos are the cleavage windows in columns 2 and 3.
  const ImportedProtein first = {"AASPVLQEDIDIEGVQSEGQDNGAEDSGDTEDELRR",
                                 "GPSSPQKPPTPEETKAASPVLQEDIDIEGV",
                                 {{"V", "NGAEDSGDTEDELRRVAEQKEHRLPPGQEE", 3, 2.0}}};
  EXPECT_EQ(proteins[0], first);
  // This sequence holds three A but no R. The count of 0 is read as a time that is not above 0, so
  // the time stays unset while the charge is 3.
  const ImportedProtein withoutArginine = {"ADIFVDPVLHTACALDIK",
                                           "ELCKKEVLNMLKESKADIFVDPVLHTACAL",
                                           {{"H", "FVDPVLHTACALDIKHHCAAITPGRGRQMS", 3, std::nullopt}}};
  // Index 4 is the last protein by name, as importedProteins() sorts them; it says nothing about
  // the row in the file.
  EXPECT_EQ(proteins[4], withoutArginine);
}

}  // namespace
}  // namespace tessivane::testing
