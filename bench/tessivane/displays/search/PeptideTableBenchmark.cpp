// Benchmarks of the peptide table of a search result of 20,000 peptide identifications quantified in
// 20 chromatograms: the first click on a quantity column's header (a descending sort, the column's
// chromatogram resolved once), and the repaint of one visible page of the table. Goals: the sort
// within 200 ms, the repaint within 16 ms.
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <memory>
#include <string>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PeptideID.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/groups/IonVolume.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"  // completes the pane type the manager header needs
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

// Times 20 chromatograms this makes 400,000 pairs, of which world() gives 320,000 a quantity.
constexpr int peptideCount = 20'000;
constexpr int chromatogramCount = 20;

// Shared by both benchmarks: the manager with its pane, and the key of each quantity column in the
// order of the chromatograms.
struct PeptideTableWorld {
  std::shared_ptr<DatabaseSearchPeptide_DisplayManager> manager;
  std::vector<std::string> quantityColumns;
};

// Makes the search result, its quantities and the shown pane once, on the first call; later calls
// return the same object. The benchmarks call it before their loops, which keeps this long setup
// out of the timings. The order inside matters: application, store, saved data, then the pane.
PeptideTableWorld& world() {
  static PeptideTableWorld made = [] {
    // Must precede the QApplication, which chooses its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication refers to argc and argv for as long as it exists.
    static int argc = 1;
    static char name[] = "bench_peptide_table";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-peptide-table-bench");
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    ManagedObjectContext& context = delegate.managedObjectContext();
    // Gives the panes the opened store's context; makeManager below is passed this value.
    paneEnvironment = bench::benchPaneEnvironment(&context);

    auto* result = context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult").value_or(nullptr);
    auto* group = context.insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
    if (result == nullptr || group == nullptr) bench::failBenchSetup("the search result cannot be inserted");
    result->setDatabaseSearchResultName("Bench search");
    std::vector<Chromatogram*> runs;
    for (int index = 0; index < chromatogramCount; ++index) {
      auto* run = context.insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
      if (run == nullptr || !group->mutableChromatograms().insert(run).has_value())
        bench::failBenchSetup("a chromatogram cannot be inserted");
      run->setChromatogramName("Run " + std::to_string(index + 1));
      runs.push_back(run);
    }
    // The result gets the first run as its own chromatogram and, through the group, all 20.
    result->setChromatogram(runs.front());
    result->setChromatogramGroup(group);
    std::vector<IonVolumeGroup*> groups;
    // Parallel to runs and groups: the same index means the same chromatogram in all three.
    std::vector<IonVolumeSet> volumes(runs.size());
    // These groups come before the peptides because every volume made below needs the object ID of
    // its group.
    for (Chromatogram* run : runs) {
      auto* volumeGroup = context.insertNewObject<IonVolumeGroup>("IonVolumeGroup").value_or(nullptr);
      if (volumeGroup == nullptr) bench::failBenchSetup("an ion volume group cannot be inserted");
      volumeGroup->setChromatogram(run);
      volumeGroup->setDatabaseSearchResult(result);
      groups.push_back(volumeGroup);
    }
    for (int index = 0; index < peptideCount; ++index) {
      auto* peptide = context.insertNewObject<PeptideID>("PeptideID").value_or(nullptr);
      if (peptide == nullptr) bench::failBenchSetup("a peptide cannot be inserted");
      peptide->setSequence("PEPTIDEK");
      // 7919 shares no factor with 1000, so each score from 0 to 999 occurs 20 times, in scattered
      // order: peptide 1 gets 919, peptide 2 gets 838. The largest product, about 158 million,
      // still fits an int.
      peptide->setScore(static_cast<double>((index * 7919) % 1000));
      peptide->setDatabaseSearchResult(result);
      for (std::size_t run = 0; run < runs.size(); ++run) {
        // Each peptide misses four of the 20 runs; peptide 3, for example, has nothing in runs 2,
        // 7, 12 and 17.
        if ((static_cast<std::size_t>(index) + run) % 5 == 0) continue;  // some peptides without a quantity
        // Values run from 1000 to 10972 and repeat every 9973 peptides: peptides 1 and 9974 both
        // get 1031 in run 0. The sort therefore meets equal values as well as missing ones.
        const double value = 1000.0 + static_cast<double>((static_cast<std::size_t>(index) * 31 + run * 17) % 9973);
        auto volume = std::make_shared<IonVolume>(value, groups[run]->objectID(), &context);
        // Ties the volume to its peptide by ID. Skipped peptides leave no entry, so a volume's
        // position in its set does not tell which peptide it belongs to.
        volume->setObjectInfo(peptide->objectID());
        volumes[run].push_back(std::move(volume));
      }
    }
    // Hands over each run's volumes in one call after all the peptides are done; the local sets
    // are moved from and not used again.
    for (std::size_t run = 0; run < runs.size(); ++run) groups[run]->setIonVolumes(std::move(volumes[run]));
    if (!context.save()) bench::failBenchSetup("the store cannot be saved");

    PeptideTableWorld shown;
    shown.manager = makeManager<DatabaseSearchPeptide_DisplayManager>(paneEnvironment, result);
    DatabaseSearchPeptide_Display* pane = shown.manager->peptideDisplay();
    // Fixes the viewport, and so the number of pixels that the repaint benchmark draws; keep it
    // unchanged when comparing results.
    pane->resize(1600, 900);
    pane->show();
    for (Chromatogram* run : runs) shown.quantityColumns.push_back(uriOfObject(*run));
    return shown;
  }();
  return made;
}

// Passes false for a descending sort each time and steps to another column per iteration, so every
// sort has a new key, as a first click does. After the last column it starts again at the first.
void BM_FirstClickSortOfAQuantityColumn(benchmark::State& state) {
  PeptideTableWorld& shown = world();
  std::size_t column = 0;
  for (auto _ : state) {
    shown.manager->sortRows(shown.quantityColumns[column], false);
    column = (column + 1) % shown.quantityColumns.size();
  }
  state.counters["rows"] = peptideCount;
}
BENCHMARK(BM_FirstClickSortOfAQuantityColumn)->Unit(benchmark::kMillisecond);

// Measures drawing alone: render paints the viewport into the image at once, without waiting for
// the event loop.
void BM_RepaintOfAVisiblePage(benchmark::State& state) {
  PeptideTableWorld& shown = world();
  QWidget* viewport = shown.manager->peptideDisplay()->peptideIDTable()->viewport();
  QImage page(viewport->size(), QImage::Format_ARGB32_Premultiplied);
  // A painter per iteration, destroyed at the end of it, so the image is free for the next one.
  for (auto _ : state) {
    QPainter painter(&page);
    viewport->render(&painter);
  }
  // Lets a repaint time be read against the area drawn.
  state.counters["pixels"] = viewport->width() * viewport->height();
}
BENCHMARK(BM_RepaintOfAVisiblePage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
