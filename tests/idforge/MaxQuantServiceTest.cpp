// The MaxQuant import through the service program, as the application drives it: a chosen result
// folder is analysed, sent back for import, and its search results arrive in the application's
// store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundations/protocols/IdforgeManagerProtocol.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "platform/ipc/ErrorValue.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/TessivaneModel.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/service/ServiceTestApplication.h"

namespace tessivane {
namespace {

using testing::ServiceTestApplication;

TEST(MaxQuantServiceTest, ImportsAnAnalysedFolderIntoTheApplicationsStore) {
  testing::TestProcessDelegate delegate;
  delegate.openStore(tessivaneModel());
  ServiceTestApplication application;
  Expected<void> launched = application.launch("idforge", TESSIVANE_IDFORGE_DIR, IdforgeProtocol::interface(),
                                               IdforgeManagerProtocol::interface(),
                                               ServiceTestApplication::reference(delegate.URLForStore()));
  ASSERT_TRUE(launched.has_value()) << launched.error().message();

  Expected<Value::Array> analysis = application.callAndWait(
      IdforgeProtocol::analyzeFilesForImport,
      {Value(Value::Array{ServiceTestApplication::reference(testing::testDataPath("maxquant/TMT_complete"))})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  const Value::Array& dictionaries = *(*analysis)[0].arrayValue();
  ASSERT_EQ(dictionaries.size(), 1u);
  EXPECT_EQ(*dictionaries[0].dictionaryValue()->at("typeOfData").stringValue(), "MaxQuant");
  EXPECT_EQ(*dictionaries[0].dictionaryValue()->at("importable").stringValue(), "Yes");

  Expected<Value::Array> imported =
      application.callAndWait(IdforgeProtocol::importDatabaseSearchFiles, {Value(dictionaries)});
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  ASSERT_EQ(imported->size(), 3u);
  for (const Value& error : *(*imported)[1].arrayValue()) ADD_FAILURE() << errorFromValue(error)->description();
  EXPECT_EQ((*imported)[2], Value(false));
  const Value::Array& uris = *(*imported)[0].arrayValue();
  ASSERT_EQ(uris.size(), 13u) << "one search result per raw file";

  ManagedObjectContext& context = delegate.managedObjectContext();
  std::size_t peptides = 0;
  for (const Value& uri : uris) {
    std::optional<ManagedObjectID> id =
        delegate.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(*uri.stringValue());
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
  std::vector<std::string> events = application.recorded();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "open");
  EXPECT_EQ(events.back(), "close") << "the reply comes after the progress window has closed";
}

}  // namespace
}  // namespace tessivane
