// Benchmarks of working a data graph of 10 series of 100,000 points on a 1920 x 1080 graph view:
// one wheel event of a pan with the repaint it causes (the drawing slides), one step of a selection drag (the band follows)
// and one step of a measurement, each per event; and the properties window loading a series of
// 100,000 points into its table.
#include <benchmark/benchmark.h>

#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>
#include <cmath>
#include <memory>
#include <vector>

#include "support/BenchPaneEnvironment.h"
#include "support/OffscreenApplication.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesView.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesWindowController.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

constexpr std::size_t pointsPerSeries = 100'000;

DataGraphObjectsContainer::Content tenSeries() {
  DataGraphObjectsContainer::Content content;
  for (int s = 0; s < 10; ++s) {
    std::vector<XYPoint> made;
    made.reserve(pointsPerSeries);
    for (std::size_t i = 0; i < pointsPerSeries; ++i) {
      const double x = 60.0 * static_cast<double>(i) / static_cast<double>(pointsPerSeries);
      made.push_back({x, s + std::exp(-std::pow((x - 30.0) / 4.0, 2))});
    }
    auto series = DataGraphObject::make(std::move(made));
    series->setConnected(true);
    series->setPointStyle(0);
    content.push_back(std::move(series));
  }
  return content;
}

struct GraphPane {
  std::shared_ptr<DataGraph_DisplayManager> manager;
  DataGraph_Display* pane = nullptr;
};

GraphPane shownGraph() {
  bench::startOffscreenApplication("bench_data_graph_interaction");
  GraphPane made;
  made.manager =
      makeManager<DataGraph_DisplayManager>(paneEnvironment, std::make_shared<DataGraphObjectsContainer>(tenSeries()));
  made.pane = made.manager->dataGraphDisplay();
  made.pane->resize(2020, 1180);
  made.pane->layoutGraphPane();
  made.manager->drawGraph();
  return made;
}

GestureEvent eventAt(QPointF position, double time) {
  return GestureEvent{.time = time, .position = position, .button = Qt::LeftButton, .modifiers = {}, .clickCount = 1};
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// One wheel event of a pan sent to the shown pane, with the repaint of the window it asks for: the
// drawing slides 3 points back and forth.
void wheelPanEvent(benchmark::State& state) {
  GraphPane graph = shownGraph();
  graph.pane->show();
  QApplication::processEvents();
  DrawContainer& view = *graph.manager->graphView();
  PaintCounter counter(&view);
  const QPointF at = view.geometry().center();
  int sign = 1;
  for (auto _ : state) {
    QWheelEvent event(at, graph.pane->mapToGlobal(at), QPoint(3 * sign, 0), QPoint(), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(graph.pane, &event);
    QApplication::processEvents();  // the repaint
    sign = -sign;
  }
  state.counters["graphPaints"] = benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(wheelPanEvent)->Unit(benchmark::kMillisecond);

// One gesture step per iteration, the pointer going to and fro across the graph.
void gestureSteps(benchmark::State& state, bool measuring) {
  GraphPane graph = shownGraph();
  const QPointF start(400, 500);
  std::unique_ptr<Gesture> gesture =
      measuring ? graph.pane->actionMouseDownInGraphRegion_Cmd(eventAt(start, 0)) : graph.pane->actionMouseDownInGraphRegion_(eventAt(start, 0));
  gesture->start(eventAt(start, 0));
  double step = 0;
  for (auto _ : state) {
    step += 1.0;
    gesture->move(eventAt(QPointF(600 + std::fmod(step * 7.0, 900.0), 300 + std::fmod(step * 3.0, 400.0)), step));
  }
  gesture->release(eventAt(start, step + 1));
}
void selectionDragStep(benchmark::State& state) { gestureSteps(state, false); }
void measuringDragStep(benchmark::State& state) { gestureSteps(state, true); }
BENCHMARK(selectionDragStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(measuringDragStep)->Unit(benchmark::kMicrosecond);

void propertiesTableLoad(benchmark::State& state) {
  GraphPane graph = shownGraph();
  graph.manager->setSelectedGraphObject(graph.manager->container()->content().front());
  DataGraphObjectPropertiesWindowController controller(nullptr);
  for (auto _ : state) {
    controller.setRepresentedObject(graph.manager.get());
    benchmark::DoNotOptimize(controller.contentView()->dataTable()->model()->rowCount());
    state.PauseTiming();
    controller.setRepresentedObject(nullptr);
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(pointsPerSeries);
}
BENCHMARK(propertiesTableLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
