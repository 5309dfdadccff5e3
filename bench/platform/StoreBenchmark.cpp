// The object-graph store against plain prepared-statement SQLite on the same table: inserting and
// saving 100,000 objects of a 15-attribute entity (the first, cold run in the process apart from the
// warm ones, as an import meets it), the bulk path for imports, fetching 100,000 objects with their
// values, firing 100,000 faults, how soon the main thread resumes after waiting for a block of a
// private context, and what a worker pays to wait for a private context's block and to make and
// use short-lived private contexts, and how often a value derived from the readings is derived again
// while other objects are saved. Each figure carries the machine's load ("load1"). The insert and
// save and the fetch with values each also run their raw pair in every iteration, between the
// timed rounds (twice, the quicker counting: the first may meet an allocator that gave its pages
// back), and report it beside their own time: "raw_ms" and "x_raw", the multiple of it (goals: the
// fetch within 2x under load, 1.5x on a quiet machine).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Fatal.h"
#include "platform/core/FreedMemory.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "platform/store/PersistentStore.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"

namespace tessivane {
namespace {

// The allocator as every program sets it at its start.
[[maybe_unused]] const bool freedMemoryKept = (keepFreedMemoryForReuse(), true);

constexpr int objectCount = 100'000;

class Reading : public ManagedObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view instrument = "instrument";
    static constexpr std::string_view comment = "comment";
    static constexpr std::string_view scan = "scan";
    static constexpr std::string_view charge = "charge";
    static constexpr std::string_view level = "level";
    static constexpr std::string_view firstIndex = "firstIndex";
    static constexpr std::string_view lastIndex = "lastIndex";
    static constexpr std::string_view mz = "mz";
    static constexpr std::string_view intensity = "intensity";
    static constexpr std::string_view time = "time";
    static constexpr std::string_view width = "width";
    static constexpr std::string_view score = "score";
    static constexpr std::string_view centroided = "centroided";
    static constexpr std::string_view acquired = "acquired";
  };
  using ManagedObject::ManagedObject;

  std::optional<std::string> name() const { return primitiveValue<std::optional<std::string>>(Keys::name); }
  void setName(std::optional<std::string> v) { setPrimitiveValue(Keys::name, std::move(v)); }
  void setInstrument(std::optional<std::string> v) { setPrimitiveValue(Keys::instrument, std::move(v)); }
  void setComment(std::optional<std::string> v) { setPrimitiveValue(Keys::comment, std::move(v)); }
  void setScan(std::optional<std::int32_t> v) { setPrimitiveValue(Keys::scan, v); }
  void setCharge(std::optional<std::int32_t> v) { setPrimitiveValue(Keys::charge, v); }
  void setLevel(std::optional<std::int32_t> v) { setPrimitiveValue(Keys::level, v); }
  void setFirstIndex(std::optional<std::int64_t> v) { setPrimitiveValue(Keys::firstIndex, v); }
  void setLastIndex(std::optional<std::int64_t> v) { setPrimitiveValue(Keys::lastIndex, v); }
  std::optional<double> mz() const { return primitiveValue<std::optional<double>>(Keys::mz); }
  void setMz(std::optional<double> v) { setPrimitiveValue(Keys::mz, v); }
  void setIntensity(std::optional<double> v) { setPrimitiveValue(Keys::intensity, v); }
  void setTime(std::optional<double> v) { setPrimitiveValue(Keys::time, v); }
  void setWidth(std::optional<double> v) { setPrimitiveValue(Keys::width, v); }
  void setScore(std::optional<float> v) { setPrimitiveValue(Keys::score, v); }
  void setCentroided(std::optional<bool> v) { setPrimitiveValue(Keys::centroided, v); }
  void setAcquired(std::optional<Date> v) { setPrimitiveValue(Keys::acquired, v); }
};

// An object of another table, saved while values derived from the readings are read.
class Note : public ManagedObject {
public:
  using ManagedObject::ManagedObject;
  void setText(std::optional<std::string> v) { setPrimitiveValue("text", std::move(v)); }
};

