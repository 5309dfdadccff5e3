// The MaxQuant import into the store: a complete folder from real tables, the rules that tie
// proteins, peptides and MS/MS rows to their raw files, the clean-up that stays within the folder,
// and folders that fail, have changed or are cancelled.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "foundations/DataLibrary.h"
#include "foundations/protocols/SearchResultFileDictionary.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/MaxQuantErrors.h"
#include "idforge/MaxQuantFolderAnalysis.h"
#include "idforge/MaxQuantImportOperation.h"
#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/TessivaneModel.h"
#include "stored/identifications/FragmentIonData.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/service/LoopbackImportManager.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::LoopbackImportManager;
using Keys = SearchResultFileDictionary;

// A small folder of our own: two raw files sharing protein groups, a duplicate scan number, and rows
// that must come to nothing.
const char* const twoRawFilesPeptides =
    "Sequence\tLeading razor protein\tid\n"
    "AAAK\tP1\t0\nBBBK\tP1\t1\nCCCK\tP2\t2\nDDDK\tP3\t3\n";
// P1 stands second in group 7, yet takes the first name and the first length, "Name one" and 300.
// Q5 is no peptide's leading razor protein, so group 9 stores nothing; P2 has an empty coverage
// field to show that it stays unset.
const char* const twoRawFilesProteinGroups =
    "Protein IDs\tProtein names\tFasta headers\tSequence coverage [%]\tMol. weight [kDa]\tSequence lengths\tid\n"
    "X9;P1\tName one;Other\t>P1 header\t12.5\t52.3\t300;310\t7\n"
    "P2\tName two\t>P2\t\t20\t100\t8\n"
    "Q5\tNo one\t\t1\t1\t1\t9\n";
// Scan 512 occurs for three peptides in two raw files, so a scan number alone identifies nothing;
// raw file and sequence must agree too. EEEK refers only to the unknown group 99, and GGGK has no
// row in msms.txt, so neither may be stored.
const char* const twoRawFilesPeptideRows =
    "Sequence\tModifications\tMass\tProtein Groups\tPEP\tMS/MS Scan Number\tRaw file\tScore\tDelta score\n"
    "AAAK\tUnmodified\t400.2\t7\t0.01\t512\tR1\t100\t10\n"
    "BBBK\tUnmodified\t410.2\t7;99\t0.02\t512\tR2\t90\t9\n"
    "CCCK\tUnmodified\t420.2\t8\t0.03\t512\tR1\t80\t8\n"
    "EEEK\tUnmodified\t430.2\t99\t0.04\t600\tR1\t70\t7\n"
    "GGGK\tUnmodified\t450.2\t8\t0.06\t602\tR2\t50\t5\n";
// The first CCCK row has three masses but two intensities, which gives the pairs 300/3 and 100/1
// and leaves 200 out. The second row has the later charge, the smaller retention time and no ions.
// "aaak" must not match AAAK, since sequences are compared with case.
const char* const twoRawFilesMSMS =
    "Raw file\tScan number\tSequence\tCharge\tm/z\tRetention time\tNumber of Matches\tMasses\tIntensities\n"
    "R1\t512\tCCCK\t2\t211.1\t30.2\t4\t300;100;200\t3;1\n"
    "R1\t512\tCCCK\t3\t141.1\t29.8\t5\t\t\n"
    "R2\t512\tBBBK\t2\t206.1\t31\t1\t150\t9\n"
    "R1\t512\taaak\t2\t1\t1\t1\t1\t1\n";

// A library that knows oxidised methionine as Mox.
std::shared_ptr<const ResidueLibrarySnapshot> maxQuantOxidationLibrary() {
  // The descriptor has to equal the text in the Modifications column, "Oxidation (M)", for the
  // import to find the code. The modified residue is based upon the same methionine object that
  // the snapshot lists as a plain residue.
  auto methionine = std::make_shared<Residue>();
  methionine->setCode("M");
  auto oxidised = std::make_shared<ModifiedResidue>();
  oxidised->setCode("Mox");
  oxidised->setDescriptor("Oxidation (M)");
  oxidised->setBasedUpon(methionine);
  return std::make_shared<const ResidueLibrarySnapshot>(Residues{methionine}, ModifiedResidues{oxidised},
                                                        ModifiedResidues{}, ModifiedResidues{});
}

