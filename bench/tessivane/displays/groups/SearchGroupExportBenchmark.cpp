// SearchGroupExportBenchmark - the ruvXML export of a search group of 5,000 proteins with 10
// peptides each, as its pane runs it once the save panel is confirmed: the writer and the result
// alert on the window, all on the main thread. Reports the wall and main-thread CPU time of one
// save and the document's size. Goal: within 2 s.
#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include "exchange/EntityExchangeFamily.h"
#include "foundations/FoundationsArchiveTypes.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/StoredArchiveTypes.h"
#include "support/BenchFolder.h"
#include "support/BenchProcessDelegate.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPaneExports.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane {
namespace {

// Together with the next constant this makes 50,000 peptides, ten for each protein. The check
// after the join in searchGroup() compares against this number too.
constexpr int proteinCount = 5'000;
constexpr int peptidesPerProtein = 10;

// Inserts an object or ends the setup with the store's own error text. The dereference at the end
// relies on failBenchSetup not returning.
template <typename T> T* insertOrFail(ManagedObjectContext& context, std::string_view entity) {
  Expected<T*> object = context.insertNewObject<T>(entity);
  if (!object) bench::failBenchSetup(object.error().description());
  return *object;
}

// Processor time of the calling thread alone, in seconds: 1 s and 500,000,000 ns give 1.5. Time
// spent waiting or on other threads is left out, and two readings can be subtracted only if the
// same thread took both.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

DatabaseSearchJoin& searchGroup() {
  // Runs once, on the first call. The registrations come before the objects are made, and the
  // exchange family is given to the services of the delegate before the export is run.
  static DatabaseSearchJoin* made = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_search_group_export";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-search-group-export-bench");
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    registerEntityExchangeFamily(delegate.services());
    ManagedObjectContext& context = delegate.managedObjectContext();
    auto* result = insertOrFail<DatabaseSearchResult>(context, "DatabaseSearchResult");
    result->setRawFileName("run.raw");
    for (int p = 0; p < proteinCount; ++p) {
      auto* protein = insertOrFail<ProteinID>(context, "ProteinID");
      // Padding to five digits gives protein 42 the accession P00042. The accessions stay
      // distinct, so the join has no two proteins with the same accession to bring together.
      protein->setProteinAccession(fmt::format("P{:05}", p));
      protein->setProteinIDName(fmt::format("protein {}", p));
      protein->setDatabaseSearchResult(result);
      for (int k = 0; k < peptidesPerProtein; ++k) {
        auto* peptide = insertOrFail<PeptideID>(context, "PeptideID");
        // Protein and peptide number are both part of the sequence, as in PEP42K3, so no two
        // peptides of the result share one.
        peptide->setSequence(fmt::format("PEP{}K{}", p, k));
        peptide->setCharge(2);
        peptide->setDatabaseSearchResult(result);
        if (!protein->mutablePeptideID().insert(peptide)) bench::failBenchSetup("a peptide could not join its protein");
      }
    }
    auto* join = insertOrFail<DatabaseSearchJoin>(context, "DatabaseSearchJoin");
    join->setObjectName("Liver group");
    if (!context.save()) bench::failBenchSetup("the search result could not be saved");
    join->addDatabaseSearchResultsToJoinWithCompletionHandler({result}, nullptr);
    // No event loop is running during the setup, so the queued work of the join is run by hand
    // until a pass reports no tasks left. Without this the check below could count an unfinished
    // group.
    while (MainQueue::shared().runPendingTasks() > 0) {
    }
    if (join->proteinIDsJoined().size() != static_cast<std::size_t>(proteinCount))
      bench::failBenchSetup(fmt::format("the group joined {} proteins", join->proteinIDsJoined().size()));
    if (!context.save()) bench::failBenchSetup("the search group could not be saved");
    return join;
  }();
  return *made;
}

void BM_SaveSearchGroupAsRuvXMLFromItsPane(benchmark::State& state) {
  DatabaseSearchJoin& group = searchGroup();
  QWidget window;
  // One path for all iterations: each save writes to the same file, and the size reported at the
  // end is that of the last one.
  const std::filesystem::path file = bench::makeBenchFolder("search-group-export") / "group.ruvXML";
  double cpu = 0;
  for (auto _ : state) {
    const double started = threadSeconds();
    const bool written = DisplayPaneExports::finishSavePanel("DatabaseSearchJoin_Display", DisplayPane::exportAsXMLSelector,
                                                            &group, file, &window);
    // Read before the timer is paused, so that closing the alert below counts neither as wall time
    // nor as processor time.
    cpu += threadSeconds() - started;
    state.PauseTiming();
    if (!written) bench::failBenchSetup("the search group was not written");
    // The result alert is still open on the window after a save. It is closed and its events are
    // handled here, or the next save would meet a window that already has a sheet.
    if (QDialog* alert = SheetQueue::forWindow(&window).currentSheet()) alert->done(QDialog::Accepted);
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["main-thread CPU s"] = cpu / static_cast<double>(state.iterations());
  // Divides by 1,048,576 bytes, so a file of 5,242,880 bytes is reported as 5.
  state.counters["document MB"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
}

// The count is fixed at three because a single save is long; the library would otherwise choose
// the number itself.
BENCHMARK(BM_SaveSearchGroupAsRuvXMLFromItsPane)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tessivane
