// Benchmarks of the data graph pane on a 1920 x 1080 graph view: generateGraph followed by a paint
// of the graph view for 10 series of 100,000 points (connected, with crosses at the points and
// without) and for 3 series of 1,000 points (with crosses), and placing 1,000 series labels clear of
// each other. The counter generate_ms is the part of a round that generateGraph takes; first_ms is
// the first round, which also learns how the symbols' lines cover their pixels; process_cpu_ms is
// the processor time of a round on every thread of the process, helpers of the drawing included.
// With TESSIVANE_BENCH_PICTURES naming a folder, each case saves its last picture there, so that
// the pictures of two builds can be compared.
#include <benchmark/benchmark.h>

#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "support/BenchLoad.h"
#include "support/BenchPaneEnvironment.h"
#include "support/OffscreenApplication.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/rules/NonOverlappingLabelPlacement.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

// count series of points each: noisy peaks over x from 0 to 60, one above the other.
DataGraphObjectsContainer::Content seriesOf(int count, std::size_t points, bool symbols) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> noise(0.0, 0.05);
  DataGraphObjectsContainer::Content content;
  for (int s = 0; s < count; ++s) {
    std::vector<XYPoint> made;
    made.reserve(points);
    for (std::size_t i = 0; i < points; ++i) {
      const double x = 60.0 * static_cast<double>(i) / static_cast<double>(points);
      made.push_back({x, s + std::exp(-std::pow((x - 30.0) / 4.0, 2)) + noise(random)});
    }
    auto series = DataGraphObject::make(std::move(made));
    series->setConnected(true);
    if (!symbols) series->setPointStyle(0);
    series->setLabel("series " + std::to_string(s));
    content.push_back(std::move(series));
  }
  return content;
}

void generateAndPaint(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  bench::startOffscreenApplication("bench_data_graph");
  auto manager = makeManager<DataGraph_DisplayManager>(
      paneEnvironment,
      std::make_shared<DataGraphObjectsContainer>(
          seriesOf(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)), state.range(2) != 0)));
  DataGraph_Display& pane = *manager->dataGraphDisplay();
  pane.resize(2020, 1180);
  pane.layoutGraphPane();
  manager->drawGraph();
  DrawContainer& graph = *manager->graphView();
  QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
  double generating = 0.0;
  double first = -1.0;
  const auto processTime = [] {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  };
  const double processStart = processTime();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    manager->generateGraph();
    generating += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // As the graph view's paint event draws: the flip, then every drawable in order.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(QTransform(1, 0, 0, -1, 0, image.height()));
    for (const auto& drawable : graph.drawElements()) drawable->draw(painter);
    painter.end();
    benchmark::DoNotOptimize(image.bits());
    if (first < 0.0) first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["process_cpu_ms"] = (processTime() - processStart) / static_cast<double>(state.iterations());
  if (const char* folder = std::getenv("TESSIVANE_BENCH_PICTURES"))
    image.save(QString::fromStdString(std::string(folder) + "/graph-" + std::to_string(state.range(0)) + "x" +
                                      std::to_string(state.range(1)) + "-" + std::to_string(state.range(2)) + ".png"));
  state.counters["first_ms"] = first;
  state.counters["generate_ms"] = generating / static_cast<double>(state.iterations());
  state.counters["points"] = static_cast<double>(state.range(0) * state.range(1));
  state.counters["graphWidth"] = graph.width();
}
// Arguments: series, points per series, crosses at the points (1) or the curve alone (0).
BENCHMARK(generateAndPaint)->Args({10, 100'000, 1})->Args({10, 100'000, 0})->Args({3, 1'000, 1})->Unit(benchmark::kMillisecond);

void placeLabels(benchmark::State& state) {
  const Rect bounds{0, 0, 1920, 1080};
  std::mt19937 random(5);
  std::uniform_real_distribution<double> x(0, 1800), y(0, 1060);
  std::vector<Rect> labels;
  for (int i = 0; i < state.range(0); ++i) labels.push_back(Rect{x(random), y(random), 60, 13});
  std::size_t placed = 0;
  for (auto _ : state) {
    std::vector<Rect> occupied;
    occupied.reserve(labels.size());
    placed = 0;
    for (const Rect& label : labels) {
      const Rect place = NonOverlappingLabelPlacement::findNonOverlappingRect(label, bounds, occupied);
      if (isZeroRect(place)) continue;
      NonOverlappingLabelPlacement::insertOccupied(occupied, place);
      ++placed;
    }
    benchmark::DoNotOptimize(occupied.data());
  }
  state.counters["placed"] = static_cast<double>(placed);
}
BENCHMARK(placeLabels)->Arg(1'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
