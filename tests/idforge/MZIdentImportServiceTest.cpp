// The mzIdentML import through the service program, as the application runs it: the chosen files
// are analysed, the importable ones imported into the application's store with the scores of
// their items, and a file that ends early is reported and leaves nothing behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <sys/wait.h>

#include "foundations/protocols/IdforgeManagerProtocol.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/IdforgeServiceFixture.h"
#include "platform/ipc/ErrorValue.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/TessivaneModel.h"
#include "stored/identifications/FragmentIonData.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/service/ServiceTestApplication.h"

namespace tessivane {
namespace {

using testing::ServiceTestApplication;

// Sends mzIdentML files through the running service and compares the stored objects value by value
// with the numbers in the documents. The dictionaries from the analysis go back unchanged as the
// import request, and the URIs in the reply are turned into objects of the test's own context by
// storedResult(). The order of the files carries through the exchange, so the positions in the
// reply identify them. The connection is closed last, since the service ends with it.
class MZIdentImportServiceTest : public testing::IdforgeServiceFixture {
protected:
  DatabaseSearchResult* storedResult(const Value& uri) {
    std::optional<ManagedObjectID> id =
        delegate_.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(*uri.stringValue());
    // A URI the coordinator does not know, an object that is not in the store and one of another
    // class all give nullptr, so callers need a single check before using the result.
    if (!id) return nullptr;
    Expected<ManagedObject*> stored = delegate_.managedObjectContext().existingObjectWithID(*id);
    return stored ? dynamic_cast<DatabaseSearchResult*>(*stored) : nullptr;
  }

