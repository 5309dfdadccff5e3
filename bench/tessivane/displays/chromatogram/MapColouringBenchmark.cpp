// Benchmarks of the map image, one core: colouring a 1920 x 540 and a 3840 x 1080 map (with the
// run's own map as second source, as a pane colours it), in row slices as a split would, a zoom's
// first picture from the previous map and the run's map, and a
// staining drag: one re-colouring of a pane's 1920 x 540 image through its manager, handed to its
// view, per slider event.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/StoredArchiveTypes.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/MapColouring.h"
#include "tessivane/displays/framework/DisplayPane.h"  // completes the pane type the manager header needs

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

ManagedObjectContext& benchContext() {
  static ManagedObjectContext* context = [] {
    bench::startOffscreenApplication("bench_map_colouring");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-map-colouring-bench");
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    paneEnvironment = bench::benchPaneEnvironment(&delegate.managedObjectContext());
    return &delegate.managedObjectContext();
  }();
  return *context;
}

// A map of columns x rows over 400 to 1600 m/z and 0 to 60 minutes: ridges of peaks on noise.
ChromatogramMapDataDictionary syntheticMap(std::uint64_t columns, std::uint64_t rows, MapRect range) {
  std::vector<float> cells;
  cells.reserve((columns + 1) * rows);
  for (std::uint64_t row = 0; row < rows; ++row) {
    for (std::uint64_t column = 0; column < columns; ++column) {
      const double ridge = std::sin(static_cast<double>(column) * 0.37) * std::cos(static_cast<double>(row) * 0.11);
      cells.push_back(static_cast<float>(ridge > 0.9 ? 1e6 * ridge : 50.0 * (column % 7)));
    }
    cells.push_back(-3.4028234663852886e38f);
  }
  auto bytes = std::make_shared<Data>(cells.size() * sizeof(float));
  std::memcpy(bytes->data(), cells.data(), bytes->size());
  return ChromatogramMapDataDictionary{bytes, MapSize{columns, rows}, range};
}

void colouring(benchmark::State& state) {
  const auto columns = static_cast<std::uint64_t>(state.range(0));
  const auto rows = static_cast<std::uint64_t>(state.range(1));
  const auto slices = static_cast<std::uint64_t>(state.range(2));
  const ChromatogramMapDataDictionary present = syntheticMap(columns, rows, MapRect{700, 20, 200, 10});
  const ChromatogramMapDataDictionary wholeRun = syntheticMap(1920, 540, MapRect{400, 0, 1200, 60});
  const MapDataGrid sources[] = {*checkMapData(present).grid, *checkMapData(wholeRun).grid};
  std::vector<std::uint8_t> pixels(columns * rows * 4);
  const RgbaBitmap bitmap{pixels.data(), columns * 4, columns, rows};
  // Shown a little to the right of the present map, so that a strip comes from the run's map.
  const Rect shown{710, 20, 200, 10};
  double lower = 100.0;
  for (auto _ : state) {
    for (std::uint64_t slice = 0; slice < slices; ++slice)
      colourMapRows(bitmap, sources, shown, Interval{lower, 5e5}, MapColouringStyle{}, rows * slice / slices,
                    rows * (slice + 1) / slices);
    lower = lower == 100.0 ? 120.0 : 100.0;
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(colouring)->Args({1920, 540, 1})->Args({3840, 1080, 1})->Args({3840, 1080, 4})->Unit(benchmark::kMillisecond);

// A zoom's first picture: the present 1920 x 540 map of a quarter of the run, panned by four fifths
// of its size, coloured into the new quarter with the run's own map filling the rest (four pixels
// per cell of the run's map).
void zoomedColouring(benchmark::State& state) {
  const ChromatogramMapDataDictionary present = syntheticMap(1920, 540, MapRect{520, 6, 300, 15});
  const ChromatogramMapDataDictionary wholeRun = syntheticMap(1920, 540, MapRect{400, 0, 1200, 60});
  const MapDataGrid sources[] = {*checkMapData(present).grid, *checkMapData(wholeRun).grid};
  std::vector<std::uint8_t> pixels(std::size_t{1920} * 540 * 4);
  const RgbaBitmap bitmap{pixels.data(), 1920 * 4, 1920, 540};
  const Rect shown{760, 18, 300, 15};
  for (auto _ : state) {
    colourMap(bitmap, sources, shown, Interval{100, 5e5}, MapColouringStyle{});
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(zoomedColouring)->Unit(benchmark::kMillisecond);

void stainingDrag(benchmark::State& state) {
  ManagedObjectContext& context = benchContext();
  auto* run = context.insertNewObject<Chromatogram>("Chromatogram").value();
  run->setMapData(syntheticMap(1920, 540, MapRect{400, 0, 1200, 60}));
  auto manager =
      makeManager<MapView_DisplayManager>(paneEnvironment, std::string(MapView_DisplayManager::mapViewNib), run);
  MapView* view = manager->mapView();
  view->resize(1920, 540);
  manager->setMapData(syntheticMap(1920, 540, MapRect{700, 20, 200, 10}));
  if (manager->mapImage().isNull()) state.SkipWithError("no map image was drawn");
  double full = 1e5;
  for (auto _ : state) {
    manager->normalizeMapImageToIntensityRange(Interval{0.0, full});
    full = full == 1e5 ? 2e5 : 1e5;
    benchmark::DoNotOptimize(view->image().constBits());
  }
}
BENCHMARK(stainingDrag)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