std::shared_ptr<const ManagedObjectModel> benchModel() {
  static std::shared_ptr<const ManagedObjectModel> model = [] {
    EntityDescription reading("Reading");
    reading.setManagedObjectClass<Reading>("Reading");
    for (const char* name : {"name", "instrument", "comment"}) reading.addAttribute(name, AttributeType::string);
    for (const char* name : {"scan", "charge", "level"}) reading.addAttribute(name, AttributeType::integer32);
    for (const char* name : {"firstIndex", "lastIndex"}) reading.addAttribute(name, AttributeType::integer64);
    for (const char* name : {"mz", "intensity", "time", "width"}) reading.addAttribute(name, AttributeType::doubleNumber);
    reading.addAttribute("score", AttributeType::floatNumber);
    reading.addAttribute("centroided", AttributeType::boolean);
    reading.addAttribute("acquired", AttributeType::date);
    EntityDescription note("Note");
    note.setManagedObjectClass<Note>("Note").addAttribute("text", AttributeType::string);
    std::vector<EntityDescription> entities;
    entities.push_back(std::move(reading));
    entities.push_back(std::move(note));
    auto created = ManagedObjectModel::create("5.0", std::move(entities));
    if (!created) fatalError(created.error().message());
    return *created;
  }();
  return model;
}

// A fresh folder for the run's store files, removed at exit.
const std::filesystem::path& benchFolder() {
  static const std::filesystem::path folder = bench::makeBenchFolder("tessivane-bench");
  return folder;
}

void removeStore(const std::filesystem::path& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}

std::unique_ptr<PersistentContainer> openStore(const std::filesystem::path& path) {
  auto container = std::make_unique<PersistentContainer>("Bench", benchModel());
  container->setPersistentStoreDescription({.url = path});
  if (Expected<void> loaded = container->loadPersistentStores(); !loaded) fatalError(loaded.error().message());
  return container;
}

void fill(Reading& reading, int i) {
  reading.setName("reading " + std::to_string(i));
  reading.setInstrument("orbitrap");
  reading.setComment("plain");
  reading.setScan(i);
  reading.setCharge(i % 4 + 1);
  reading.setLevel(i % 2 + 1);
  reading.setFirstIndex(std::int64_t{i} * 1000);
  reading.setLastIndex(std::int64_t{i} * 1000 + 999);
  reading.setMz(400.0 + i * 0.01);
  reading.setIntensity(1e6 / (i + 1));
  reading.setTime(i * 0.05);
  reading.setWidth(0.02);
  reading.setScore(0.5f);
  reading.setCentroided(i % 2 == 0);
  reading.setAcquired(Date{1.7e9 + i});
}

sqlite3* openRaw(const std::filesystem::path& path) {
  sqlite3* database = nullptr;
  if (sqlite3_open(path.c_str(), &database) != SQLITE_OK) fatalError("cannot open the raw database");
  sqlite3_exec(database, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON", nullptr,
               nullptr, nullptr);
  return database;
}

sqlite3_stmt* prepare(sqlite3* database, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK) fatalError(sqlite3_errmsg(database));
  return statement;
}

double rawSqliteInsertSeconds(const std::filesystem::path& path);
double rawSqliteSelectAllSeconds(const std::filesystem::path& path);

// The raw pair's seconds, summed over the iterations, and the counters that set them beside a case.
void reportRawPair(benchmark::State& state, double rawSeconds, double ownSeconds) {
  const auto rounds = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["raw_ms"] = 1e3 * rawSeconds / rounds;
  if (rawSeconds > 0) state.counters["x_raw"] = ownSeconds / rawSeconds;
}

void BM_StoreInsertAndSave(benchmark::State& state) {
  const std::filesystem::path path = benchFolder() / "insert.sqlite";
  state.counters["load1"] = bench::machineLoad();
  double rawSeconds = 0;
  double ownSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rawSeconds += std::min(rawSqliteInsertSeconds(benchFolder() / "raw-insert.sqlite"),
                           rawSqliteInsertSeconds(benchFolder() / "raw-insert.sqlite"));
    removeStore(path);
    auto container = openStore(path);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    ManagedObjectContext& context = container->viewContext();
    for (int i = 0; i < objectCount; ++i) fill(*context.insertNewObject<Reading>("Reading").value(), i);
    if (!context.save()) fatalError("save failed");
    ownSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    container.reset();
    state.ResumeTiming();
  }
  reportRawPair(state, rawSeconds, ownSeconds);
  state.SetItemsProcessed(state.iterations() * objectCount);
}
// The first run in the process: nothing warm yet (allocator, caches), as for an import.
BENCHMARK(BM_StoreInsertAndSave)->Name("BM_StoreInsertAndSave/cold")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreInsertAndSave)->Unit(benchmark::kMillisecond);

