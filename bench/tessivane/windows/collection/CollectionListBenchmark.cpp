// Benchmark of a collection's list with 10,000 runs in its library table: the rows following the
// complete list at once (added, then sorted by kind and name), and the re-sorting of a click on the
// name column's header, with and without Option. Goal: each within about 100 ms, so that opening
// or sorting a large collection's list feels immediate.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QSplitter>
#include <memory>
#include <string>

#include "foundations/ProcessServices.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "support/BenchLoad.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/OffscreenApplication.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/windows/collection/DataCollectionListViewController.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

constexpr std::size_t listBenchRuns = 10'000;

struct CollectionListBench {
  CollectionListBench() {
    bench::startOffscreenApplication("bench_collection_list");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-bench-collection-list");
    delegate.services().lendTo(*delegate.persistentStoreCoordinator());  // the lists fetch on its default queue
    ManagedObjectContext& context = delegate.managedObjectContext();
    paneEnvironment = bench::benchPaneEnvironment(&context);
    Expected<DataCollection*> made = context.insertNewObject<DataCollection>(DataCollection::entityName);
    if (!made) bench::failBenchSetup(made.error().message());
    collection = *made;
    RelationshipSet runs = collection->mutableChromatograms();
    for (std::size_t index = 0; index < listBenchRuns; ++index) {
      Expected<Chromatogram*> run = context.insertNewObject<Chromatogram>(Chromatogram::entityName);
      if (!run) bench::failBenchSetup(run.error().message());
      // Names out of order, so that sorting has work to do.
      (*run)->setChromatogramName("Run " + std::to_string((index * 7919) % listBenchRuns));
      if (!runs.insert(*run)) bench::failBenchSetup("a run cannot join the collection");
    }
    if (Expected<void> saved = context.save(); !saved) bench::failBenchSetup(saved.error().message());
    arrangement = std::make_shared<PaneArrangement>(collection, paneEnvironment);
    list = std::make_unique<DataCollectionListViewController>();
    list->setRepresentedObject(arrangement);
    list->view()->resize(1000, 700);
    const bool listed = MainQueue::shared().runUntil(
        [this] {
          QCoreApplication::processEvents();
          return list->libraryDataCollectionTableController().count() == listBenchRuns;
        },
        std::chrono::minutes(5));
    if (!listed) bench::failBenchSetup("the runs were not listed");
  }
  ~CollectionListBench() {
    list.reset();
    arrangement.reset();
    QCoreApplication::processEvents();
  }

  DataCollection* collection = nullptr;
  std::shared_ptr<PaneArrangement> arrangement;
  std::unique_ptr<DataCollectionListViewController> list;
};

void BM_ListFollowsTenThousandRuns(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  CollectionListBench bench;
  for (auto _ : state) {
    state.PauseTiming();
    bench.list->libraryDataCollectionTableController().setContent({});
    state.ResumeTiming();
    bench.list->reloadData();
  }
  state.counters["rows"] = static_cast<double>(bench.list->libraryDataCollectionTableController().count());
}
BENCHMARK(BM_ListFollowsTenThousandRuns)->Unit(benchmark::kMillisecond);

void BM_NameHeaderClickOnTenThousandRows(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  CollectionListBench bench;
  DataCollectionTableView& table = *bench.list->libraryDataCollectionTable();
  const int nameColumn = dynamic_cast<ArrayControllerModel&>(*table.model()).columnIndex("objectName");
  bool option = false;
  for (auto _ : state) {
    table.headerClicked(nameColumn, option);  // by name, then by kind and creation the other way
    option = !option;
  }
  state.counters["rows"] = static_cast<double>(bench.list->libraryDataCollectionTableController().count());
}
BENCHMARK(BM_NameHeaderClickOnTenThousandRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
