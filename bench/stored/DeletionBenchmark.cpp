// Deleting a run of 44,000 and of 100,000 spectra through its deletion protocol (willBeDeleted, then
// the run, whose spectra the context has loaded as members of its to-many relationship),
// and the store clean-up of a store of 1,000,000 peptide rows of which half are orphans: the time,
// the process's peak resident memory, and the longest a reader on another connection waited for one
// small query while the deletion ran.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "foundations/ProcessAlias.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/deletion/DatabaseCleanOperation.h"
#include "support/BenchLoad.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane {
namespace {

// Odd-numbered peptides get no protein, so 500,000 of these rows are orphans.
constexpr std::int64_t peptideCount = 1'000'000;
using Clock = std::chrono::steady_clock;

// sqlite3_exec runs all statements of a semicolon-separated string in turn and stops at the first
// error, which lets fillRaw take several statements at once.
void execute(sqlite3* database, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
    bench::failBenchSetup(sql + ": " + message);
}

// Writes rows behind the store's back in one transaction (inserting through contexts would take
// longer than the deletion measured), with keys above any the store hands out.
void fillRaw(const std::string& sql) {
  sqlite3* database = nullptr;
  if (sqlite3_open(ProcessAlias::delegate()->URLForStore().c_str(), &database) != SQLITE_OK)
    bench::failBenchSetup("cannot open the store file");
  // Takes the write lock at once rather than at the first insert. With a single commit at the end,
  // other connections see either none of the rows or all of them.
  execute(database, "BEGIN IMMEDIATE");
  execute(database, sql);
  execute(database, "COMMIT");
  sqlite3_close(database);
}

// On Linux ru_maxrss is in kilobytes, hence the division. It is the high-water mark of the whole
// process and never falls, so a later case reports at least the peak of the cases before it, and
// filling the store counts too.
double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A reader on a connection of its own that runs one small query after another until stopped, and
// keeps the longest it took.
class ConcurrentReader {
public:
  // The thread starts in the constructor body, when all members exist, and uses them through this,
  // so the object must stay where it is. Call stop() before it is destroyed, because destroying a
  // joinable std::thread terminates the program.
  explicit ConcurrentReader(std::string table) {
    thread_ = std::thread([this, table = std::move(table)] {
      sqlite3* database = nullptr;
      sqlite3_open_v2(ProcessAlias::delegate()->URLForStore().c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
      // A locked database makes the query wait up to 60 seconds instead of failing at once, so the
      // time spent blocked shows up in the measurement.
      sqlite3_busy_timeout(database, 60'000);
      const std::string sql = fmt::format(R"(SELECT "_pk" FROM "{}" ORDER BY "_pk" DESC LIMIT 1)", table);
      while (!stop_) {
        Clock::time_point start = Clock::now();
        sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr);
        longest_ = std::max(longest_, Clock::now() - start);
        // The pause lies outside the measured span, so it does not count as waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      sqlite3_close(database);
    });
  }
  // Stops the reader; answers its longest wait in milliseconds.
  double stop() {
    // The order matters: the flag ends the loop after the current query, join waits for that, and
    // only then may longest_ be read, since it is a plain value the thread writes.
    stop_ = true;
    thread_.join();
    return std::chrono::duration<double, std::milli>(longest_).count();
  }

private:
  // Atomic because one thread sets it while the other polls it.
  std::atomic<bool> stop_{false};
  Clock::duration longest_{};
  std::thread thread_;
};

void BM_DeleteRunThroughWillBeDeleted(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  const std::int64_t spectrumCount = state.range(0);
  bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-bench-deletion");
  ManagedObjectContext& context = delegate.managedObjectContext();
  double longestReaderWait = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The run gets key 900000000 and its spectra the keys after it, up to 900044000 for 44,000.
    // The recursive query yields 1 to the count, as it adds a row only while i is below it, and
    // chromatogramNative ties each spectrum to the run.
    fillRaw(fmt::format(R"(INSERT INTO "Chromatogram" ("_pk", "_entity", "_version", "chromatogramName", "destinedForDeletion")
                           VALUES (900000000, 'Chromatogram', 1, 'bench', 0);
                           WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0})
                           INSERT INTO "SpectrumSingle" ("_pk", "_entity", "_version", "chromatogramNative", "isPermanent")
                           SELECT 900000000 + i, 'Spectrum', 1, 900000000, 0 FROM n)",
                        spectrumCount));
    // Exactly one run must be found, which also shows that no run of an earlier iteration or case
    // is left.
    Expected<ObjectList> runs = context.executeFetchRequest({.entityName = "Chromatogram"});
    if (!runs || runs->size() != 1) bench::failBenchSetup("the run is not in the store");
    auto* run = dynamic_cast<Chromatogram*>(runs->front());
    // Asking for the spectra here loads the relationship before the clock starts, so the deletion
    // is timed with its members already in the context.
    if (run->spectrum().size() != static_cast<std::size_t>(spectrumCount)) bench::failBenchSetup("the run's spectra are not in the store");
    // Started before timing resumes, so that it is already querying when the deletion begins.
    ConcurrentReader reader("SpectrumSingle");
    state.ResumeTiming();

    // The timed part has two steps: willBeDeleted deletes the spectra and reports their IDs, then
    // the run itself is deleted and saved.
    BatchDeletionResult deleted = run->willBeDeleted(nullptr);
    if (!deleted.succeeded()) bench::failBenchSetup(deleted.error->message());
    if (!context.deleteObject(run) || !context.save()) bench::failBenchSetup("the run could not be deleted");

    state.PauseTiming();
    longestReaderWait = std::max(longestReaderWait, reader.stop());
    // Compares the reported IDs with the rows written, so a partial deletion cannot pass as a fast
    // one.
    if (deleted.deletedObjectIDs.size() != static_cast<std::size_t>(spectrumCount)) bench::failBenchSetup("spectra were left behind");
    // Drops what the context still holds before the next fill writes the same keys again.
    context.reset();
    state.ResumeTiming();
  }
  state.counters["spectra"] = static_cast<double>(spectrumCount);
  state.counters["peakRSS_MB"] = peakResidentMegabytes();
  state.counters["longestReaderWait_ms"] = longestReaderWait;
}
BENCHMARK(BM_DeleteRunThroughWillBeDeleted)->Arg(44'000)->Arg(100'000)->Unit(benchmark::kSecond)->Iterations(1);

void BM_CleanUpOfStoreWithMillionRows(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-bench-deletion");
  double longestReaderWait = 0;
  std::int64_t deletedObjects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The CASE has no ELSE, so it yields NULL for odd i: peptide 1 has no protein, peptide 2
    // points to protein 900000000.
    fillRaw(fmt::format(R"(INSERT INTO "Protein" ("_pk", "_entity", "_version", "objectStoreMember")
                           VALUES (900000000, 'Protein', 1, 1);
                           WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0})
                           INSERT INTO "Peptide" ("_pk", "_entity", "_version", "protein")
                           SELECT 900000000 + i, 'Peptide', 1, CASE WHEN i % 2 = 0 THEN 900000000 END FROM n)",
                        peptideCount));
    auto clean = std::make_shared<DatabaseCleanOperation>(delegate.services(), nullptr);
    OperationQueue queue;
    ConcurrentReader reader("Peptide");
    state.ResumeTiming();

    // If the queue refuses the operation, the wait is skipped. Otherwise the main queue is run
    // here until the operation has finished, for at most an hour, so the time covers the whole
    // clean-up.
    if (!queue.addOperation(clean) || !MainQueue::shared().runUntil([&] { return clean->isFinished(); },
                                                                     std::chrono::hours(1)))
      bench::failBenchSetup("the clean-up did not finish");

    state.PauseTiming();
    longestReaderWait = std::max(longestReaderWait, reader.stop());
    // A finished operation may still have failed, so its errors are checked before its count is
    // used.
    if (!clean->errors().empty()) bench::failBenchSetup(clean->errors().front().message());
    deletedObjects = clean->numberOfDeletedObjects();
    // Removes the protein and the peptides the clean-up kept, so the next fill can insert the same
    // keys.
    fillRaw(R"(DELETE FROM "Peptide"; DELETE FROM "Protein")");
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(peptideCount);
  // The count of the last iteration, not a sum over iterations.
  state.counters["deleted"] = static_cast<double>(deletedObjects);
  state.counters["peakRSS_MB"] = peakResidentMegabytes();
  state.counters["longestReaderWait_ms"] = longestReaderWait;
}
BENCHMARK(BM_CleanUpOfStoreWithMillionRows)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace tessivane
