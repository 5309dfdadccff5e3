// Benchmarks of the molecular marker pane over a group of 1,000 markers characterised in 20 runs
// (a time, a quantity and two fragments with quantities per marker and run; 60 per-run columns in
// the marker table): the sort by a run's quantity column, whose run is resolved once per sort and
// each row's value read once, and the repaint of one visible page of the marker table. Goals: the
// sort within 200 ms, the repaint within 16 ms.
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <memory>
#include <string>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/Uuid.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/groups/IonVolume.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"  // completes the pane type the manager header needs
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/MolecularMarker_Display.h"
#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

// With runCount this gives 20,000 marker and run pairs; the skip in world() leaves 13,333 of them
// with a quantity and a time.
constexpr int markerCount = 1'000;
constexpr int runCount = 20;

// What both benchmarks share: the manager, kept alive here together with the pane it shows, and
// one sort key per run, in the order the runs were inserted.
struct MarkerPaneWorld {
  std::shared_ptr<MolecularMarker_DisplayManager> manager;
  std::vector<std::string> sortKeys;
};

// Builds the store and the pane on the first call and returns the same world afterwards. Both
// benchmarks call it ahead of their timed loop, so the setup never counts in their figures, and
// whichever runs first pays for it. A sort by the one benchmark leaves its row order for the
// other.
MarkerPaneWorld& world() {
  static MarkerPaneWorld made = [] {
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // has to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv for its whole life; as statics they outlast
    // this lambda.
    static int argc = 1;
    static char name[] = "bench_marker_pane";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-marker-pane-bench");
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    ManagedObjectContext& context = delegate.managedObjectContext();
    // Replaces the environment made without a context; it has to happen before makeManager below
    // takes it.
    paneEnvironment = bench::benchPaneEnvironment(&context);

    // value_or turns a failed insertion into null, so the one check below covers it.
    auto* group = context.insertNewObject<MolecularMarkerGroup>("MolecularMarkerGroup").value_or(nullptr);
    if (group == nullptr) bench::failBenchSetup("the marker group cannot be inserted");
    group->setName("Bench markers");
    std::vector<Chromatogram*> runs;
    MarkerPaneWorld shown;
    for (int index = 0; index < runCount; ++index) {
      auto* run = context.insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
      if (run == nullptr || !group->mutableChromatograms().insert(run).has_value()) bench::failBenchSetup("a run cannot be inserted");
      run->setChromatogramName("Run " + std::to_string(index + 1));
      runs.push_back(run);
    }
    for (int index = 0; index < markerCount; ++index) {
      auto* marker = context.insertNewObject<MolecularMarker>("MolecularMarker").value_or(nullptr);
      auto* fragments = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup").value_or(nullptr);
      if (marker == nullptr || fragments == nullptr) bench::failBenchSetup("a marker cannot be inserted");
      marker->setMolecularMarkerGroup(group);
      marker->setMarkerFragmentGroup(fragments);
      marker->setName("Marker " + std::to_string(index));
      // Spaced by 0.5, from 400.0 for the first marker to 899.5 for the last.
      marker->setMzValue(400.0 + index * 0.5);
      for (double mz : {150.0, 250.0})
        fragments->addMarkerFragment(std::make_shared<MarkerFragment>(mz, &context, Uuid::random(), fragments->objectID()));
      for (std::size_t run = 0; run < runs.size(); ++run) {
        // Every third marker has no quantity in a run: rows without a value sort too.
        if ((static_cast<std::size_t>(index) + run) % 3 == 0) continue;
        // Scatters the quantities so that their order is not the marker order: in run 0, marker 1
        // gets 1031, while marker 322 wraps round (9982 % 9973 = 9) and gets 1009. Since 9973 is
        // prime and larger than the marker count, no two markers tie within a run.
        const double value = 1000.0 + static_cast<double>((static_cast<std::size_t>(index) * 31 + run * 17) % 9973);
        Expected<std::shared_ptr<IonVolume>> volume =
            marker->setIonVolumeValueWithTypeOfQuantificationInChromatogram(value, 1, *runs[run]);
        // Two outcomes count as failure: an error, and a success that carries a null volume.
        if (!volume || *volume == nullptr) bench::failBenchSetup("a quantity cannot be stored");
        (*volume)->setAcceptableQuality(true);
        // Reached only for pairs that were not skipped, so a marker without a quantity in a run
        // gets no time there either.
        marker->setCorrelationBasedTimeInChromatogram(10.0 + index * 0.01, runs[run]);
      }
    }
    // Comes after the marker loop, once all the markers have been given their group.
    group->refreshMembersCount();
    if (!context.save()) bench::failBenchSetup("the store cannot be saved");
    // Set before the manager is made, so the pane finds the value however early it reads it.
    ignoreResult(UserDefaults::standard().setObject("molecularMarkerQuantificationByMS", Value(true)), "a registered default");

    shown.manager = makeManager<MolecularMarker_DisplayManager>(paneEnvironment, group);
    auto* pane = dynamic_cast<MolecularMarker_Display*>(shown.manager->view());
    if (pane == nullptr) bench::failBenchSetup("the pane cannot be made");
    // This size decides how large the table's viewport is, and with it the image and the pixel
    // count of the repaint benchmark. Changing it makes repaint times incomparable with earlier
    // ones.
    pane->resize(1600, 900);
    pane->show();
    for (Chromatogram* run : runs) shown.sortKeys.push_back(uriOfObject(*run));
    return shown;
  }();
  return made;
}

// Moves to the next run's column at each iteration, so no sort repeats the one before it. The flag
// is true for even columns; as the number of keys is even, a column gets the same flag on every
// round.
void BM_SortByARunsQuantity(benchmark::State& state) {
  MarkerPaneWorld& shown = world();
  std::size_t column = 0;
  for (auto _ : state) {
    shown.manager->sortMarkers(shown.sortKeys[column], column % 2 == 0);
    column = (column + 1) % shown.sortKeys.size();
  }
  state.counters["rows"] = markerCount;
}
BENCHMARK(BM_SortByARunsQuantity)->Unit(benchmark::kMillisecond);

// Renders the table's viewport straight into an image, so no event loop has to run for the paint
// to happen.
void BM_RepaintOfAVisibleMarkerPage(benchmark::State& state) {
  MarkerPaneWorld& shown = world();
  QWidget* viewport = shown.manager->markerDisplay()->molecularMarkerTable()->viewport();
  // Premultiplied ARGB is a format that Qt's raster painter handles quickly, which keeps the
  // image's own cost low.
  QImage page(viewport->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // Made anew in each iteration, so opening and closing the painter is part of the measured
    // time.
    QPainter painter(&page);
    viewport->render(&painter);
  }
  state.counters["pixels"] = viewport->width() * viewport->height();
  // Counts the model's columns, including those scrolled out of the rendered viewport.
  state.counters["columns"] = shown.manager->markerDisplay()->markerModel()->columnCount();
}
BENCHMARK(BM_RepaintOfAVisibleMarkerPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