// The tests share one path: write a folder, let the folder check turn it into a dictionary, run
// the operation on a queue while this thread serves the main queue, then read the store back
// through the main context. Each test gets its own fixture object, so stores and folders are not
// shared between tests.
class MaxQuantImportOperationTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    // The library belongs to delegate_. The shared pointer has a deleter that does nothing,
    // because a normal one would delete the library a second time. The store has to be settled
    // here, before an operation asks for it.
    store_->settle(ServiceStore::Open{delegate_.persistentStoreCoordinator(),
                                      std::shared_ptr<DataLibrary>(delegate_.dataLibrary(), [](DataLibrary*) {})});
  }

  // Calling this again with the same name overwrites the four tables, since create_directories
  // accepts an existing folder and the streams truncate. Each stream closes at the end of its
  // statement, so the files are complete on return.
  std::filesystem::path writeFolder(std::string_view name, const char* peptides, const char* proteinGroups,
                                    const char* modificationSpecificPeptides, const char* msms) {
    std::filesystem::path folder = folder_.path() / name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "peptides.txt") << peptides;
    std::ofstream(folder / "proteinGroups.txt") << proteinGroups;
    std::ofstream(folder / "modificationSpecificPeptides.txt") << modificationSpecificPeptides;
    std::ofstream(folder / "msms.txt") << msms;
    return folder;
  }

  std::filesystem::path twoRawFilesFolder(std::string_view name = "two") {
    return writeFolder(name, twoRawFilesPeptides, twoRawFilesProteinGroups, twoRawFilesPeptideRows, twoRawFilesMSMS);
  }

  // The dictionary describes the folder as it was at this moment. Tests that damage a table
  // afterwards rely on that: the import is started with a folder that passed the check and has
  // changed since.
  static Value::Dictionary analysed(const std::filesystem::path& folder) {
    Value::Dictionary dictionary = MaxQuantFolderAnalysis::analyzeMaxQuantSearchResultFolder(folder);
    EXPECT_EQ(*dictionary.at(std::string(Keys::importable)).stringValue(), "Yes") << folder;
    return dictionary;
  }

  std::shared_ptr<MaxQuantImportOperation> makeOperation(std::vector<Value::Dictionary> folders,
                                                         MaxQuantImportOperation::Settings settings = {}) {
    // This replaces the caller's value, so a test cannot choose its own store wait through the
    // settings.
    settings.storeWait = std::chrono::milliseconds(200);
    return std::make_shared<MaxQuantImportOperation>(std::move(folders), store_, manager_, settings);
  }

  // Running is split from runToEnd() because ASSERT_TRUE may only be used in a function that
  // returns void. A failed assertion there ends runToEnd() alone, and the operation is still
  // returned.
  std::shared_ptr<MaxQuantImportOperation> run(std::vector<Value::Dictionary> folders,
                                               MaxQuantImportOperation::Settings settings = {}) {
    auto operation = makeOperation(std::move(folders), std::move(settings));
    runToEnd(operation);
    return operation;
  }

  // The clean-up merges its deletions into the main context, on the main queue, which the test's
  // thread serves while it waits.
  void runToEnd(const std::shared_ptr<MaxQuantImportOperation>& operation) {
    ASSERT_TRUE(queue_.addOperation(operation).has_value());
    // The condition is checked again and again while queued main-thread work is served. The limit
    // of five minutes turns an import that hangs into a failed expectation.
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::minutes(5),
                                             std::chrono::milliseconds(5)));
  }

  // Everything here is copied out of the managed objects, so an entry outlives a reset of the
  // context. The optional members keep an unset attribute apart from a stored zero.
  struct StoredPeptide {
    std::string sequence;
    std::optional<std::int32_t> charge;
    std::optional<double> mz;
    std::optional<double> elutionTime;
    std::optional<std::int32_t> numberOfMatches;
    std::vector<FragmentIonPeak> ions;
    std::vector<std::string> proteins;
  };
  // The proteins are pointers into the main context, which storedResults() resets at its start:
  // finish with them before calling it again. The counts begin at -1 so that an unset number
  // cannot be mistaken for a stored 0.
  struct StoredResult {
    std::string typeOfSearchEngine;
    std::string rawFileName;
    std::int64_t numberOfProteins = -1;
    std::int64_t numberOfPeptides = -1;
    std::vector<ProteinID*> proteins;
    std::vector<StoredPeptide> peptides;
  };

  // What the store holds, read afresh, by result name.
  std::map<std::string, StoredResult> storedResults() {
    std::map<std::string, StoredResult> results;
    ManagedObjectContext& context = delegate_.managedObjectContext();
    // Objects still held in memory would hide what the import wrote, so they are dropped before
    // the fetch. Pointers that a test got from this context earlier must not be used after this
    // line.
    context.reset();
    Expected<ObjectList> found = context.executeFetchRequest(FetchRequest{.entityName = "DatabaseSearchResult"});
    // A failed fetch looks like an empty store here, so tests should check the number of results
    // before they look into one.
    if (!found) return results;
    for (ManagedObject* object : *found) {
      auto* result = static_cast<DatabaseSearchResult*>(object);
      // Results are keyed by name, and two of the same name would share one entry that collects
      // the peptides of both. A test that imports equal raw file names more than once therefore
      // counts with storedCount() instead.
      StoredResult& stored = results[result->databaseSearchResultName()];
      stored.typeOfSearchEngine = result->typeOfSearchEngine().value_or("");
      stored.rawFileName = result->rawFileName().value_or("");
      stored.numberOfProteins = result->numberOfProteins().value_or(-1);
      stored.numberOfPeptides = result->numberOfPeptides().value_or(-1);
      stored.proteins = result->proteinID();
      for (PeptideID* peptide : result->peptideID()) {
        std::optional<Data> ions = peptide->ionData();
        // The values are given by position and must follow the member order of StoredPeptide; the
        // empty braces at the end are the protein names, filled in below.
        StoredPeptide entry{peptide->sequence().value_or(""),
                            peptide->charge(),
                            peptide->mzValue(),
                            peptide->elutionTime(),
                            peptide->numberOfMatches(),
                            ions ? fragmentIonsFromIonData(*ions) : std::vector<FragmentIonPeak>{},
                            {}};
        for (ProteinID* protein : peptide->proteinID()) {
          entry.proteins.push_back(protein->proteinIDName().value_or(""));
          // The pointers are compared, not the names: the same protein found in two raw files must
          // exist as two objects, and a link across results would break the counts of both.
          EXPECT_EQ(protein->databaseSearchResult(), result) << "a peptide links only proteins of its own result";
        }
        stored.peptides.push_back(std::move(entry));
      }
    }
    return results;
  }

  std::size_t storedCount(std::string_view entity) {
    Expected<std::size_t> count =
        delegate_.managedObjectContext().countForFetchRequest(FetchRequest{.entityName = std::string(entity)});
    // No test expects 9999, so a failed count cannot pass for a right one, which 0 could do in the
    // tests that expect an empty store.
    return count.value_or(9999);
  }

  static std::vector<std::int64_t> codesOf(const std::vector<Error>& errors) {
    std::vector<std::int64_t> codes;
    for (const Error& error : errors) codes.push_back(error.code());
    return codes;
  }

  // Members are destroyed in reverse order, so the queue goes first and the delegate last. store_
  // holds a library pointer that does not own its object, and the delegate must outlive it.
  testing::TestProcessDelegate delegate_;
  testing::TemporaryFolder folder_{"maxquant-import"};
  std::shared_ptr<ServiceStore> store_ = std::make_shared<ServiceStore>();
  std::shared_ptr<LoopbackImportManager> manager_ = std::make_shared<LoopbackImportManager>();
  OperationQueue queue_;
};

