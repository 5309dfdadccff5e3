// Batch deletion of 1,000,000 rows with their 2,000,000 join rows and 100,000 foreign keys pointing
// at them, the way a caller deletes what a fetch request matches: count once, then fetch the first
// 1,000 IDs still stored (or as many as the argument says), batch-delete them and merge the deleted
// IDs into the main context, slice after slice. Meanwhile two other threads of the process read
// (a count) and save (one changed row) every few milliseconds on contexts of their own: the
// longest each waited is what a deletion costs the rest of the program. The raw pair runs the same
// statements by hand on one connection, so the store's own cost is the difference. The processor
// time of the thread that deletes is given too: on a loaded machine it moves far less than the
// elapsed time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Fatal.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"

namespace tessivane {
namespace {

constexpr std::int64_t scanCount = 1'000'000;
constexpr std::int64_t groupCount = 100;
constexpr std::int64_t annotationEvery = 10;  // one annotation per ten scans points at its scan
constexpr std::size_t sliceSize = 1'000;
// A read beside the deletion every 5 ms, a save every 25 ms: often enough to meet the longest
// transaction, rarely enough not to slow the deletion down much.
constexpr auto readPause = std::chrono::milliseconds(5);
constexpr auto savePause = std::chrono::milliseconds(25);
using Clock = std::chrono::steady_clock;

// Run 1---* Scan *---* Group; Annotation *---1 Scan.
std::shared_ptr<const ManagedObjectModel> benchModel() {
  static std::shared_ptr<const ManagedObjectModel> model = [] {
    EntityDescription run("Run");
    run.addAttribute("name", AttributeType::string)
        .addRelationship("scans", "Scan", {.inverse = "run", .toMany = true, .deleteRule = DeleteRule::cascade});
    EntityDescription scan("Scan");
    scan.addAttribute("number", AttributeType::integer64)
        .addRelationship("run", "Run", {.inverse = "scans"})
        .addRelationship("groups", "Group", {.inverse = "scans", .toMany = true})
        .addRelationship("annotations", "Annotation", {.inverse = "scan", .toMany = true});
    EntityDescription group("Group");
    group.addAttribute("name", AttributeType::string).addRelationship("scans", "Scan", {.inverse = "groups", .toMany = true});
    EntityDescription annotation("Annotation");
    annotation.addAttribute("text", AttributeType::string).addRelationship("scan", "Scan", {.inverse = "annotations"});
    std::vector<EntityDescription> entities;
    entities.push_back(std::move(run));
    entities.push_back(std::move(scan));
    entities.push_back(std::move(group));
    entities.push_back(std::move(annotation));
    auto created = ManagedObjectModel::create("5.0", std::move(entities));
    if (!created) fatalError(created.error().message());
    return *created;
  }();
  return model;
}

const std::filesystem::path& benchFolder() {
  static const std::filesystem::path folder = bench::makeBenchFolder("tessivane-bench");
  return folder;
}

std::unique_ptr<PersistentContainer> openStore(const std::filesystem::path& path) {
  auto container = std::make_unique<PersistentContainer>("Bench", benchModel());
  container->setPersistentStoreDescription({.url = path});
  if (Expected<void> loaded = container->loadPersistentStores(); !loaded) fatalError(loaded.error().message());
  return container;
}

void execute(sqlite3* database, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) fatalError(sql + ": " + message);
}

std::int64_t count(sqlite3* database, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fatalError(sqlite3_errmsg(database));
  std::int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
  sqlite3_finalize(statement);
  return value;
}

// The store's own tables, filled in one raw transaction (filling through contexts would take
// longer than the deletion measured).
void fillStore(const std::filesystem::path& path) {
  std::filesystem::remove(path);
  openStore(path).reset();
  sqlite3* database = nullptr;
  if (sqlite3_open(path.c_str(), &database) != SQLITE_OK) fatalError("cannot open the store file");
  execute(database, "BEGIN IMMEDIATE");
  execute(database, R"(INSERT INTO "Run" ("_pk", "_entity", "_version", "name") VALUES (1, 'Run', 1, 'run'))");
  execute(database, fmt::format(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0})
                                   INSERT INTO "Group" ("_pk", "_entity", "_version", "name")
                                   SELECT i, 'Group', 1, 'group ' || i FROM n)", groupCount));
  execute(database, fmt::format(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0})
                                   INSERT INTO "Scan" ("_pk", "_entity", "_version", "number", "run")
                                   SELECT i, 'Scan', 1, i, 1 FROM n)", scanCount));
  execute(database, fmt::format(R"(INSERT INTO "_join.Group.scans" ("_owner", "_member")
                                   SELECT "_pk" % {0} + 1, "_pk" FROM "Scan"
                                   UNION ALL SELECT ("_pk" + 1) % {0} + 1, "_pk" FROM "Scan")", groupCount));
  execute(database, fmt::format(R"(INSERT INTO "Annotation" ("_pk", "_entity", "_version", "text", "scan")
                                   SELECT "_pk" / {0}, 'Annotation', 1, 'note', "_pk" FROM "Scan" WHERE "_pk" % {0} = 0)",
                                annotationEvery));
  execute(database, R"(UPDATE "_keys" SET "nextKey" = 2000000)");
  execute(database, "COMMIT");
  sqlite3_close(database);
}

