// Real search results, imported from the Mascot XML, mzIdentML and MaxQuant fixtures, and a protein
// group made here, leave the store as ruvXML and ruvTxt documents and come back into two other
// stores equal: a canonical dump of each store's search results and groups, their attributes and
// the links the documents carry, is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "IdentificationExchangeTestSupport.h"
#include "SearchResultFixtureImport.h"
#include "idforge/MZIdentImportOperation.h"
#include "idforge/MaxQuantFolderAnalysis.h"
#include "idforge/MaxQuantImportOperation.h"
#include "idforge/SearchResultFileAnalysis.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/TessivaneModel.h"
#include "support/TestData.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvTxtImporter.h"
#include "exchange/RuvXMLDocumentWriter.h"

namespace tessivane::testing {
namespace {

// Three stores take part: the fixtures and the group live in the first, ruvXML documents are read
// into the second and ruvTxt documents into the third. Separate targets let each copy be compared
// with the source as a whole store.
class SearchResultRoundTripTest : public IdentificationExchangeTest {
protected:
  void SetUp() override {
    // The base class has to be set up first, because the lines below use its delegate_ and
    // folder_.
    IdentificationExchangeTest::SetUp();
    imports_ = std::make_unique<SearchResultFixtureImport>(delegate_.persistentStoreCoordinator(), *delegate_.dataLibrary());
    third_ = std::make_unique<PersistentContainer>("Third", tessivaneModel());
    third_->setPersistentStoreDescription({.url = folder_.path() / "third.store"});
    // A fatal failure in SetUp keeps the test body from running, so the test does not go on
    // without its third store.
    ASSERT_TRUE(third_->loadPersistentStores().has_value());
    delegate_.services().lendTo(*third_->persistentStoreCoordinator());
  }

  // Runs the three kinds of import one after another and keeps each count, which the test later
  // adds up to check the number of fetched search results.
  void importFixtures() {
    importedMascot_ = imports_->importMascot(fixtureFiles("mascot", ".mascotXML"));

    std::vector<SearchResultImportFile> mzIdent;
    for (const auto& file : fixtureFiles("mzid", ".mzid")) mzIdent.push_back(analysedSearchResultFile(file));
    MZIdentImportOperation::Settings mzIdentSettings;
    mzIdentSettings.storeWait = std::chrono::milliseconds(200);
    importedMZIdent_ = imports_->run(std::make_shared<MZIdentImportOperation>(
        std::move(mzIdent), imports_->store(), imports_->manager(), mzIdentSettings));

    // The shared MaxQuant folders lack an msms.txt; our completed copy of the TMT subset imports.
    std::vector<Value::Dictionary> maxQuant;
    std::vector<std::filesystem::path> folders{testDataPath("maxquant/TMT_complete")};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixturePath("maxquant")))
      if (entry.is_directory()) folders.push_back(entry.path());
    // Every folder is analysed, but only those with the string "Yes" under importable are
    // imported; a missing entry or a value that is not a string counts as no. The answer points
    // into analysis, so it must be checked before analysis is moved away.
    for (const std::filesystem::path& folder : folders) {
      Value::Dictionary analysis = MaxQuantFolderAnalysis::analyzeMaxQuantSearchResultFolder(folder);
      const Value* importable = analysis.count("importable") ? &analysis.at("importable") : nullptr;
      const std::string* answer = importable != nullptr ? importable->stringValue() : nullptr;
      if (answer != nullptr && *answer == "Yes")
        maxQuant.push_back(std::move(analysis));
    }
    MaxQuantImportOperation::Settings maxQuantSettings;
    maxQuantSettings.storeWait = std::chrono::milliseconds(200);
    importedMaxQuant_ = imports_->run(std::make_shared<MaxQuantImportOperation>(
        std::move(maxQuant), imports_->store(), imports_->manager(), maxQuantSettings));
    // The imports reach the store through its coordinator. Resetting the context makes later
    // fetches start afresh from the store; it has to happen before makeGroup, whose objects are
    // inserted through this same context.
    context().reset();
  }

  // Two proteins with three peptides each, numbered through: p = 1 and q = 2 give PEPTIDE5K with a
  // mass of 801.4 + 2 / 7. Sevenths have no finite decimal form, so the masses come back equal
  // only if the documents carry enough digits.
  ProteinGroup* makeGroup() {
    auto* group = insert<ProteinGroup>("ProteinGroup");
    group->setName("Made here");
    group->setObjectStoreMember(true);
    for (int p = 0; p < 2; ++p) {
      auto* protein = insert<Protein>("Protein");
      protein->setName("Protein " + std::to_string(p));
      protein->setProteinGroup(group);
      for (int q = 0; q < 3; ++q) {
        auto* peptide = insert<Peptide>("Peptide");
        peptide->setSequence("PEPTIDE" + std::to_string(p * 3 + q) + "K");
        peptide->setMonoisotopicMass(800.4 + p + q / 7.0);
        peptide->setProtein(protein);
      }
    }
    EXPECT_TRUE(context().save().has_value());
    return group;
  }