TEST_F(MaxQuantImportOperationTest, ImportsACompleteFolderOfRealTables) {
  auto operation = run({analysed(testing::testDataPath("maxquant/TMT_complete"))});
  // The raw files whose identifications all lack their spectra are named in a remark.
  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_EQ(operation->errors().front().code(), MaxQuantErrors::resultsWithoutIdentificationsCode);
  EXPECT_THAT(operation->errors().front().description(), HasSubstr("11 of the 13 raw files"));
  EXPECT_EQ(operation->importedDatabaseSearchResultIDs().size(), 13u) << "one search result per raw file";
  // The window is opened once and closed once around the messages, and the order counts. The
  // second message is worded for a single folder; with two folders it gives their number instead.
  EXPECT_THAT(manager_->recorded(), ElementsAre("open", "message Importing database search files",
                                                "message Importing a Database Search Result File", "close"));
  std::map<std::string, StoredResult> results = storedResults();
  ASSERT_EQ(results.size(), 13u);
  for (const auto& [name, result] : results) {
    EXPECT_EQ(result.typeOfSearchEngine, "MaxQuant");
    EXPECT_EQ(result.rawFileName, name);
  }
  // Only the protein group named by its leading razor protein survives: the tables of this MaxQuant
  // version name the other proteins by their Fasta headers in peptides.txt.
  const StoredResult& first = results["RI120916_122916_Bezos_Aim2_CD19_rep2_FXN09"];
  // The number stored on the result is checked apart from the linked objects, because the two
  // could disagree if the counts were taken before the clean-up.
  EXPECT_EQ(first.numberOfProteins, 1);
  EXPECT_EQ(first.numberOfPeptides, 1);
  ASSERT_EQ(first.peptides.size(), 1u);
  const StoredPeptide& peptide = first.peptides.front();
  EXPECT_EQ(peptide.sequence, "HQPQEFPTYVEPTNDEICEAFR");
  EXPECT_EQ(peptide.charge, 3);
  EXPECT_EQ(peptide.mz, 901.0712);
  EXPECT_FLOAT_EQ(static_cast<float>(peptide.elutionTime.value_or(0)), 59.8f) << "the smallest retention time";
  EXPECT_EQ(peptide.numberOfMatches, 2) << "the last row";
  EXPECT_THAT(peptide.ions, ElementsAre(FragmentIonPeak{100.25, 7}, FragmentIonPeak{200.5, 5}));
  EXPECT_THAT(peptide.proteins, ElementsAre("CON__Q3MHN5"));
  ASSERT_EQ(first.proteins.size(), 1u);
  ProteinID& protein = *first.proteins.front();
  EXPECT_EQ(protein.idNumber(), 0);
  EXPECT_EQ(protein.sequenceLength(), 474);
  // The table gives the weight in kDa and the store holds Da: 53.341 becomes 53341.
  EXPECT_DOUBLE_EQ(protein.mass().value_or(0), 53.341 * 1000.0);
  EXPECT_DOUBLE_EQ(protein.sequenceCoverage().value_or(0), 10.1);
  // The protein has 1 match although its only peptide has 2, so the number is not copied or summed
  // from the peptide's own matches.
  EXPECT_EQ(protein.numberOfMatches(), 1);

  const StoredResult& second = results["RI120916_122916_Bezos_Aim2_ROR1_rep1_FXN03"];
  ASSERT_EQ(second.peptides.size(), 1u) << "the peptide of group 1600 went with its protein";
  EXPECT_EQ(second.peptides.front().sequence, "SLDECCHSESSTACLNAK");
  EXPECT_TRUE(second.peptides.front().ions.empty()) << "empty Masses and Intensities give no ions";
  ASSERT_EQ(second.proteins.size(), 1u);
  EXPECT_EQ(second.proteins.front()->mass(), protein.mass()) << "a copy of the group's protein";
  // Each result owns its copy of the protein: equal mass, different object. A shared object could
  // belong to one result only.
  EXPECT_NE(second.proteins.front(), &protein);

  // Looking up a name that is missing would create an empty entry, but its counts would be -1. The
  // zeros expected below thus also prove that the result was stored, even with nothing in it.
  const StoredResult& unmatched = results["RI120916_122916_Bezos_Aim2_ROR1_rep1_FXN05"];
  EXPECT_EQ(unmatched.numberOfPeptides, 0) << "no msms.txt row reached SRLSHLIK";
  EXPECT_EQ(unmatched.numberOfProteins, 0);
  // Both stored proteins come from the same group, one copy for each of the two raw files that
  // kept a peptide. The other 11 results hold none.
  EXPECT_EQ(storedCount("ProteinID"), 2u);
  EXPECT_EQ(storedCount("PeptideID"), 2u);
}