// The processor time the calling thread has used: what a deletion costs whatever else the machine
// runs (a copy of the log on another thread, or waits for the disk, are not in it).
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs probe every pause on a thread of its own until stopped, keeping the longest it took.
class WaitProbe {
public:
  WaitProbe(Clock::duration pause, std::function<void()> probe)
      : thread_([this, pause, probe = std::move(probe)] {
          while (!stopped_) {
            Clock::time_point start = Clock::now();
            probe();
            longest_ = std::max(longest_, Clock::now() - start);
            std::this_thread::sleep_for(pause);
          }
        }) {}
  // Stops the probe and answers its longest wait in milliseconds.
  double stop() {
    stopped_ = true;
    thread_.join();
    return std::chrono::duration<double, std::milli>(longest_).count();
  }

private:
  std::atomic<bool> stopped_{false};
  Clock::duration longest_{};
  std::thread thread_;
};

void BM_BatchDeleteMillionRowsInSlices(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  const std::filesystem::path path = benchFolder() / "batch-delete.sqlite";
  const auto slice = static_cast<std::size_t>(state.range(0));
  MainQueue::shared().bindToCurrentThread();  // this thread uses the main context
  std::size_t deletedRows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fillStore(path);
    auto container = openStore(path);
    ManagedObjectContext worker(ManagedObjectContext::ConcurrencyType::privateQueue);
    worker.setPersistentStoreCoordinator(container->persistentStoreCoordinator());
    ManagedObjectContext* mainContext[] = {&container->viewContext()};
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::privateQueue);
    reader.setPersistentStoreCoordinator(container->persistentStoreCoordinator());
    ManagedObjectContext writer(ManagedObjectContext::ConcurrencyType::privateQueue);
    writer.setPersistentStoreCoordinator(container->persistentStoreCoordinator());
    ManagedObject* group = nullptr;
    (void)writer.performAndWait([&] {
      group = writer.executeFetchRequest({.entityName = "Group", .fetchLimit = 1}).value().front();
    });
    int saves = 0;
    state.ResumeTiming();

    WaitProbe reading(readPause, [&] {
      (void)reader.performAndWait([&] { (void)reader.countForFetchRequest({.entityName = "Group"}); });
    });
    WaitProbe saving(savePause, [&] {
      (void)writer.performAndWait([&] {
        if (!group->setValueForKey("name", std::string("group ") + std::to_string(++saves)) || !writer.save())
          fatalError("a save beside the deletion failed");
      });
    });
    FetchRequest request{.entityName = "Scan"};
    std::size_t matching = container->viewContext().countForFetchRequest(request).value();
    request.fetchLimit = slice;
    request.resultType = FetchRequest::ResultType::managedObjectID;
    ObjectIDChanges deleted;
    Clock::duration fetching{}, deleting{};
    double deletingCpu = 0;
    for (std::size_t index = 0; index < (matching + slice - 1) / slice; ++index) {
      Clock::time_point start = Clock::now();
      std::vector<ManagedObjectID> ids = container->viewContext().executeFetchRequestForObjectIDs(request).value();
      Clock::time_point fetched = Clock::now();
      Expected<std::vector<ManagedObjectID>> answer = unexpected(Error::internal("not run"));
      if (!worker.performAndWait([&] {
            const double cpuBefore = threadCpuSeconds();
            answer = worker.executeBatchDeleteRequest({std::move(ids)});
            deletingCpu += threadCpuSeconds() - cpuBefore;
          }) || !answer)
        fatalError("a slice failed: " + (answer ? std::string() : answer.error().message()));
      deleted.deleted.insert(deleted.deleted.end(), answer->begin(), answer->end());
      fetching += fetched - start;
      deleting += Clock::now() - fetched;
    }
    if (!ManagedObjectContext::mergeChangesFromRemoteContextSave(deleted, mainContext)) fatalError("the merge failed");
    state.counters["fetchSeconds"] = std::chrono::duration<double>(fetching).count();
    state.counters["deleteSeconds"] = std::chrono::duration<double>(deleting).count();
    state.counters["deleteThreadCpuSeconds"] = deletingCpu;
    state.counters["readerLongestWaitMs"] = reading.stop();
    state.counters["saveLongestWaitMs"] = saving.stop();
    state.counters["savesBeside"] = saves;

    state.PauseTiming();
    deletedRows = deleted.deleted.size();
    container.reset();
    sqlite3* database = nullptr;
    sqlite3_open(path.c_str(), &database);
    if (deletedRows != scanCount || count(database, R"(SELECT count(*) FROM "Scan")") != 0 ||
        count(database, R"(SELECT count(*) FROM "_join.Group.scans")") != 0 ||
        count(database, R"(SELECT count(*) FROM "Annotation" WHERE "scan" IS NOT NULL)") != 0)
      fatalError("the deletion left rows behind");
    sqlite3_close(database);
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(deletedRows);
  state.counters["joinRows"] = static_cast<double>(2 * scanCount);
  state.counters["slices"] = static_cast<double>(scanCount / static_cast<std::int64_t>(slice));
  state.SetItemsProcessed(state.iterations() * scanCount);
}
BENCHMARK(BM_BatchDeleteMillionRowsInSlices)->Arg(sliceSize)->Arg(10 * sliceSize)->Unit(benchmark::kSecond)->Iterations(1);