// The bulk path for imports: the same rows in one transaction, no objects in memory.
void BM_StoreBulkInsert(benchmark::State& state) {
  const std::filesystem::path path = benchFolder() / "bulk-insert.sqlite";
  state.counters["load1"] = bench::machineLoad();
  for (auto _ : state) {
    state.PauseTiming();
    removeStore(path);
    auto container = openStore(path);
    state.ResumeTiming();
    Expected<std::vector<ManagedObjectID>> ids = container->viewContext().insertObjectsInBulk(
        "Reading", objectCount, [](std::size_t index, BulkObjectValues& row) -> Expected<void> {
          const int i = static_cast<int>(index);
          for (auto [key, value] : {std::pair<std::string_view, PropertyValue>{"name", "reading " + std::to_string(i)},
                                    {"instrument", std::string("orbitrap")},
                                    {"comment", std::string("plain")},
                                    {"scan", std::int32_t{i}},
                                    {"charge", std::int32_t{i % 4 + 1}},
                                    {"level", std::int32_t{i % 2 + 1}},
                                    {"firstIndex", std::int64_t{i} * 1000},
                                    {"lastIndex", std::int64_t{i} * 1000 + 999},
                                    {"mz", 400.0 + i * 0.01},
                                    {"intensity", 1e6 / (i + 1)},
                                    {"time", i * 0.05},
                                    {"width", 0.02},
                                    {"score", 0.5f},
                                    {"centroided", i % 2 == 0},
                                    {"acquired", Date{1.7e9 + i}}})
            if (Expected<void> set = row.setValueForKey(key, std::move(value)); !set) return set;
          return {};
        });
    if (!ids) fatalError(ids.error().message());
    state.PauseTiming();
    container.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_StoreBulkInsert)->Unit(benchmark::kMillisecond);

// The same rows into the same table: one transaction, one prepared INSERT, values bound by hand.
// Answers the seconds of the inserts and the commit (the store and its table made before).
double rawSqliteInsertSeconds(const std::filesystem::path& path) {
  removeStore(path);
  openStore(path).reset();  // the store's own table
  sqlite3* database = openRaw(path);
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt* insert = prepare(database,
                                 R"(INSERT INTO "Reading" ("_pk", "_version", "_entity", "name", "instrument",
                                    "comment", "scan", "charge", "level", "firstIndex", "lastIndex", "mz",
                                    "intensity", "time", "width", "score", "centroided", "acquired")
                                    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16,
                                    ?17, ?18))");
  sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (int i = 0; i < objectCount; ++i) {
    std::string name = "reading " + std::to_string(i);
    sqlite3_bind_int64(insert, 1, i + 1);
    sqlite3_bind_int64(insert, 2, 1);
    sqlite3_bind_text(insert, 3, "Reading", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, "orbitrap", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, "plain", -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 7, i);
    sqlite3_bind_int64(insert, 8, i % 4 + 1);
    sqlite3_bind_int64(insert, 9, i % 2 + 1);
    sqlite3_bind_int64(insert, 10, std::int64_t{i} * 1000);
    sqlite3_bind_int64(insert, 11, std::int64_t{i} * 1000 + 999);
    sqlite3_bind_double(insert, 12, 400.0 + i * 0.01);
    sqlite3_bind_double(insert, 13, 1e6 / (i + 1));
    sqlite3_bind_double(insert, 14, i * 0.05);
    sqlite3_bind_double(insert, 15, 0.02);
    sqlite3_bind_double(insert, 16, 0.5f);
    sqlite3_bind_int64(insert, 17, i % 2 == 0);
    sqlite3_bind_double(insert, 18, 1.7e9 + i);
    if (sqlite3_step(insert) != SQLITE_DONE) fatalError(sqlite3_errmsg(database));
    sqlite3_reset(insert);
  }
  sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  sqlite3_close(database);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RawSqliteInsert(benchmark::State& state) {
  const std::filesystem::path path = benchFolder() / "raw-insert.sqlite";
  state.counters["load1"] = bench::machineLoad();
  for (auto _ : state) state.SetIterationTime(rawSqliteInsertSeconds(path));
  state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_RawSqliteInsert)->Unit(benchmark::kMillisecond)->UseManualTime();

// A store with objectCount saved readings, made once per run.
const std::filesystem::path& filledStore() {
  static std::filesystem::path path = [] {
    std::filesystem::path filled = benchFolder() / "filled.sqlite";
    auto container = openStore(filled);
    for (int i = 0; i < objectCount; ++i)
      fill(*container->viewContext().insertNewObject<Reading>("Reading").value(), i);
    if (!container->viewContext().save()) fatalError("save failed");
    return filled;
  }();
  return path;
}

