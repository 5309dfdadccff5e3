// Indexes of indexed attributes: made with a new store, left out of the model version and its
// compatibility test, brought in line when a store is opened for writing, never when read-only,
// and used by the fetches that select by their attribute.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/StoreFile.h"
#include "platform/store/StoreSchema.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Sample;
namespace fs = std::filesystem;

constexpr const char* acceptedIndex = "_index.Sample.accepted";
constexpr const char* retentionTimeIndex = "_index.Sample.TimedSample.retentionTime";
constexpr const char* acceptedIndexSql = R"(CREATE INDEX "_index.Sample.accepted" ON "Sample" ("accepted"))";

class AttributeIndexTest : public ::testing::Test {
protected:
  fs::path path(const std::string& name) const { return folder_.path() / name; }

  // A closed store of three samples, one of them accepted.
  fs::path makeStore(const std::string& name) {
    fs::path store = path(name);
    auto container = testing::openContainer(store);
    EXPECT_NE(container, nullptr);
    for (int i = 0; i < 3; ++i)
      container->viewContext().insertNewObject<Sample>("Sample").value()->setAccepted(i == 1);
    EXPECT_TRUE(container->viewContext().save().has_value());
    return store;
  }
  // "name: statement" of every index of the file whose name has the attribute index form, by name.
  static std::vector<std::string> attributeIndexes(const fs::path& store) {
    std::vector<std::string> found;
    testing::RawDatabase database(store);
    for (const char* name : {acceptedIndex, retentionTimeIndex, "_index.Sample.label"})
      if (database.count(fmt::format(R"(SELECT count(*) FROM "sqlite_master" WHERE "type" = 'index' AND "name" = '{}')",
                                     name)) > 0)
        found.push_back(name);
    return found;
  }

  testing::TemporaryFolder folder_{"tessivane-attribute-index"};
};

TEST_F(AttributeIndexTest, NewStoreHasTheIndexesOfIndexedAttributesOnly) {
  StoreSchema schema(*testing::testModel());
  ASSERT_EQ(schema.attributeIndexes().size(), 2u);
  EXPECT_EQ(schema.attributeIndexes()[0].name, acceptedIndex);
  EXPECT_EQ(schema.attributeIndexes()[0].sql, acceptedIndexSql);
  EXPECT_EQ(schema.attributeIndexes()[1].sql,
            R"(CREATE INDEX "_index.Sample.TimedSample.retentionTime" ON "Sample" ("TimedSample.retentionTime"))");
  for (const StoreSchema::SchemaObject& object : schema.objects())
    EXPECT_FALSE(StoreSchema::isAttributeIndexName(object.name)) << object.name << " belongs to the model version";

  fs::path store = makeStore("new.sqlite");
  EXPECT_THAT(attributeIndexes(store), ElementsAre(acceptedIndex, retentionTimeIndex));
}

// A transient attribute has no column to index.
TEST_F(AttributeIndexTest, IndexedTransientAttributeIsAModelError) {
  std::vector<EntityDescription> entities = testing::testEntities();
  entities.front().addAttribute("memo", AttributeType::string, {.transient = true, .indexed = true});
  Expected<std::shared_ptr<const ManagedObjectModel>> model = ManagedObjectModel::create("5.0", std::move(entities));
  ASSERT_FALSE(model.has_value());
  EXPECT_THAT(model.error().message(), HasSubstr("Batch.memo: a transient attribute has no column to index"));
}

