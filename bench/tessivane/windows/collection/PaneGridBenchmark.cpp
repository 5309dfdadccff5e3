// Benchmark of a collection window's pane grid with twelve panes (four rows of three): the
// relayout of one resize step together with the front view's repaint (goal: within one 16 ms
// frame), and the synchronisation of unchanged rows, which callers may ask for freely.
#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>
#include <memory>

#include "platform/ops/MainQueue.h"
#include "support/BenchPaneEnvironment.h"
#include "support/OffscreenApplication.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

constexpr int paneGridBenchPanes = 12;

class PaneGridBenchManager : public DisplayPane_DisplayManager {};

void ensurePaneGridBenchApplication() {
  bench::startOffscreenApplication("bench_collection_pane_grid");
  MainQueue::shared().bindToCurrentThread();
}

// The grid's own view shown as a top-level window: what the benchmark measures is the grid alone.
struct PaneGridBenchWindow {
  PaneGridBenchWindow() {
    ensurePaneGridBenchApplication();
    arrangement = std::make_shared<PaneArrangement>(nullptr, paneEnvironment);
    grid = std::make_unique<DataCollectionGraphicsViewController>(arrangement);
    grid->view()->resize(1200, 800);
    grid->view()->show();
    for (int pane = 0; pane < paneGridBenchPanes; ++pane)
      grid->addViewOfViewControllerBeforeColumn(makeManager<PaneGridBenchManager>(paneEnvironment), 0,
                                                PaneGridPlacement::notFoundIndex);
    QApplication::processEvents();
  }
  ~PaneGridBenchWindow() {
    grid.reset();
    arrangement.reset();
    QApplication::processEvents();
  }
  std::shared_ptr<PaneArrangement> arrangement;
  std::unique_ptr<DataCollectionGraphicsViewController> grid;
};

void BM_RelayoutOfTwelvePanesPerResizeStep(benchmark::State& state) {
  PaneGridBenchWindow bench;
  DataCollectionGraphicsView* view = bench.grid->view();
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) % 64;
    view->resize(1200 - step * 5, 800 - step * 3);  // one step of a window's live resize
    view->frontView()->repaint();
  }
  state.counters["panes"] = paneGridBenchPanes;
}
BENCHMARK(BM_RelayoutOfTwelvePanesPerResizeStep)->Unit(benchmark::kMicrosecond);

void BM_SynchronisingUnchangedRows(benchmark::State& state) {
  PaneGridBenchWindow bench;
  DataCollectionGraphicsViewController& grid = *bench.grid;
  for (auto _ : state) grid.synchronizeViewsToViewControllers();
}
BENCHMARK(BM_SynchronisingUnchangedRows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessivane
