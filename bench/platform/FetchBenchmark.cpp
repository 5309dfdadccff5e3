// Fetches against plain prepared-statement SQLite on the same tables: 100,000 objects by a
// foreign-key predicate, and dictionaries of the object's ID and one attribute for 100,000 rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/Fatal.h"
#include "platform/core/FreedMemory.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"

namespace tessivane {
namespace {

// The allocator as every program sets it at its start.
[[maybe_unused]] const bool freedMemoryKept = (keepFreedMemoryForReuse(), true);

// The readings of the first run, and so the rows each benchmark below expects back. The otherCount
// rows belong to the second run, so the predicate on the run has to leave out 20,000 of 120,000
// readings.
constexpr int matchingCount = 100'000;
constexpr int otherCount = 20'000;

// The model is built on the first call and shared by every container after that. An invalid model
// ends the process, so callers never get a null pointer from a failed creation.
std::shared_ptr<const ManagedObjectModel> benchModel() {
  static std::shared_ptr<const ManagedObjectModel> model = [] {
    EntityDescription run("Run");
    // The two relationships name each other as inverse: "readings" here and "run" in Reading. A
    // rename on one side has to be made on the other as well.
    run.addAttribute("name", AttributeType::string)
        .addRelationship("readings", "Reading", {.inverse = "run", .toMany = true});
    EntityDescription reading("Reading");
    reading.addAttribute("name", AttributeType::string)
        .addAttribute("mz", AttributeType::doubleNumber)
        .addAttribute("intensity", AttributeType::doubleNumber)
        .addAttribute("scan", AttributeType::integer32)
        .addRelationship("run", "Run", {.inverse = "readings"});
    std::vector<EntityDescription> entities;
    entities.push_back(std::move(run));
    entities.push_back(std::move(reading));
    auto created = ManagedObjectModel::create("5.0", std::move(entities));
    if (!created) fatalError(created.error().message());
    return *created;
  }();
  return model;
}

std::unique_ptr<PersistentContainer> openStore(const std::filesystem::path& path) {
  auto container = std::make_unique<PersistentContainer>("Bench", benchModel());
  container->setPersistentStoreDescription({.url = path});
  if (Expected<void> loaded = container->loadPersistentStores(); !loaded) fatalError(loaded.error().message());
  return container;
}

// A store with two runs: the first has matchingCount readings, the second otherCount. Made once per
// process in a temporary folder that is removed at exit.
const std::filesystem::path& filledStore() {
  // The static initializer runs on the first call only. Its container is destroyed when the lambda
  // returns, so the benchmarks open a store that was saved and let go, not one whose objects are
  // still in memory.
  static std::filesystem::path path = [] {
    const std::filesystem::path folder = bench::makeBenchFolder("tessivane-fetch-bench");
    std::filesystem::path filled = folder / "filled.sqlite";
    auto container = openStore(filled);
    ManagedObjectContext& context = container->viewContext();
    // The larger run is inserted first. The raw queries select their run by the literal key 1, so
    // swapping the two would make their row count checks fail.
    for (int r = 0; r < 2; ++r) {
      ManagedObject* run = context.insertNewObjectForEntityForName("Run").value();
      (void)run->setValueForKey("name", std::string(r == 0 ? "first" : "second"));
      for (int i = 0; i < (r == 0 ? matchingCount : otherCount); ++i) {
        // The values follow from i: reading 0 has mz 400.0 and intensity 1,000,000, and reading
        // 99,999 has mz 1399.99 and intensity 10. The second run starts again at 0, so names and
        // scans repeat across runs and only "run" tells the readings apart.
        ManagedObject* reading = context.insertNewObjectForEntityForName("Reading").value();
        (void)reading->setValueForKey("name", "reading " + std::to_string(i));
        (void)reading->setValueForKey("mz", 400.0 + i * 0.01);
        (void)reading->setValueForKey("intensity", 1e6 / (i + 1));
        (void)reading->setValueForKey("scan", std::int32_t{i});
        (void)reading->setValueForKey("run", run);
      }
    }
    // One save writes both runs and all 120,000 readings together.
    if (!context.save()) fatalError("save failed");
    return filled;
  }();
  return path;
}

// Finds the run by its name, not by a key, and fetches only its ID. at(0) throws if no run has
// that name.
ManagedObjectID firstRun(ManagedObjectContext& context) {
  FetchRequest request{.entityName = "Run", .predicate = Predicate::withFormat("name == 'first'").value()};
  return context.executeFetchRequestForObjectIDs(request).value().at(0);
}

// Opens read-only, so a raw query cannot alter the store the other benchmarks share. The caller
// closes the handle.
sqlite3* openRaw(const std::filesystem::path& path) {
  sqlite3* database = nullptr;
  if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) fatalError("cannot open");
  return database;
}

// The length -1 makes SQLite read the text up to its terminating zero. The caller finalizes the
// statement before closing the database.
sqlite3_stmt* prepare(sqlite3* database, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK) fatalError(sqlite3_errmsg(database));
  return statement;
}