// A store that lacks attribute indexes, or holds ones the model no longer declares, is compatible
// and opens read-only as it is; opened for writing it holds exactly the model's afterwards, with its
// rows untouched.
TEST_F(AttributeIndexTest, StoreGainsAndLosesAttributeIndexesWhenOpenedForWriting) {
  struct Case {
    const char* what;
    std::string sql;
    std::vector<std::string> before;
  };
  const Case cases[] = {
      {"an index missing", fmt::format(R"(DROP INDEX "{}")", acceptedIndex), {retentionTimeIndex}},
      {"both missing, as in a store made before attribute indexes",
       fmt::format(R"(DROP INDEX "{}"; DROP INDEX "{}")", acceptedIndex, retentionTimeIndex), {}},
      {"one the model does not declare", R"(CREATE INDEX "_index.Sample.label" ON "Sample" ("label"))",
       {acceptedIndex, retentionTimeIndex, "_index.Sample.label"}},
  };
  int number = 0;
  for (const Case& c : cases) {
    fs::path store = makeStore(fmt::format("store{}.sqlite", number++));
    testing::RawDatabase(store).execute(c.sql);
    ASSERT_EQ(attributeIndexes(store), c.before) << c.what;
    const std::string bytes = testing::fileContents(store);

    Expected<StoreMetadata> metadata = StoreFile::readMetadata(store);
    ASSERT_TRUE(metadata.has_value()) << c.what << ": " << metadata.error().message();
    EXPECT_TRUE(StoreFile::isCompatible(*testing::testModel(), *metadata)) << c.what;
    {
      auto reader = testing::openContainer(store, /*readOnly=*/true);
      ASSERT_NE(reader, nullptr) << c.what;
      EXPECT_EQ(reader->viewContext().countForFetchRequest({.entityName = "Sample"}).value(), 3u) << c.what;
    }
    EXPECT_EQ(testing::fileContents(store), bytes) << c.what << ": read-only opening changes nothing";

    auto writer = testing::openContainer(store);
    ASSERT_NE(writer, nullptr) << c.what;
    EXPECT_THAT(attributeIndexes(store), ElementsAre(acceptedIndex, retentionTimeIndex)) << c.what;
    EXPECT_EQ(testing::RawDatabase(store).count(
                  fmt::format(R"(SELECT count(*) FROM "sqlite_master" WHERE "name" = '{}' AND "sql" = '{}')",
                              acceptedIndex, std::string(acceptedIndexSql))),
              1)
        << c.what;
    Expected<std::size_t> accepted =
        writer->viewContext().countForFetchRequest({.entityName = "Sample", .predicate = Predicate::withFormat("accepted == TRUE").value()});
    ASSERT_TRUE(accepted.has_value()) << c.what << ": " << accepted.error().message();
    EXPECT_EQ(*accepted, 1u) << c.what;
  }
}

// An index with an attribute index's name is trusted no more than any other: made otherwise than
// the store makes them, it is refused, read-only or not, and the file is left as it was. A name
// from the file is only ever a name.
TEST_F(AttributeIndexTest, MalformedAttributeIndexIsRefused) {
  struct Case {
    const char* what;
    std::string sql;
  };
  const Case cases[] = {
      {"unique, on other columns",
       fmt::format(R"(DROP INDEX "{0}"; CREATE UNIQUE INDEX "{0}" ON "Sample" ("_pk", "label"))", acceptedIndex)},
      {"partial", fmt::format(R"(DROP INDEX "{0}"; CREATE INDEX "{0}" ON "Sample" ("accepted") WHERE "_pk" > 1)",
                              acceptedIndex)},
      {"on a column its name does not say",
       fmt::format(R"(DROP INDEX "{0}"; CREATE INDEX "{0}" ON "Sample" ("label"))", acceptedIndex)},
      {"on a table of no entity", R"(CREATE INDEX "_index._keys.nextKey" ON "_keys" ("nextKey"))"},
      {"a name that looks like SQL", R"(CREATE INDEX "_index.x""; DROP TABLE ""Sample" ON "Sample" ("label"))"},
  };
  int number = 0;
  for (const Case& c : cases) {
    fs::path store = makeStore(fmt::format("malformed{}.sqlite", number++));
    testing::RawDatabase(store).execute(c.sql);
    const std::string bytes = testing::fileContents(store);
    for (bool readOnly : {true, false}) {
      Expected<std::unique_ptr<PersistentStore>> opened =
          PersistentStore::open(testing::testModel(), {.url = store, .readOnly = readOnly});
      ASSERT_FALSE(opened.has_value()) << c.what;
      EXPECT_THAT(opened.error().message(), HasSubstr("is no attribute index the store makes")) << c.what;
    }
    EXPECT_EQ(testing::fileContents(store), bytes) << c.what << ": a refused file is left as it was";
  }
}

// The plan of the SQL a fetch of "accepted == TRUE" runs reads the attribute's index.
TEST_F(AttributeIndexTest, FetchBySelectingAttributeUsesItsIndex) {
  auto container = testing::openContainer(makeStore("plan.sqlite"));
  ASSERT_NE(container, nullptr);
  Expected<std::string> plan = testing::queryPlanOfFetch(*container->persistentStoreCoordinator()->persistentStore(),
                                                         "Sample", Predicate::withFormat("accepted == TRUE").value());
  ASSERT_TRUE(plan.has_value()) << plan.error().message();
  EXPECT_THAT(*plan, HasSubstr(fmt::format("INDEX {} (accepted=?)", acceptedIndex)));
}

}  // namespace
}  // namespace tessivane
