// Benchmarks of the spectrum curve, one core, 1920 device pixels wide: a redraw (reduction, paths,
// bounds and the paint of a 1920 x 540 graph view) of a 10,500-point and a 1,000,000-point profile
// spectrum and of 100,000 centroid sticks, alternating between two zoom steps as a zoom or pan
// does; the reduction alone on a million points; and how often one zoom redraws a linked partner
// (the counter "partnerRedraws" must be 1 per zoom).
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Spectrum.h"
#include "stored/StoredArchiveTypes.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"  // completes the pane type the manager header needs
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/DrawnPointReduction.h"
#include "tessivane/displays/spectrum/rules/PointSource.h"

namespace tessivane {
namespace {

// Draws made-up spectra in panes and measures how long a zoom takes, with and without painting,
// then the point reduction alone and a zoom passed on over a link. benchContext() must run before
// a pane is made, since it starts the application and registers the defaults. Points go through
// spectrumWith() into a stored spectrum and through paneOf() into a pane, which the timed loops
// switch between two ranges. The reduction benchmark skips all of this and works on points in
// memory.
constexpr int viewWidth = 1920;
constexpr int viewHeight = 540;

ManagedObjectContext& benchContext() {
  static ManagedObjectContext* context = [] {
    bench::startOffscreenApplication("bench_spectrum_curve");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-spectrum-curve-bench");
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    return &delegate.managedObjectContext();
  }();
  return *context;
}

// count points from 300 to 2000 m/z: Gaussian peaks of random height every ~2 m/z on noise.
std::vector<XYPoint> profilePoints(std::size_t count) {
  // The fixed seed gives the same noise on each call, so runs can be compared and the two linked
  // panes show equal points.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> noise(0.0, 20.0);
  std::vector<XYPoint> points(count);
  const double step = 1700.0 / static_cast<double>(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = 300.0 + static_cast<double>(i) * step;
    // Runs from -1 to 1 and is 0 at odd x, which puts an apex at 301, 303 and so on. At x = 301.05
    // it is 0.05, and the exponential below is exp(-0.5), about 0.61 of the apex.
    const double offset = std::fmod(x, 2.0) - 1.0;
    // The factor 1 + sin(x) varies the apex between 0 and 2000: about 441 at 301 and 1987 at 303,
    // before noise of up to 20.
    points[i] = {x, 1000.0 * std::exp(-offset * offset / 0.005) * (1.0 + std::sin(x)) + noise(random)};
  }
  return points;
}

// Needs at least one point and points in ascending x, because the first and last become the stored
// range. Each call inserts another spectrum, which is not deleted here.
Spectrum& spectrumWith(std::vector<XYPoint> points, bool centroided) {
  Spectrum* spectrum = benchContext().insertNewObject<Spectrum>("Spectrum").value();
  spectrum->setMySpectrumModel(std::make_shared<SpectrumModel>());
  spectrum->setCentroided(centroided);
  spectrum->setStartX(points.front().x);
  spectrum->setEndX(points.back().x);
  double high = 0.0;
  for (const XYPoint& point : points) high = std::max(high, point.y);
  spectrum->setYMin(0.0);
  spectrum->setYMax(high);
  // Moved last, as the range and the maximum above are read from points.
  spectrum->setDataArray(std::move(points));
  return *spectrum;
}

std::shared_ptr<Spectrum_DisplayManager> paneOf(Spectrum& spectrum) {
  auto pane = makeManager<Spectrum_DisplayManager>(bench::benchPaneEnvironment(&benchContext()),
                                                   std::string(Spectrum_DisplayManager::spectrumViewNib), &spectrum);
  pane->setDeviceWidth(viewWidth);
  pane->graphView()->resize(viewWidth, viewHeight);
  return pane;
}

// With paint false, the redraw stops before painting (reduction, paths and bounds only).
void redraw(benchmark::State& state, std::vector<XYPoint> points, bool sticks, bool paint = true) {
  benchContext();
  // Kept to put the setting back at the end, so that a stick benchmark does not change what later
  // benchmarks draw.
  const bool modelled = UserDefaults::standard().boolForKey("modelSpectrum");
  if (sticks) ignoreResult(UserDefaults::standard().setObject("modelSpectrum", false), "benchmark setting");
  Spectrum& spectrum = spectrumWith(std::move(points), sticks);
  auto pane = paneOf(spectrum);
  QImage image(viewWidth, viewHeight, QImage::Format_ARGB32_Premultiplied);
  std::size_t frame = 0;
  for (auto _ : state) {
    // Even passes show 300 to 2000 and odd ones 400 to 1900, so no pass asks for the range that is
    // already drawn.
    const double zoom = (frame++ % 2 == 0) ? 0.0 : 100.0;  // two zoom steps, as a zoom or pan alternates
    pane->drawSpectrumFromXToX(300.0 + zoom, 2000.0 - zoom);
    if (!paint) continue;
    image.fill(Qt::white);
    pane->graphView()->render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["drawnPoints"] = static_cast<double>(pane->pointsOfDrawnSpectrum().size());
  if (sticks) ignoreResult(UserDefaults::standard().setObject("modelSpectrum", modelled), "benchmark setting");
}

void BM_ProfileRedraw(benchmark::State& state) {
  redraw(state, profilePoints(static_cast<std::size_t>(state.range(0))), false, state.range(1) != 0);
}
BENCHMARK(BM_ProfileRedraw)->ArgNames({"points", "paint"})->Args({10'500, 1})->Args({1'000'000, 1})->Args({10'500, 0})->Unit(benchmark::kMillisecond);

void BM_CentroidSticksRedraw(benchmark::State& state) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> height(10.0, 10000.0);
  std::vector<XYPoint> sticks(static_cast<std::size_t>(state.range(0)));
  // With 100,000 sticks the last one is at 300 + 0.017 * 99,999 = 1999.983, just inside the widest
  // range that redraw() shows.
  for (std::size_t i = 0; i < sticks.size(); ++i) sticks[i] = {300.0 + 0.017 * static_cast<double>(i), height(random)};
  redraw(state, std::move(sticks), true, state.range(1) != 0);
}
BENCHMARK(BM_CentroidSticksRedraw)->ArgNames({"sticks", "paint"})->Args({100'000, 1})->Args({100'000, 0})->Unit(benchmark::kMillisecond);

void BM_ReductionOnly(benchmark::State& state) {
  const MemoryPointSource source(profilePoints(static_cast<std::size_t>(state.range(0))), 0.0001);
  for (auto _ : state)
    benchmark::DoNotOptimize(generateDrawnPoints(
        source, DrawnPointRequest{.fromX = 300.0, .toX = 2000.0, .mode = CurveMode::profile, .deviceWidth = viewWidth}));
}
BENCHMARK(BM_ReductionOnly)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_LinkedPaneZoom(benchmark::State& state) {
  benchContext();
  Spectrum& first = spectrumWith(profilePoints(10'500), false);
  Spectrum& second = spectrumWith(profilePoints(10'500), false);
  auto a = paneOf(first);
  auto b = paneOf(second);
  // Both panes are drawn before the link and the observer exist, so these first draws are not
  // counted.
  a->drawSpectrum();
  b->drawSpectrum();
  if (!Link::make(a.get(), b.get())->registerForLink(LinkKinds::value(LinkKind::XAxis), true))
    bench::failBenchSetup("the two panes could not be linked");
  std::size_t partnerRedraws = 0;
  // Counts changes of the partner's displayed bounds, not paints. The loop zooms the first pane
  // only, so a change seen here came over the link.
  Subscription counting = b->observe(std::string(DisplayPane_DisplayManager::displayedDataBoundsKey), [&](const Change&) { ++partnerRedraws; });
  std::size_t zooms = 0;
  for (auto _ : state) {
    const double zoom = (zooms++ % 2 == 0) ? 0.0 : 100.0;
    a->drawSpectrumFromXToX(300.0 + zoom, 2000.0 - zoom);
  }
  // kAvgIterations divides the total by the number of passes: 500 changes in 500 zooms give 1, and
  // 1000 would give 2.
  state.counters["partnerRedraws"] = benchmark::Counter(static_cast<double>(partnerRedraws), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LinkedPaneZoom)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