TEST_F(MaxQuantImportOperationTest, ProteinsAndPeptidesBelongToTheirRawFiles) {
  // Identifications of another search result that look like those the clean-up removes stay.
  ManagedObjectContext& main = delegate_.managedObjectContext();
  // This result has a protein and a peptide without links, a sequence or spectra, which is just
  // what the clean-up deletes in its own results. A clean-up that searched the whole store would
  // take them too.
  auto* other = *main.insertNewObject<DatabaseSearchResult>(DatabaseSearchResult::entityName);
  other->setDatabaseSearchResultName("Other");
  (*main.insertNewObject<ProteinID>(ProteinID::entityName))->setDatabaseSearchResult(other);
  (*main.insertNewObject<PeptideID>(PeptideID::entityName))->setDatabaseSearchResult(other);
  // The objects have to be in the store before the import starts; unsaved, they would exist in the
  // main context alone and the clean-up could never meet them.
  ASSERT_TRUE(main.save().has_value());

  auto operation = run({analysed(twoRawFilesFolder())});
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  std::map<std::string, StoredResult> results = storedResults();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results["Other"].proteins.size(), 1u);
  EXPECT_EQ(results["Other"].peptides.size(), 1u);

  const StoredResult& r1 = results["R1"];
  // Three peptides of R1 go in and one remains. P1 leaves R1 together with AAAK, so the result is
  // left with P2 alone.
  ASSERT_EQ(r1.peptides.size(), 1u) << "AAAK matched no row (case differs), EEEK no protein group";
  const StoredPeptide& cccK = r1.peptides.front();
  EXPECT_EQ(cccK.sequence, "CCCK");
  EXPECT_EQ(cccK.charge, 3);
  EXPECT_EQ(cccK.mz, 141.1);
  EXPECT_FLOAT_EQ(static_cast<float>(cccK.elutionTime.value_or(0)), 29.8f);
  EXPECT_EQ(cccK.numberOfMatches, 5);
  EXPECT_THAT(cccK.ions, ElementsAre(FragmentIonPeak{100, 1}, FragmentIonPeak{300, 3}))
      << "as many ions as both lists hold; a later row without ions keeps them";
  EXPECT_THAT(cccK.proteins, ElementsAre("P2"));
  ASSERT_EQ(r1.proteins.size(), 1u);
  EXPECT_EQ(r1.proteins.front()->sequenceCoverage(), std::nullopt) << "an empty field leaves the attribute unset";
  // The weight "20" of P2 becomes 20000, while its empty coverage stays unset and does not turn
  // into 0.
  EXPECT_EQ(r1.proteins.front()->mass(), 20'000.0);

  const StoredResult& r2 = results["R2"];
  ASSERT_EQ(r2.peptides.size(), 1u) << "GGGK matched no row";
  EXPECT_EQ(r2.peptides.front().sequence, "BBBK");
  // BBBK refers to "7;99". The unknown group is passed over and the known one still links, unlike
  // EEEK, whose only group is unknown.
  EXPECT_THAT(r2.peptides.front().proteins, ElementsAre("P1")) << "group 99 is unknown";
  ASSERT_EQ(r2.proteins.size(), 1u);
  ProteinID& p1 = *r2.proteins.front();
  EXPECT_EQ(p1.proteinDescription(), "Name one") << "named in second place of its group";
  EXPECT_EQ(p1.proteinAccession(), ">P1 header");
  EXPECT_EQ(p1.sequenceLength(), 300);
  EXPECT_DOUBLE_EQ(p1.mass().value_or(0), 52'300.0);
  EXPECT_EQ(p1.idNumber(), 7);
  EXPECT_EQ(p1.numberOfMatches(), 1);
  EXPECT_EQ(r2.numberOfProteins, 1);
  EXPECT_EQ(r2.numberOfPeptides, 1);
  // The three are P2 in R1, P1 in R2 and the one of "Other". Q5 is missing as well, because no
  // peptide names it as its razor protein.
  EXPECT_EQ(storedCount("ProteinID"), 3u) << "P3 was named by no group";
}

TEST_F(MaxQuantImportOperationTest, ModifiedSequencesStillMatchTheirMSMSRows) {
  // Both peptides have the same sequence, group and raw file; they differ in modification and
  // scan, 77 and 78. msms.txt writes the bare PEPMK for both, so the rows have to be matched by
  // the unmodified sequence even after the stored one has become PEP(Mox)K. The columns also stand
  // in another order here, since they are found by name.
  std::filesystem::path folder = writeFolder("modified", "Sequence\tLeading razor protein\nPEPMK\tP1\n",
                                             "Protein IDs\tid\tProtein names\nP1\t4\tOne\n",
                                             "Sequence\tModifications\tProtein Groups\tMS/MS Scan Number\tRaw file\n"
                                             "PEPMK\tOxidation (M)\t4\t77\tR1\nPEPMK\tUnmodified\t4\t78\tR1\n",
                                             "Raw file\tScan number\tSequence\tm/z\tRetention time\tCharge\n"
                                             "R1\t77\tPEPMK\t300.5\t12\t2\nR1\t78\tPEPMK\t300.4\t13\t2\n");
  MaxQuantImportOperation::Settings settings;
  settings.modificationCodes = maxQuantOxidationLibrary();
  auto operation = run({analysed(folder)}, settings);
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  // The vector is copied because storedResults() returns a temporary map; a reference into it
  // would dangle after this statement.
  std::vector<StoredPeptide> peptides = storedResults()["R1"].peptides;
  std::vector<std::string> sequences;
  for (const StoredPeptide& peptide : peptides) sequences.push_back(peptide.sequence);
  EXPECT_THAT(sequences, ::testing::UnorderedElementsAre("PEP(Mox)K", "PEPMK"))
      << "the oxidised peptide keeps its code and its MS/MS data";
}

TEST_F(MaxQuantImportOperationTest, AFailedFolderLeavesNothingAndTheNextIsImported) {
  // The three folders hold the same tables and thus the same raw file names, R1 and R2. Removing a
  // failed folder's data by name would also hit the results of another folder.
  std::filesystem::path failing = twoRawFilesFolder("failing");
  std::filesystem::path gone = twoRawFilesFolder("gone");
  std::filesystem::path intact = twoRawFilesFolder("intact");
  // The dictionaries must be made while the folders are complete, because analysed() expects them
  // to be importable.
  Value::Dictionary failingFolder = analysed(failing);
  Value::Dictionary goneFolder = analysed(gone);
  // After the check: msms.txt loses its header line (the folder fails after its peptides were
  // saved), and a table of the second folder goes.
  std::ofstream(failing / "msms.txt", std::ios::trunc) << "short\n";
  std::filesystem::remove(gone / "proteinGroups.txt");

  auto operation = run({failingFolder, goneFolder, analysed(intact)});
  std::vector<Error> errors = operation->errors();
  // The first folder gives two errors, the cause and then the failure of the folder; the second
  // gives one, which carries its reason in the same text. The order follows the folders.
  EXPECT_THAT(codesOf(errors), ElementsAre(MaxQuantErrors::noHeadersOrNoResultsCode, MaxQuantErrors::folderFailedCode,
                                           MaxQuantErrors::folderFailedCode));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_THAT(errors[0].description(), HasSubstr("The headers of the file \"msms.txt\" could not be read"));
  // This message names R1 alone, while the lost proteinGroups.txt is reported for "R1,R2".
  EXPECT_EQ(errors[1].description(),
            "Error when importing a MaxQuant search result for \"R1\". Failure to import the \"msms.txt\" file.");
  EXPECT_THAT(errors[2].description(), HasSubstr("for \"R1,R2\". Failure to import the \"proteinGroups.txt\" "
                                                 "file.\rReason: "));
  EXPECT_EQ(operation->importedDatabaseSearchResultIDs().size(), 2u);
  EXPECT_EQ(storedCount("DatabaseSearchResult"), 2u) << "only the intact folder's results";
  // CCCK and BBBK of the intact folder. Peptides left over from the first folder, which failed
  // after they were saved, would raise this number.
  EXPECT_EQ(storedCount("PeptideID"), 2u);
  EXPECT_EQ(storedCount("ProteinID"), 2u);
}

// An msms.txt of its header line only would leave every peptide unmatched and the folder's search
// results empty: the folder fails, naming the table, and nothing of it stays.
TEST_F(MaxQuantImportOperationTest, AHeaderOnlyMSMSTableFailsTheFolder) {
  std::filesystem::path folder = twoRawFilesFolder("header only");
  // This constructor takes the first characters of the table up to the given count; the + 1 keeps
  // the line break, so the file is a well-formed header line with no rows.
  const std::string header(twoRawFilesMSMS, std::string_view(twoRawFilesMSMS).find('\n') + 1);
  std::ofstream(folder / "msms.txt", std::ios::trunc) << header;
  auto operation = run({analysed(folder)});
  std::vector<Error> errors = operation->errors();
  // The header can be read here, so the code differs from that of a table without a header line;
  // the failure of the folder follows it in the same way.
  EXPECT_THAT(codesOf(errors), ElementsAre(MaxQuantErrors::tableNotReadCode, MaxQuantErrors::folderFailedCode));
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors[0].description(), ::testing::AllOf(HasSubstr("msms.txt"), HasSubstr("no rows")));
  EXPECT_TRUE(operation->importedDatabaseSearchResultIDs().empty());
  EXPECT_EQ(storedCount("DatabaseSearchResult"), 0u);
  EXPECT_EQ(storedCount("PeptideID"), 0u);
  EXPECT_EQ(storedCount("ProteinID"), 0u);
}