// The floor: per slice, the IDs, then in one transaction the statements a batch delete needs
// (clear the annotations' references, drop the join rows, delete the scans), prepared once.
void BM_RawSqlBatchDeleteMillionRowsInSlicesOf1000(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  const std::filesystem::path path = benchFolder() / "batch-delete-raw.sqlite";
  for (auto _ : state) {
    state.PauseTiming();
    fillStore(path);
    sqlite3* database = nullptr;
    if (sqlite3_open(path.c_str(), &database) != SQLITE_OK) fatalError("cannot open the store file");
    execute(database, "PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL");
    const char* keys = "(SELECT value FROM json_each(?1))";
    std::vector<sqlite3_stmt*> statements;
    for (const std::string& sql :
         {std::string(R"(SELECT group_concat("_pk") FROM (SELECT "_pk" FROM "Scan" ORDER BY "_pk" LIMIT 1000))"),
          fmt::format(R"(SELECT "_pk", "_entity" FROM "Scan" WHERE "_pk" IN {})", keys),
          fmt::format(R"(UPDATE "Annotation" SET "scan" = NULL WHERE "scan" IN {})", keys),
          fmt::format(R"(DELETE FROM "_join.Group.scans" WHERE "_member" IN {})", keys),
          fmt::format(R"(DELETE FROM "Scan" WHERE "_pk" IN {})", keys)}) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fatalError(sqlite3_errmsg(database));
      statements.push_back(statement);
    }
    state.ResumeTiming();

    for (std::int64_t slice = 0; slice < scanCount / static_cast<std::int64_t>(sliceSize); ++slice) {
      sqlite3_stmt* ids = statements[0];
      if (sqlite3_step(ids) != SQLITE_ROW) fatalError(sqlite3_errmsg(database));
      const std::string keyArray = fmt::format("[{}]", reinterpret_cast<const char*>(sqlite3_column_text(ids, 0)));
      sqlite3_reset(ids);
      execute(database, "BEGIN IMMEDIATE");
      for (std::size_t index = 1; index < statements.size(); ++index) {
        sqlite3_stmt* statement = statements[index];
        sqlite3_bind_text(statement, 1, keyArray.c_str(), static_cast<int>(keyArray.size()), SQLITE_STATIC);
        int stepped;
        while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        if (stepped != SQLITE_DONE) fatalError(sqlite3_errmsg(database));
        sqlite3_reset(statement);
      }
      execute(database, "COMMIT");
    }

    state.PauseTiming();
    if (count(database, R"(SELECT count(*) FROM "Scan")") != 0) fatalError("the raw deletion left rows behind");
    for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
    sqlite3_close(database);
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(scanCount);
  state.counters["slices"] = static_cast<double>(scanCount / sliceSize);
  state.SetItemsProcessed(state.iterations() * scanCount);
}
BENCHMARK(BM_RawSqlBatchDeleteMillionRowsInSlicesOf1000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace tessivane
