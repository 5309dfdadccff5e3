// Benchmarks of the protein table of a protein group of 2,000 proteins quantified in 10
// chromatograms, each with a molecular reference group (20 quantity columns): the repaint of one
// visible page (reference cells find the first peptide quantity through the index of the redraw)
// and the sort by a column's stored quantities. Goals: the repaint within 16 ms, the sort within
// 100 ms.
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
#include "stored/IonVolumeGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"  // completes the pane type the manager header needs
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/groups/ProteinGroup_Display.h"
#include "tessivane/displays/groups/ProteinGroup_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

// The number of rows in the protein table and the value of the rows counter. It stays well below
// 9,973, the modulus of the quantity formula in world(), which is what keeps the quantities of one
// run free of ties.
constexpr int proteinCount = 2'000;
constexpr int chromatogramCount = 10;

// The finished pane and the keys its table can be sorted by. The shared pointer keeps the manager,
// and with it the view the benchmarks paint, alive until the process ends. sortKeys holds one key
// per chromatogram, in the order of insertion, and covers the plain quantities only, not the
// relative ones.
struct ProteinTableWorld {
  std::shared_ptr<ProteinGroup_DisplayManager> manager;
  std::vector<std::string> sortKeys;
};

// Builds the store and the pane on the first call and hands out the same ones afterwards, so both
// benchmarks share one table and its sort order carries over from one to the other. Each benchmark
// calls it before its loop, which keeps the building out of the measured time.
ProteinTableWorld& world() {
  static ProteinTableWorld made = [] {
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // has to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes argc by reference and goes on using argv, so these have to live as long
    // as the application. That is why they are static rather than locals of the lambda.
    static int argc = 1;
    static char name[] = "bench_protein_group_table";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-protein-group-table-bench");
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    ManagedObjectContext& context = delegate.managedObjectContext();
    // Replaces the environment made without a context at program start. This has to happen before
    // makeManager below, which receives paneEnvironment as it is at that moment.
    paneEnvironment = bench::benchPaneEnvironment(&context);

    auto* group = context.insertNewObject<ProteinGroup>("ProteinGroup").value_or(nullptr);
    auto* runs = context.insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
    if (group == nullptr || runs == nullptr) bench::failBenchSetup("the protein group cannot be inserted");
    group->setName("Bench group");
    std::vector<Chromatogram*> chromatograms;
    // These lists and volumeGroups run in parallel with chromatograms: the entry at position run
    // belongs to the same chromatogram in each. Anything added to or skipped in one has to be
    // added to or skipped in the others.
    std::vector<std::string> plainKeys;
    std::vector<std::string> referenceKeys;
    std::vector<IonVolumeGroup*> volumeGroups;
    std::vector<ManagedObjectID> referenceIDs;
    for (int index = 0; index < chromatogramCount; ++index) {
      auto* run = context.insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
      auto* heavy = context.insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup").value_or(nullptr);
      auto* volumes = context.insertNewObject<IonVolumeGroup>("IonVolumeGroup").value_or(nullptr);
      if (run == nullptr || heavy == nullptr || volumes == nullptr || !runs->mutableChromatograms().insert(run).has_value())
        bench::failBenchSetup("a chromatogram cannot be inserted");
      run->setChromatogramName("Run " + std::to_string(index + 1));
      heavy->setName("Heavy " + std::to_string(index + 1));
      run->setMolecularReferenceGroup(heavy);
      volumes->setChromatogram(run);
      volumes->setProteinGroup(group);
      chromatograms.push_back(run);
      volumeGroups.push_back(volumes);
      referenceIDs.push_back(heavy->objectID());
      plainKeys.push_back(uriOfObject(*run));
      // The key of a relative quantity is the URI of the run, the separator and the URI of the
      // reference group. The same key has to be used when the quantities are stored below, or the
      // value is filed under another name.
      referenceKeys.push_back(uriOfObject(*run) + "-@@-" + uriOfObject(*heavy));
    }
    group->setChromatogram(chromatograms.front());
    group->setChromatogramGroup(runs);
    // One set per run, filled across all proteins and handed over once after the loop. Each ends
    // up with 4,000 volumes: a plain and a relative one for the last peptide of each of the 2,000
    // proteins.
    std::vector<IonVolumeSet> volumes(chromatograms.size());
    for (int index = 0; index < proteinCount; ++index) {
      auto* protein = context.insertNewObject<Protein>("Protein").value_or(nullptr);
      if (protein == nullptr) bench::failBenchSetup("a protein cannot be inserted");
      protein->setName("PROT" + std::to_string(index));
      protein->setProteinGroup(group);
      ProteinQuantityMap quantities;
      for (std::size_t run = 0; run < chromatograms.size(); ++run) {
        // Spreads the values without ties inside a run: 9,973 is prime and 31 is no multiple of
        // it, so two indices below 9,973 cannot give the same remainder. For run 0, protein 321
        // gets 9951 and thus 10951, while protein 322 wraps from 9982 to 9 and gets 1009. The rows
        // therefore start out of order and the sort has work to do.
        const double value = 1000.0 + static_cast<double>((static_cast<std::size_t>(index) * 31 + run * 17) % 9973);
        quantities[plainKeys[run]] = value;
        quantities[referenceKeys[run]] = value / 1000.0;
      }
      protein->setQuantity(archivedProteinQuantities(quantities));
      // Three peptides; only the last has quantities, so every reference cell passes two first.
      for (int peptideIndex = 0; peptideIndex < 3; ++peptideIndex) {
        auto* peptide = context.insertNewObject<Peptide>("Peptide").value_or(nullptr);
        if (peptide == nullptr) bench::failBenchSetup("a peptide cannot be inserted");
        peptide->setSequence("PEPTIDEK");
        peptide->setProtein(protein);
        if (peptideIndex < 2) continue;
        for (std::size_t run = 0; run < chromatograms.size(); ++run) {
          // The two volumes of a peptide in a run differ in their value and in the reference ID,
          // which only the relative one carries. Both name the peptide through setObjectInfo, the
          // link from a volume in the run's set back to its peptide.
          auto plain = std::make_shared<IonVolume>(500.0, volumeGroups[run]->objectID(), &context);
          plain->setObjectInfo(peptide->objectID());
          auto relative = std::make_shared<IonVolume>(0.5, volumeGroups[run]->objectID(), &context);
          relative->setObjectInfo(peptide->objectID());
          relative->setReferenceObjectID(referenceIDs[run]);
          volumes[run].push_back(std::move(plain));
          volumes[run].push_back(std::move(relative));
        }
      }
    }
    // The sets are moved out here, so volumes must not be read after this line. The save follows,
    // and the pane is made only once the whole world is stored.
    for (std::size_t run = 0; run < chromatograms.size(); ++run) volumeGroups[run]->setIonVolumes(std::move(volumes[run]));
    if (!context.save()) bench::failBenchSetup("the store cannot be saved");

    ProteinTableWorld shown;
    shown.manager = makeManager<ProteinGroup_DisplayManager>(paneEnvironment, group);
    auto* pane = dynamic_cast<ProteinGroup_Display*>(shown.manager->view());
    if (pane == nullptr) bench::failBenchSetup("the pane cannot be made");
    pane->resize(1600, 900);  // as the peptide table benchmark of search results
    pane->show();
    // The prefix turns a stored quantity key into the key of a table column, the form that
    // sortProteins is given.
    for (const std::string& key : plainKeys) shown.sortKeys.push_back("quantity." + key);
    return shown;
  }();
  return made;
}