// Fetches every reading as a fault (not timed), then reads one attribute of each: one row load each.
void BM_StoreFireFaults(benchmark::State& state) {
  const std::filesystem::path& path = filledStore();
  state.counters["load1"] = bench::machineLoad();
  double sum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto container = openStore(path);
    ObjectList faults = container->viewContext().executeFetchRequest({.entityName = "Reading"}).value();
    state.ResumeTiming();
    for (ManagedObject* fault : faults) sum += *static_cast<Reading*>(fault)->mz();
    state.PauseTiming();
    container.reset();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_StoreFireFaults)->Unit(benchmark::kMillisecond);

// Every reading with its values in one fetch (returnsObjectsAsFaults off), then one attribute of each.
void BM_StoreFetchWithValues(benchmark::State& state) {
  const std::filesystem::path& path = filledStore();
  state.counters["load1"] = bench::machineLoad();
  double sum = 0;
  double rawSeconds = 0;
  double ownSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rawSeconds += std::min(rawSqliteSelectAllSeconds(path), rawSqliteSelectAllSeconds(path));
    auto container = openStore(path);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    ObjectList readings =
        container->viewContext().executeFetchRequest({.entityName = "Reading", .returnsObjectsAsFaults = false}).value();
    for (ManagedObject* reading : readings) sum += *static_cast<Reading*>(reading)->mz();
    ownSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    container.reset();
    state.ResumeTiming();
  }
  reportRawPair(state, rawSeconds, ownSeconds);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_StoreFetchWithValues)->Unit(benchmark::kMillisecond);

struct RawReading {
  std::string name, instrument, comment;
  std::int32_t scan, charge, level;
  std::int64_t firstIndex, lastIndex;
  double mz, intensity, time, width;
  float score;
  bool centroided;
  double acquired;
};

// The reading's columns of a row, from its name on at column first.
RawReading rawReadingAt(sqlite3_stmt* select, int first) {
  return RawReading{reinterpret_cast<const char*>(sqlite3_column_text(select, first)),
                    reinterpret_cast<const char*>(sqlite3_column_text(select, first + 1)),
                    reinterpret_cast<const char*>(sqlite3_column_text(select, first + 2)),
                    sqlite3_column_int(select, first + 3),
                    sqlite3_column_int(select, first + 4),
                    sqlite3_column_int(select, first + 5),
                    sqlite3_column_int64(select, first + 6),
                    sqlite3_column_int64(select, first + 7),
                    sqlite3_column_double(select, first + 8),
                    sqlite3_column_double(select, first + 9),
                    sqlite3_column_double(select, first + 10),
                    sqlite3_column_double(select, first + 11),
                    static_cast<float>(sqlite3_column_double(select, first + 12)),
                    sqlite3_column_int(select, first + 13) != 0,
                    sqlite3_column_double(select, first + 14)};
}

// The same rows by key with one prepared SELECT, columns read into a plain struct.
void BM_RawSqliteRowByKey(benchmark::State& state) {
  const std::filesystem::path& path = filledStore();
  state.counters["load1"] = bench::machineLoad();
  double sum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* database = openRaw(path);
    sqlite3_stmt* select = prepare(database,
                                   R"(SELECT "_entity", "_version", "name", "instrument", "comment", "scan", "charge",
                                      "level", "firstIndex", "lastIndex", "mz", "intensity", "time", "width", "score",
                                      "centroided", "acquired" FROM "Reading" WHERE "_pk" = ?1)");
    state.ResumeTiming();
    for (int key = 1; key <= objectCount; ++key) {
      sqlite3_bind_int64(select, 1, key);
      if (sqlite3_step(select) != SQLITE_ROW) fatalError("row missing");
      RawReading reading = rawReadingAt(select, 2);
      sum += reading.mz;
      benchmark::DoNotOptimize(reading);
      sqlite3_reset(select);
    }
    state.PauseTiming();
    sqlite3_finalize(select);
    sqlite3_close(database);
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_RawSqliteRowByKey)->Unit(benchmark::kMillisecond);

// The same rows with one SELECT of every column, read into plain structs: the fetch's raw pair.
// Answers the seconds from the statement's making to the last row read (the database opened before).
double rawSqliteSelectAllSeconds(const std::filesystem::path& path) {
  sqlite3* database = openRaw(path);
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt* select = prepare(database,
                                 R"(SELECT "_pk", "_entity", "_version", "name", "instrument", "comment", "scan",
                                    "charge", "level", "firstIndex", "lastIndex", "mz", "intensity", "time", "width",
                                    "score", "centroided", "acquired" FROM "Reading" ORDER BY "_pk")");
  std::vector<RawReading> readings;
  while (sqlite3_step(select) == SQLITE_ROW)
    readings.push_back(rawReadingAt(select, 3));
  if (readings.size() != static_cast<std::size_t>(objectCount)) fatalError("rows missing");
  double sum = 0;
  for (const RawReading& reading : readings) sum += reading.mz;
  sqlite3_finalize(select);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(sum);
  sqlite3_close(database);
  return seconds;
}

