// Benchmark of an isotope distribution window of 5,000 ions in 20 runs: opening it (columns, rows
// and the first paint of the visible cells) and one scroll step repainted. Goal: a scroll step
// within one 16-millisecond frame, which the bar pictures cached per cell serve.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QScrollBar>
#include <memory>
#include <string>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "support/BenchLoad.h"
#include "support/BenchProcessDelegate.h"
#include "support/OffscreenApplication.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/windows/panels/IsotopeDistributionViewController.h"

namespace tessivane {
namespace {

// Both benchmarks share one fixture: its constructor fills a store with a group, its runs and its
// ions, and prepares matching table rows in memory. open() hands the group and then the rows to a
// new controller and grabs the table's viewport, which forces a paint. The first benchmark times
// open() and tears the window down with the clock paused. The second opens the window once,
// untimed, and times only the scroll steps with their repaints.
constexpr std::size_t benchIons = 5'000;
constexpr std::size_t benchRuns = 20;

struct IsotopeWindowBench {
  IsotopeWindowBench() {
    bench::startOffscreenApplication("bench_isotope_window");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-bench-isotope-window");
    ManagedObjectContext& context = delegate.managedObjectContext();
    Expected<MolecularMarkerGroup*> group = context.insertNewObject<MolecularMarkerGroup>("MolecularMarkerGroup");
    if (!group) bench::failBenchSetup(group.error().message());
    markers = *group;
    std::vector<std::string> keys;
    for (std::size_t index = 0; index < benchRuns; ++index) {
      Expected<Chromatogram*> run = context.insertNewObject<Chromatogram>(Chromatogram::entityName);
      if (!run) bench::failBenchSetup(run.error().message());
      (*run)->setChromatogramName("Run " + std::to_string(index + 1));
      // The group takes each run before the rows are built, since every row below carries one
      // entry per run, found by the run's URI key.
      if (!markers->mutableChromatograms().insert(*run)) bench::failBenchSetup("a run cannot join the group");
      keys.push_back((*run)->objectID().uriRepresentation());
    }
    for (std::size_t index = 0; index < benchIons; ++index) {
      Expected<MolecularMarker*> marker = context.insertNewObject<MolecularMarker>("MolecularMarker");
      if (!marker) bench::failBenchSetup(marker.error().message());
      (*marker)->setMolecularMarkerGroup(markers);
      // The value climbs by 0.1 per ion, so index 0 gives 400.0 and index 4,999 gives 899.9. The
      // last member starts empty and is filled per run below.
      IsotopeDistributionViewController::Row row{(*marker)->objectID(), "marker " + std::to_string(index),
                                                 400.0 + static_cast<double>(index) * 0.1, 2, {}};
      // Ratios that differ from cell to cell, so that every picture is its own.
      for (std::size_t run = 0; run < benchRuns; ++run)
        row.chromatograms[keys[run]] = {nullptr, {1.0, 0.4 + 0.001 * static_cast<double>((index + run) % 500), 0.15}};
      rows.push_back(std::move(row));
    }
    // One save after the loops covers the group, the runs and the markers together, and it stays
    // out of the timed part.
    if (Expected<void> saved = context.save(); !saved) bench::failBenchSetup(saved.error().message());
  }

  void open() {
    content = std::make_unique<IsotopeDistributionViewController>(
        [] { return std::vector<QColor>{Qt::red, Qt::green, Qt::blue, Qt::darkYellow}; });
    // A fixed size keeps the number of visible cells, and so the paint work, comparable between
    // rounds.
    content->resize(900, 700);
    content->setRepresentedObject(markers);
    content->setIons(rows);
    content->show();
    // grab() renders the viewport into a pixmap before it returns, so the paint falls inside the
    // measured time without an event loop.
    benchmark::DoNotOptimize(content->isotopesTableView().viewport()->grab());
  }

  MolecularMarkerGroup* markers = nullptr;
  std::vector<IsotopeDistributionViewController::Row> rows;
  std::unique_ptr<IsotopeDistributionViewController> content;
};

void BM_OpenIsotopeWindowOf5000IonsIn20Runs(benchmark::State& state) {
  // The load is read before the fixture is built, so that the setup's own work does not count in
  // it.
  state.counters["load1"] = bench::machineLoad();
  IsotopeWindowBench bench;
  for (auto _ : state) {
    bench.open();
    state.PauseTiming();
    // The old controller goes while the clock is paused; otherwise the assignment in the next
    // open() would destroy it inside the measured time.
    bench.content.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenIsotopeWindowOf5000IonsIn20Runs)->Unit(benchmark::kMillisecond);

void BM_ScrollStepOfIsotopeWindow(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  IsotopeWindowBench bench;
  bench.open();
  QScrollBar& scroll = *bench.content->isotopesTableView().verticalScrollBar();
  for (auto _ : state) {
    // A step that would pass the maximum jumps back to 0: with maximum 100 and step 3, 96 goes to
    // 99, and 99 goes to 0. Without the wrap the bar would stay at its end and the later rounds
    // would repaint an unmoved table.
    scroll.setValue(scroll.value() + scroll.singleStep() > scroll.maximum() ? 0 : scroll.value() + scroll.singleStep());
    benchmark::DoNotOptimize(bench.content->isotopesTableView().viewport()->grab());
  }
}
BENCHMARK(BM_ScrollStepOfIsotopeWindow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
