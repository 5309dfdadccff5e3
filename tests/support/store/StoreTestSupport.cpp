// Helpers of the store tests: containers on a temporary store file, raw SQLite access to that file,
// the query plan of a fetch.
#include "support/store/StoreTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <utility>
#include <iterator>

#include "platform/store/PersistentStore.h"
#include "platform/store/PredicateSql.h"
#include "platform/store/PredicateValidation.h"
#include "platform/store/SqliteStatement.h"

namespace tessivane::testing {

// Gives store tests a container on a file of their choice and ways to look at that file from
// outside. makeContainer only configures, and openContainer goes on to load the store. RawDatabase
// goes to the file through SQLite directly, while queryPlanOfFetch and sampleLabelsOfNestedReads
// run their statements through PersistentStore::query. Failures are reported either as test
// expectations or as an Expected error, depending on the return type.
std::unique_ptr<PersistentContainer> makeContainer(const std::filesystem::path& path, bool readOnly,
                                                   std::chrono::milliseconds busyTimeout) {
  auto container = std::make_unique<PersistentContainer>("TestStore", testModel());
  container->setPersistentStoreDescription({.url = path, .readOnly = readOnly, .busyTimeout = busyTimeout});
  return container;
}

std::unique_ptr<PersistentContainer> openContainer(const std::filesystem::path& path, bool readOnly,
                                                   std::chrono::milliseconds busyTimeout) {
  auto container = makeContainer(path, readOnly, busyTimeout);
  Expected<void> loaded = container->loadPersistentStores();
  // The streamed text is evaluated only when the expectation fails, so error() is not asked of a
  // successful result.
  EXPECT_TRUE(loaded.has_value()) << loaded.error().description();
  return loaded ? std::move(container) : nullptr;
}

RawDatabase::RawDatabase(const std::filesystem::path& path) {
  EXPECT_EQ(sqlite3_open(path.c_str(), &database_), SQLITE_OK);
}

RawDatabase::~RawDatabase() { sqlite3_close(database_); }

void RawDatabase::execute(const std::string& sql) {
  char* message = nullptr;
  // SQLite sets message only on an error, and the streamed operands are evaluated only then, so
  // the null pointer of a successful run is never printed. Freeing null afterwards does nothing.
  EXPECT_EQ(sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << sql << ": " << message;
  sqlite3_free(message);
}

std::int64_t RawDatabase::count(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(database_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  // The value stays -1 when the statement yields no row or could not be prepared, which keeps such
  // a case apart from a real count of 0.
  std::int64_t value = -1;
  if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return value;
}

void RawDatabase::keepWriteAheadLogOnClose() {
  EXPECT_EQ(sqlite3_db_config(database_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
}

Expected<std::string> queryPlanOfFetch(PersistentStore& store, std::string_view entityName, const Predicate& predicate) {
  Expected<const EntityDescription*> entity = store.model().entityNamed(entityName);
  if (!entity) return unexpected(entity.error());
  if (Expected<void> valid = validatePredicate(predicate, **entity, true); !valid) return unexpected(valid.error());
  PredicateSql sql(store.schema(), **entity, store.identifier());
  // One PredicateSql object supplies the condition, the joins and the bound values, so the three
  // belong to the same statement. The joins are asked for only after the condition has been built.
  Expected<std::string> condition = sql.condition(predicate);
  if (!condition) return condition;
  std::string where = sql.entityCondition(true) + " AND " + *condition;
  std::string plan;
  Expected<void> explained = store.query(
      fmt::format(R"(EXPLAIN QUERY PLAN SELECT t0."_pk" FROM {} AS t0{} WHERE {})", store.schema().mapping(**entity).table,
                  sql.joins(), where),
      [&](SqliteStatement& statement) { sql.bindAll(statement); },
      [&](const SqliteStatement& row) -> Expected<void> {
        // SQLite answers EXPLAIN QUERY PLAN with the columns id, parent, an unused one and detail,
        // so column 3 is the readable text.
        plan += std::string(row.textColumn(3)) + "\n";
        return {};
      });
  if (!explained) return unexpected(explained.error());
  return plan;
}

std::vector<std::string> sampleLabelsOfNestedReads(PersistentStore& store, int depth) {
  std::vector<std::string> labels;
  // A std::function rather than an auto lambda, because the body has to call itself by name.
  std::function<void(int)> read = [&](int left) {
    bool first = true;
    Expected<void> done = store.query(
        R"(SELECT "label" FROM "Sample" ORDER BY "_pk")", [](SqliteStatement&) {},
        [&](const SqliteStatement& row) -> Expected<void> {
          // Only the first row gets past this line, because exchange returns true once and false
          // from then on; later rows are stepped over.
          if (!std::exchange(first, false)) return {};
          labels.emplace_back(row.textColumn(0));
          // Runs inside the row callback, so the outer statement is still open when the inner one
          // starts. A depth of 3 adds three labels when the table has rows; with an empty table
          // the nesting stops at the first read.
          if (left > 1) read(left - 1);
          return {};
        });
    EXPECT_TRUE(done.has_value()) << done.error().message();
  };
  read(depth);
  return labels;
}

std::string fileContents(const std::filesystem::path& path) {
  // The overload with an error code does not throw, so a missing path or a folder simply gives the
  // empty string.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return {};
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace tessivane::testing