  testing::TemporaryFolder chosen_{"mzident-chosen"};
};

TEST_F(MZIdentImportServiceTest, ImportsTheChosenFilesIntoTheApplicationsStore) {
  // The Mascot terms spelled in lower case, as some exports write them: the accessions name them.
  std::string text;
  {
    std::ifstream source(testing::testDataPath("mzid/mascot_like_1_1.mzid"), std::ios::binary);
    std::stringstream read;
    read << source.rdbuf();
    text = read.str();
  }
  // The text searched for has its "M" at offset 6, after the five characters of name= and the
  // quote. Lowering that letter makes the place no longer match, so searching again from the same
  // position moves on and the loop ends.
  for (std::size_t at = text.find("name=\"Mascot:"); at != std::string::npos; at = text.find("name=\"Mascot:", at))
    text[at + 6] = 'm';
  std::filesystem::path own = chosen_.path() / "run12.mzid";
  std::ofstream(own, std::ios::binary) << text;
  std::filesystem::path truncated = chosen_.path() / "truncated.mzid";
  // Losing the last 200 bytes leaves the start of the document intact. The analysis below
  // therefore still calls the file importable, and the damage shows only during the import.
  std::ofstream(truncated, std::ios::binary) << text.substr(0, text.size() - 200);
  Expected<Value::Array> analysis = application_.callAndWait(
      IdforgeProtocol::analyzeFilesForImport,
      {Value(Value::Array{ServiceTestApplication::reference(own),
                          ServiceTestApplication::reference(testing::testDataPath("mzid/MzIdentML_XLMS_unlabelled.mzid")),
                          ServiceTestApplication::reference(truncated)})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  // Refers into analysis, which has to live until the import request has been built from it.
  const Value::Array& dictionaries = *(*analysis)[0].arrayValue();
  ASSERT_EQ(dictionaries.size(), 3u);
  for (const Value& dictionary : dictionaries) {
    EXPECT_EQ(*dictionary.dictionaryValue()->at("typeOfData").stringValue(), "MZIdentML xml");
    EXPECT_EQ(*dictionary.dictionaryValue()->at("importable").stringValue(), "Yes");
  }

  Expected<Value::Array> imported =
      application_.callAndWait(IdforgeProtocol::importDatabaseSearchFiles, {Value(dictionaries)});
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  std::vector<Error> errors = errorsOf((*imported)[1]);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].domain(), "XPC_idforge_Error");
  EXPECT_EQ(errors[0].code(), IdforgeErrors::mzIdentNotWellFormed);
  EXPECT_THAT(errors[0].description(), ::testing::HasSubstr("truncated"));
  EXPECT_EQ((*imported)[2], Value(false));

  const Value::Array& uris = *(*imported)[0].arrayValue();
  // Two URIs for three files: those that succeed keep their order, run12 before the cross-link
  // file, and the truncated one leaves no placeholder.
  ASSERT_EQ(uris.size(), 2u);
  DatabaseSearchResult* result = storedResult(uris[0]);
  ASSERT_NE(result, nullptr) << "the URI names an object of the application's store";
  EXPECT_EQ(result->databaseSearchResultName(), "run12");
  EXPECT_EQ(result->typeOfSearchEngine(), "Mascot Server version 2.5.1");
  EXPECT_EQ(result->numberOfProteins(), 2);
  EXPECT_EQ(result->numberOfPeptides(), 4);
  // Summed over the peptides, because the loop makes no assumption about the order in which
  // peptideID() returns them.
  std::size_t ions = 0;
  // The scores of each identification's first item, and the thresholds of the last result.
  const std::map<std::string, std::pair<double, std::optional<double>>> scores{
      {"YICDNQDTISSK", {61, 0.00031}}, {"LVNELTEFAK", {55.3, 0.0012}},
      {"PEPMIDEMK", {48.9, std::nullopt}}, {"VAQVSLPR", {39.5, std::nullopt}}};
  for (PeptideID* peptide : result->peptideID()) {
    const std::string sequence = peptide->sequence().value_or("");
    // Has to stop the test before at(), which throws for a sequence that is not in the map.
    ASSERT_TRUE(scores.contains(sequence)) << sequence;
    EXPECT_EQ(peptide->score(), scores.at(sequence).first) << sequence;
    // An empty optional in the map demands that no expectation value is stored; a 0 in its place
    // would fail.
    EXPECT_EQ(peptide->expectationValue(), scores.at(sequence).second) << sequence;
    // The thresholds are the same for the four peptides, unlike the score and the expectation
    // value, which are looked up by sequence.
    EXPECT_EQ(peptide->identityThreshold(), 44.25) << sequence;
    EXPECT_EQ(peptide->homologyThreshold(), 24) << sequence;
    ions += fragmentIonsFromIonData(peptide->ionData().value_or(Data{})).size();
    EXPECT_EQ(peptide->proteinID().size(), 1u);
  }
  // One term for each of the four peptides, 12 ions in all. The sum does not show which peptide an
  // ion was stored with.
  EXPECT_EQ(ions, 3u + 4u + 3u + 2u);
  DatabaseSearchResult* crossLinks = storedResult(uris[1]);
  ASSERT_NE(crossLinks, nullptr);
  EXPECT_EQ(crossLinks->databaseSearchResultName(), "MzIdentML_XLMS_unlabelled");
  EXPECT_EQ(crossLinks->peptideID().size(), 3u);
  Expected<std::size_t> results =
      delegate_.managedObjectContext().countForFetchRequest(FetchRequest{.entityName = "DatabaseSearchResult"});
  // A failed count reads as 0 and so fails too. Two is run12 and the cross-link file.
  EXPECT_EQ(results.value_or(0), 2u) << "the truncated file left nothing";

  std::vector<std::string> events = application_.recorded();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "open");
  EXPECT_EQ(events.back(), "close") << "the reply comes after the progress window has closed";

  // The store has been checked by now. After this call the service can answer no further request,
  // and the wait gives an empty optional if it does not end within servicePatience.
  application_.connection().invalidate();
  std::optional<int> status = application_.connection().waitForProcessExit(testing::servicePatience);
  ASSERT_TRUE(status.has_value()) << "the service ends with its connection";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace tessivane