void BM_RepaintOfAVisibleProteinPage(benchmark::State& state) {
  ProteinTableWorld& shown = world();
  // Only the viewport is painted, so the cost follows the visible page and not the 2,000 rows. The
  // image takes its size from the viewport once, which holds because nothing resizes the pane
  // after world().
  QWidget* viewport = shown.manager->proteinGroupDisplay()->proteinTable()->viewport();
  QImage page(viewport->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&page);
    viewport->render(&painter);
  }
  state.counters["pixels"] = viewport->width() * viewport->height();
  state.counters["columns"] = shown.manager->proteinGroupDisplay()->proteinTableModel()->columnCount();
}
BENCHMARK(BM_RepaintOfAVisibleProteinPage)->Unit(benchmark::kMillisecond);

void BM_SortByStoredQuantity(benchmark::State& state) {
  ProteinTableWorld& shown = world();
  std::size_t column = 0;
  for (auto _ : state) {
    // Moves to another column on each call, so that no sort finds the order it was just asked for.
    // With ten keys the flag is true for columns 0, 2, 4, 6 and 8 and false for the others, and a
    // column gets the same flag on every round.
    shown.manager->sortProteins(shown.sortKeys[column], column % 2 == 0);
    column = (column + 1) % shown.sortKeys.size();
  }
  state.counters["rows"] = proteinCount;
}
BENCHMARK(BM_SortByStoredQuantity)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
