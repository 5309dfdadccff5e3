// The MaxQuant import through the service program, as the application drives it: a chosen result
// folder is analysed, sent back for import, and its search results arrive in the application's
// store; a folder whose tables are of different searches is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundations/protocols/IdforgeManagerProtocol.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "idforge/MaxQuantErrors.h"
#include "idforge/IdforgeServiceFixture.h"
#include "platform/ipc/ErrorValue.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/service/ServiceTestApplication.h"

namespace tessivane {
namespace {

using testing::ServiceTestApplication;

class MaxQuantServiceTest : public testing::IdforgeServiceFixture {
protected:
  // The folder analysed as importable and sent back for import, as the application does: the reply.
  Value::Array analyseAndImport(const std::filesystem::path& folder) {
    Expected<Value::Array> analysis = application_.callAndWait(
        IdforgeProtocol::analyzeFilesForImport, {Value(Value::Array{ServiceTestApplication::reference(folder)})});
    EXPECT_TRUE(analysis.has_value()) << analysis.error().message();
    if (!analysis) return {};
    const Value::Array& dictionaries = *(*analysis)[0].arrayValue();
    EXPECT_EQ(dictionaries.size(), 1u);
    if (dictionaries.size() != 1) return {};
    EXPECT_EQ(*dictionaries[0].dictionaryValue()->at("typeOfData").stringValue(), "MaxQuant");
    EXPECT_EQ(*dictionaries[0].dictionaryValue()->at("importable").stringValue(), "Yes");
    Expected<Value::Array> imported =
        application_.callAndWait(IdforgeProtocol::importDatabaseSearchFiles, {Value(dictionaries)});
    EXPECT_TRUE(imported.has_value()) << imported.error().message();
    if (!imported || imported->size() != 3) return {};
    return *imported;
  }
};

TEST_F(MaxQuantServiceTest, ImportsAnAnalysedFolderIntoTheApplicationsStore) {
  const Value::Array imported = analyseAndImport(testing::testDataPath("maxquant/TMT_complete"));
  ASSERT_EQ(imported.size(), 3u);
  // The results left empty are named in a remark of the reply.
  const std::vector<Error> errors = errorsOf(imported[1]);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code(), MaxQuantErrors::resultsWithoutIdentificationsCode) << errors[0].description();
  EXPECT_EQ(imported[2], Value(false));
  const Value::Array& uris = *imported[0].arrayValue();
  ASSERT_EQ(uris.size(), 13u) << "one search result per raw file";

  ManagedObjectContext& context = delegate_.managedObjectContext();
  std::size_t peptides = 0;
  for (const Value& uri : uris) {
    std::optional<ManagedObjectID> id =
        delegate_.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(*uri.stringValue());
    ASSERT_TRUE(id.has_value()) << "the URI names an object of the application's store";
    Expected<ManagedObject*> stored = context.existingObjectWithID(*id);
    ASSERT_TRUE(stored.has_value()) << stored.error().description();
    auto* result = dynamic_cast<DatabaseSearchResult*>(*stored);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->typeOfSearchEngine(), "MaxQuant");
    EXPECT_EQ(result->rawFileName(), result->databaseSearchResultName());
    for (PeptideID* peptide : result->peptideID()) {
      ++peptides;
      EXPECT_TRUE(peptide->mzValue().has_value()) << peptide->sequence().value_or("");
    }
  }
  EXPECT_EQ(peptides, 2u);
  std::vector<std::string> events = application_.recorded();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "open");
  EXPECT_EQ(events.back(), "close") << "the reply comes after the progress window has closed";
}

// A folder whose msms.txt is of another search (none of its raw files is one of the folder's) would
// make a search result without identifications for every raw file: it is refused, naming the raw
// files of both tables, and leaves nothing in the store.
TEST_F(MaxQuantServiceTest, AFolderWhoseSpectraAreOfAnotherSearchIsRefused) {
  testing::TemporaryFolder folder("maxquant-mixed");
  const std::filesystem::path txt = folder.path() / "txt";
  std::filesystem::copy(testing::testDataPath("maxquant/TMT_complete"), txt);
  std::filesystem::copy_file(testing::testDataPath("maxquant/TMT_subset/msms.txt"), txt / "msms.txt",
                             std::filesystem::copy_options::overwrite_existing);
  const Value::Array imported = analyseAndImport(txt);
  ASSERT_EQ(imported.size(), 3u);
  EXPECT_TRUE(imported[0].arrayValue()->empty());
  const std::vector<Error> errors = errorsOf(imported[1]);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code(), MaxQuantErrors::folderFailedCode);
  EXPECT_THAT(errors[0].description(),
              ::testing::AllOf(::testing::HasSubstr("Failure to import the \"msms.txt\" file"),
                               ::testing::HasSubstr("\"GN20170722_SK_HLA_G0103_R1_01\""),
                               ::testing::HasSubstr("are none of those of \"modificationSpecificPeptides.txt\"")));
  Expected<std::size_t> results =
      delegate_.managedObjectContext().countForFetchRequest(FetchRequest{.entityName = "DatabaseSearchResult"});
  EXPECT_EQ(results.value_or(99), 0u);
}

}  // namespace
}  // namespace tessivane