TEST_F(MaxQuantImportOperationTest, PeptidesWithoutRazorProteinsFailTheFolder) {
  std::filesystem::path folder = twoRawFilesFolder();
  // The check has to come before the table is overwritten, because a folder without the razor
  // column would not pass it. The import must then find the lack by itself.
  Value::Dictionary dictionary = analysed(folder);
  std::ofstream(folder / "peptides.txt", std::ios::trunc) << "Sequence\tLeading protein\nAAAK\tP1\n";
  auto noColumn = run({dictionary});
  ASSERT_EQ(noColumn->errors().size(), 1u);
  // The message ends after the file name, without a "Reason" part, and names both raw files of the
  // folder.
  EXPECT_EQ(
      noColumn->errors().front().description(),
      "Error when importing a MaxQuant search result for \"R1,R2\". Failure to import the \"peptides.txt\" file.");
  EXPECT_EQ(storedCount("DatabaseSearchResult"), 0u);
  EXPECT_EQ(storedCount("ProteinID"), 0u);
}

TEST_F(MaxQuantImportOperationTest, CancellationStopsBeforeTheNextFolder) {
  Value::Dictionary folder = analysed(twoRawFilesFolder());
  auto early = makeOperation({folder});
  // Cancelled before it is queued, the operation must still reach the finished state, or
  // runToEnd() would wait for its full time limit.
  early->cancel();
  runToEnd(early);
  EXPECT_TRUE(manager_->recorded().empty()) << "no window for an operation cancelled before it ran";

  // The same folder is given twice so that the message names 2 files; the callback below waits for
  // exactly that text.
  auto running = makeOperation({folder, folder});
  // The callback has to be set before the run. It captures the local pointer by reference, which
  // is valid because runToEnd() returns before the test ends, and it cancels in the middle of the
  // run, before a folder has been imported.
  manager_->onMessage("Importing 2 database search result files.", [&] { running->cancel(); });
  runToEnd(running);
  EXPECT_TRUE(running->isCancelled());
  EXPECT_TRUE(running->importedDatabaseSearchResultIDs().empty());
  // Cancelling is not a failure: it leaves no error, no result in the store and no open window.
  EXPECT_TRUE(running->errors().empty());
  EXPECT_EQ(storedCount("DatabaseSearchResult"), 0u);
  EXPECT_FALSE(manager_->window.state().visible);
}

}  // namespace
}  // namespace tessivane