  // Binds its own importer to the third container's context, whereas the ruvXML documents are read
  // into the second store.
  Expected<void> readRuvTxtIntoThird(const std::filesystem::path& document) {
    RuvTxtImporter importer(document, third_->viewContext());
    return importer.readDocument();
  }

  std::unique_ptr<SearchResultFixtureImport> imports_;
  std::unique_ptr<PersistentContainer> third_;
  std::size_t importedMascot_ = 0;
  std::size_t importedMZIdent_ = 0;
  std::size_t importedMaxQuant_ = 0;
};

// Whether every number of the peptide's ion data is finite.
bool finiteIonNumbers(const PeptideID& peptide) {
  const std::optional<Data> data = peptide.ionData();
  if (!data) return true;
  // Rounds the size down to whole pairs of 16 bytes: 40 bytes give 32, so the offsets 0, 8, 16 and
  // 24 are checked and the last 8 bytes are ignored. Absent and empty data both count as finite.
  for (std::size_t offset = 0; offset + 8 <= data->size() / 16 * 16; offset += 8) {
    double value = 0;
    // Copied byte by byte because the data need not be aligned for a double.
    std::memcpy(&value, data->data() + offset, 8);
    if (!std::isfinite(value)) return false;
  }
  return true;
}

TEST_F(SearchResultRoundTripTest, ImportedSearchResultsAndAGroupComeBackEqualFromBothFormats) {
  importFixtures();
  EXPECT_GE(importedMascot_, 3u);
  EXPECT_GE(importedMZIdent_, 1u);
  EXPECT_GE(importedMaxQuant_, 1u);
  makeGroup();

  Expected<ObjectList> results = context().executeFetchRequest({.entityName = "DatabaseSearchResult"});
  ASSERT_TRUE(results.has_value());
  // Each import must have left exactly one search result for every one it counted, with no others
  // in the store.
  ASSERT_EQ(results->size(), importedMascot_ + importedMZIdent_ + importedMaxQuant_);
  Expected<ObjectList> groups = context().executeFetchRequest({.entityName = "ProteinGroup"});
  ASSERT_TRUE(groups.has_value());
  // Search results come first and groups after them; the position in this list also names the
  // documents, such as root0.ruvXML.
  ObjectList roots = *results;
  roots.insert(roots.end(), groups->begin(), groups->end());

  std::size_t writtenPeptides = 0;
  std::size_t ionRecordsWritten = 0;
  for (ManagedObject* object : *results) {
    for (ProteinID* protein : static_cast<DatabaseSearchResult*>(object)->proteinID()) {
      // Counted by protein, so a peptide shared by two proteins counts twice. That is the number
      // of peptides the documents carry, and the copies are compared with it below.
      writtenPeptides += protein->peptideID().size();
      for (PeptideID* peptide : protein->peptideID()) {
        ASSERT_TRUE(finiteIonNumbers(*peptide)) << "ion data bytes compare only when all their numbers are finite";
        ionRecordsWritten += peptide->ionData().value_or(Data{}).size() / 16;
      }
    }
  }
  EXPECT_GT(ionRecordsWritten, 0u) << "the fixtures carry fragment ions";

  // Every root goes out in both formats and is read back at once, each format into its own store.
  // A failure stops the test and names the document.
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const std::filesystem::path xml = path("root" + std::to_string(i) + ".ruvXML");
    const std::filesystem::path text = path("root" + std::to_string(i) + ".ruvTxt");
    ASSERT_TRUE(writeRuvXMLDocument(*roots[i], xml).has_value());
    ASSERT_TRUE(writeRuvTxtDocument(*roots[i], text).has_value());
    Expected<ManagedObject*> fromXML = readRuvXML(xml);
    ASSERT_TRUE(fromXML.has_value()) << xml << ": " << fromXML.error().message();
    Expected<void> fromText = readRuvTxtIntoThird(text);
    ASSERT_TRUE(fromText.has_value()) << text << ": " << fromText.error().message();
  }

  // The dumps cover whole stores, so an object left over, lost or read twice shows up as well as a
  // changed value. The source is dumped once for each choice of attributes to match the copy it is
  // compared with.
  EXPECT_EQ(canonicalStoreDump(secondContext(), DumpedAttributes::all),
            canonicalStoreDump(context(), DumpedAttributes::all));
  EXPECT_EQ(canonicalStoreDump(third_->viewContext(), DumpedAttributes::ruvTxt),
            canonicalStoreDump(context(), DumpedAttributes::ruvTxt));

  for (ManagedObjectContext* copy : {&secondContext(), &third_->viewContext()}) {
    Expected<ObjectList> peptides = copy->executeFetchRequest({.entityName = "PeptideID"});
    ASSERT_TRUE(peptides.has_value());
    EXPECT_EQ(peptides->size(), writtenPeptides) << "a peptide identification of two proteins comes back as two";
    for (ManagedObject* object : *peptides) {
      auto* peptide = static_cast<PeptideID*>(object);
      EXPECT_NE(peptide->databaseSearchResult(), nullptr);
      // Nesting gives each copied peptide exactly one protein, even where the source peptide had
      // several.
      EXPECT_EQ(peptide->proteinID().size(), 1u);
    }
  }
}

}  // namespace
}  // namespace tessivane::testing