void BM_RawSqliteSelectAll(benchmark::State& state) {
  const std::filesystem::path& path = filledStore();
  state.counters["load1"] = bench::machineLoad();
  for (auto _ : state) state.SetIterationTime(rawSqliteSelectAllSeconds(path));
  state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_RawSqliteSelectAll)->Unit(benchmark::kMillisecond)->UseManualTime();

// A context reads a value derived from every reading (their summed m/z, as the slices of an operation
// read the index of a run's spectra), after another context saved a note, as the slices save their
// results: "derivations" counts how often the value was derived again.
void BM_StoreDerivedValueAmidOtherSaves(benchmark::State& state) {
  const std::filesystem::path& path = filledStore();
  state.counters["load1"] = bench::machineLoad();
  auto container = openStore(path);
  ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::privateQueue);
  ManagedObjectContext writer(ManagedObjectContext::ConcurrencyType::privateQueue);
  reader.setPersistentStoreCoordinator(container->persistentStoreCoordinator());
  writer.setPersistentStoreCoordinator(container->persistentStoreCoordinator());
  int derivations = 0;
  double sum = 0;
  auto summedMz = [&]() -> Expected<PersistentStore::DerivedValue> {
    ++derivations;
    Expected<ObjectList> readings = reader.executeFetchRequest({.entityName = "Reading", .returnsObjectsAsFaults = false});
    if (!readings) return unexpected(readings.error());
    double summed = 0;
    for (ManagedObject* reading : *readings) summed += *static_cast<Reading*>(reading)->mz();
    reader.reset();
    return PersistentStore::DerivedValue{std::make_shared<const double>(summed), sizeof(double)};
  };
  for (auto _ : state) {
    if (!writer.performAndWait([&] {
          writer.insertNewObject<Note>("Note").value()->setText("a result");
          if (!writer.save()) fatalError("the note was not saved");
        }))
      fatalError("the writer did not run the block");
    if (!reader.performAndWait([&] {
          Expected<std::shared_ptr<const void>> value = reader.storeDerivedValue("Reading", "summed m/z", summedMz);
          if (!value) fatalError(value.error().message());
          sum += *std::static_pointer_cast<const double>(*value);
        }))
      fatalError("the reader did not run the block");
  }
  benchmark::DoNotOptimize(sum);
  state.counters["derivations"] = derivations;
}
BENCHMARK(BM_StoreDerivedValueAmidOtherSaves)->Iterations(40)->Unit(benchmark::kMillisecond);

// The main thread waits for an empty block of a private context: the whole round trip, handing the
// block over, running it and waking the waiter, which must not wait for any tick.
void BM_PrivateContextWaitLatency(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  MainQueue::shared().bindToCurrentThread();
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  int runs = 0;
  for (auto _ : state)
    if (!context.performAndWait([&] { ++runs; })) fatalError("the private context did not run the block");
  benchmark::DoNotOptimize(runs);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrivateContextWaitLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Runs body on a thread of its own, which serves no queue: a worker of an operation queue.
template <typename Body>
void onWorkerThread(Body&& body) {
  std::thread worker(std::forward<Body>(body));
  worker.join();
}

// A worker waits for an empty block of an idle private context, as the slices of the operations
// ask their own contexts.
void BM_WorkerPrivateContextWait(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  onWorkerThread([&] {
    ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
    int runs = 0;
    for (auto _ : state)
      if (!context.performAndWait([&] { ++runs; })) fatalError("the private context did not run the block");
    benchmark::DoNotOptimize(runs);
  });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorkerPrivateContextWait)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A worker makes a private child context of a private parent, asks the child for a block that asks
// the parent in turn, and lets both go: the pattern of the chunked reads and of the slices' contexts,
// made by the hundred in one stage.
void BM_WorkerShortLivedContexts(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  onWorkerThread([&] {
    ManagedObjectContext parent(ManagedObjectContext::ConcurrencyType::privateQueue);
    int runs = 0;
    for (auto _ : state) {
      ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::privateQueue);
      child.setParentContext(&parent);
      if (!child.performAndWait([&] {
            if (!parent.performAndWait([&] { ++runs; })) fatalError("the parent did not run the block");
          }))
        fatalError("the child did not run the block");
    }
    benchmark::DoNotOptimize(runs);
  });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorkerShortLivedContexts)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