// A fresh container per iteration (not timed), so every object is made by the fetch.
void BM_FetchObjectsByForeignKey(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  // The first call fills the store, which takes long; made here, before the loop, it stays out of
  // the measured time.
  const std::filesystem::path& path = filledStore();
  std::size_t fetched = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto container = openStore(path);
    ManagedObjectContext& context = container->viewContext();
    // Looking up the run and parsing the predicate happen while the timer is paused, so the timed
    // part is the fetch of the readings alone.
    Predicate predicate = Predicate::withFormat("run == %@", {firstRun(context)}).value();
    state.ResumeTiming();
    ObjectList objects = context.executeFetchRequest({.entityName = "Reading", .predicate = predicate}).value();
    fetched = objects.size();
    benchmark::DoNotOptimize(objects.data());
    state.PauseTiming();
    // Tearing down the container is not timed. The count was copied to fetched beforehand, and
    // objects is not read again.
    container.reset();
    state.ResumeTiming();
  }
  // Checked once after the loop, so it covers the last iteration's fetch.
  if (fetched != matchingCount) fatalError("wrong number of objects");
  state.SetItemsProcessed(state.iterations() * matchingCount);
}
BENCHMARK(BM_FetchObjectsByForeignKey)->Unit(benchmark::kMillisecond);

// The entity name is a std::string because the text SQLite returns for a column is valid only
// until the next step; each row needs its own copy.
struct RawRow {
  std::int64_t key;
  std::string entity;
};

// The same rows with one prepared SELECT on the foreign-key column: key and entity name of each.
void BM_RawSqliteRowsByForeignKey(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  const std::filesystem::path& path = filledStore();
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* database = openRaw(path);
    sqlite3_stmt* select = prepare(database, R"(SELECT "_pk", "_entity" FROM "Reading" WHERE "run" = ?1 ORDER BY "_pk")");
    state.ResumeTiming();
    // The vector is declared inside the loop body and destroyed after timing resumes, so growing
    // it and freeing its rows both count towards the measured time.
    std::vector<RawRow> rows;
    // Binds key 1, the first run, to parameter ?1.
    sqlite3_bind_int64(select, 1, 1);
    // An error ends this loop just as the last row does; the count check after it catches a result
    // cut short.
    while (sqlite3_step(select) == SQLITE_ROW)
      rows.push_back({sqlite3_column_int64(select, 0), reinterpret_cast<const char*>(sqlite3_column_text(select, 1))});
    if (rows.size() != matchingCount) fatalError("wrong number of rows");
    benchmark::DoNotOptimize(rows.data());
    state.PauseTiming();
    // The statement goes first: sqlite3_close refuses to close a database that still has
    // unfinalized statements.
    sqlite3_finalize(select);
    sqlite3_close(database);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * matchingCount);
}
BENCHMARK(BM_RawSqliteRowsByForeignKey)->Unit(benchmark::kMillisecond);

// Unlike the object fetch, this keeps one container, context and request for all iterations, so
// opening the store and building the predicate happen once, before timing.
void BM_FetchIdAndOnePropertyDictionaries(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  const std::filesystem::path& path = filledStore();
  auto container = openStore(path);
  ManagedObjectContext& context = container->viewContext();
  FetchRequest request{.entityName = "Reading",
                       .predicate = Predicate::withFormat("run == %@", {firstRun(context)}).value(),
                       .propertiesToFetch = {PropertyToFetch::evaluatedObjectID(), PropertyToFetch::property("mz")}};
  for (auto _ : state) {
    std::vector<FetchedDictionary> rows = context.executeFetchRequestForDictionaries(request).value();
    if (rows.size() != matchingCount) fatalError("wrong number of rows");
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * matchingCount);
}
BENCHMARK(BM_FetchIdAndOnePropertyDictionaries)->Unit(benchmark::kMillisecond);

struct RawIdAndMz {
  std::int64_t key;
  double mz;
};

// The plain SQLite counterpart of the dictionary fetch: the same run and the same two values per
// row, with one statement prepared once and run again in each iteration.
void BM_RawSqliteIdAndOneColumn(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  const std::filesystem::path& path = filledStore();
  sqlite3* database = openRaw(path);
  sqlite3_stmt* select = prepare(database, R"(SELECT "_pk", "mz" FROM "Reading" WHERE "run" = ?1 ORDER BY "_pk")");
  for (auto _ : state) {
    std::vector<RawIdAndMz> rows;
    sqlite3_bind_int64(select, 1, 1);
    while (sqlite3_step(select) == SQLITE_ROW)
      rows.push_back({sqlite3_column_int64(select, 0), sqlite3_column_double(select, 1)});
    // Without the reset, the bind in the next iteration would be refused as misuse, since the
    // statement has been stepped.
    sqlite3_reset(select);
    if (rows.size() != matchingCount) fatalError("wrong number of rows");
    benchmark::DoNotOptimize(rows.data());
  }
  sqlite3_finalize(select);
  sqlite3_close(database);
  state.SetItemsProcessed(state.iterations() * matchingCount);
}
BENCHMARK(BM_RawSqliteIdAndOneColumn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
