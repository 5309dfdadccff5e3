// PrecursorListGroupPaneBenchmark - opening the pane of a correlation result: the lists fetched,
// every list's maxima computed in the background (each new candidate's precursor measured over its
// elution and its fragments in one fragment spectrum), and the tables reloaded once at the end.
//
// BM_OpenPrecursorListGroupPane/<lists>: up to 500 lists of 20 candidates on the bench
// parallel-fragmentation run (60 min, 32 windows), the pane made on the main thread and the main
// queue served until the last list's figures are in. Goal: one reload, no main-queue task longer
// than 8 ms while the lists run. Reports the reloads, the longest main-queue task, and the read
// calls the process made (from /proc/self/io: the data file reads and the store's), per candidate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/markers/MarkerFragment.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/OffscreenApplication.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/markers/PrecursorListGroup_DisplayManager.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

using bench::failBenchSetup;
using namespace std::chrono_literals;

constexpr std::size_t benchLists = 500;
constexpr std::size_t candidatesPerList = 20;
constexpr std::size_t fragmentsPerCandidate = 6;

// The read calls of the process so far.
double readCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return 0;
}

// A group of lists of candidates on the bench run, the first `lists` of them in a group of their own.
PrecursorListGroup* benchGroup(std::size_t lists) {
  static bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-list-pane-bench");
  ManagedObjectContext& context = delegate.managedObjectContext();
  paneEnvironment = bench::benchPaneEnvironment(&context);
  static const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::bench();
  static testing::ParallelFragmentationRun run = [&] {
    Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context, *delegate.dataLibrary(), spec);
    if (!built) failBenchSetup(built.error().message());
    return *built;
  }();
  std::vector<std::size_t> all(spec.precursors.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  Expected<MarkerFragmentGroup*> markers = testing::makeParallelFragmentationMarkers(context, spec, all, 0);
  Expected<PrecursorListGroup*> group = context.insertNewObject<PrecursorListGroup>("PrecursorListGroup");
  if (!markers || !group) failBenchSetup("cannot make the markers or the list group");
  (*group)->setChromatogram(run.run);
  if (!(*group)->setMarkerFragmentGroup(*markers)) failBenchSetup("cannot give the list group its fragments");
  const MarkerFragmentSet fragments = (*group)->markerFragmentGroup()->markerFragments().value_or(MarkerFragmentSet());
  if (fragments.size() < fragmentsPerCandidate) failBenchSetup("the marker group has too few fragments");
  for (std::size_t l = 0; l < lists; ++l) {
    Expected<PrecursorList*> list = context.insertNewObject<PrecursorList>("PrecursorList");
    if (!list) failBenchSetup("cannot make a precursor list");
    (*list)->setRetentionTime(1.0 + (spec.runMinutes - 2.0) * static_cast<double>(l) / benchLists);
    (*list)->setPrecursorListGroup(*group);
    CorrelatedPrecursorArray candidates;
    for (std::size_t c = 0; c < candidatesPerList; ++c) {
      const std::size_t k = (l * candidatesPerList + c) % spec.precursors.size();
      const double mz = spec.precursors[k].mz;
      PrecursorSelection* window = run.windows[testing::windowsHolding(spec, mz).front()];
      auto candidate = std::make_shared<CorrelatedPrecursor>(mz, 0.05 * static_cast<double>(c + 1), window->objectID(),
                                                             (*list)->objectID(), nullptr);
      std::set<Uuid> ids;
      for (std::size_t f = 0; f < fragmentsPerCandidate; ++f)
        ids.insert(fragments[(k * fragmentsPerCandidate + f) % fragments.size()]->id());
      candidate->setCorrelatedFragmentIDs(std::move(ids));
      candidates.push_back(std::move(candidate));
    }
    (*list)->setCorrelatedPrecursors(std::move(candidates));
  }
  if (!context.save()) failBenchSetup("cannot save the lists");
  return *group;
}

void BM_OpenPrecursorListGroupPane(benchmark::State& state) {
  bench::startOffscreenApplication("bench_precursor_list_group_pane");
  const auto lists = static_cast<std::size_t>(state.range(0));
  std::chrono::nanoseconds longestMainTask{0};
  double reads = 0;
  std::size_t reloads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PrecursorListGroup* group = benchGroup(lists);  // new candidates: their intensities are measured anew
    const double readsBefore = readCalls();
    state.ResumeTiming();
    auto manager = makeManager<PrecursorListGroup_DisplayManager>(paneEnvironment, group);
    manager->view()->resize(1000, 600);
    auto last = std::chrono::steady_clock::now();
    const bool finished = MainQueue::shared().runUntil(
        [&] {
          const auto now = std::chrono::steady_clock::now();
          longestMainTask = std::max(longestMainTask, std::chrono::duration_cast<std::chrono::nanoseconds>(now - last));
          last = now;
          return manager->pendingMaxima() == 0;
        },
        600s, 1ms);
    if (!finished) failBenchSetup("the lists' maxima did not finish");
    state.PauseTiming();
    reads += readCalls() - readsBefore;
    reloads += manager->maximaReloadCount();
    manager.reset();
    state.ResumeTiming();
  }
  const double candidates = static_cast<double>(state.iterations() * lists * candidatesPerList);
  state.counters["reloads"] = static_cast<double>(reloads) / static_cast<double>(state.iterations());
  state.counters["longestMainTask_ms"] = std::chrono::duration<double, std::milli>(longestMainTask).count();
  state.counters["readCallsPerCandidate"] = reads / candidates;
}
BENCHMARK(BM_OpenPrecursorListGroupPane)->Arg(500)->Arg(20)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace tessivane
