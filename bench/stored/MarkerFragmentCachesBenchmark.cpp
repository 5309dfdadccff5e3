// MarkerFragmentCachesBenchmark - the chromatogram data caches of marker fragments after repeated
// characterisations: each characterisation adds one cache per fragment (20 fragments, 20
// chromatograms of 8 KB each) and saves; the case then merges every fragment's caches. Reports the
// caches and stored megabytes the repetitions leave (their growth) and the merge time per fragment.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "stored/ManagedCachedData.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/markers/MarkerFragment.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane {
namespace {

constexpr int cachedFragments = 20;
constexpr int cachedChromatograms = 20;
constexpr std::size_t cachedTraceBytes = 8 * 1024;

// One characterisation's output for a fragment: a trace per chromatogram, a little longer each time.
FragmentChromatogramsData characterisationOutput(int repetition) {
  FragmentChromatogramsData data;
  for (int c = 0; c < cachedChromatograms; ++c)
    data.emplace(fmt::format("tessivane-store://bench/Chromatogram/p{}", c),
                 Data(cachedTraceBytes + static_cast<std::size_t>(repetition), static_cast<std::uint8_t>(c)));
  return data;
}

void BM_MergeCachesAfterRepeatedCharacterizations(benchmark::State& state) {
  const int repetitions = static_cast<int>(state.range(0));
  ManagedObjectContext& context = bench::installBenchProcessDelegate("marker-fragment-caches").managedObjectContext();
  Expected<MarkerFragmentGroup*> group = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
  if (!group) bench::failBenchSetup(group.error().description());
  MarkerFragmentSet fragments;
  for (int f = 0; f < cachedFragments; ++f)
    fragments.push_back(std::make_shared<MarkerFragment>(100.0 + f, &context, Uuid::random(), (*group)->objectID()));
  (*group)->addMarkerFragments(fragments);
  for (int r = 0; r < repetitions; ++r) {
    for (const auto& fragment : fragments)
      if (!fragment->addChromatogramsData(characterisationOutput(r))) bench::failBenchSetup("a cache could not be added");
    if (!context.save()) bench::failBenchSetup("the caches could not be saved");
  }
  std::size_t storedBytes = 0;
  for (ManagedCachedData* cache : (*group)->managedCachedDatas()) storedBytes += cache->content().value_or(Data{}).size();

  for (auto _ : state) {
    for (const auto& fragment : fragments) {
      FragmentChromatogramsData merged = fragment->consolidatedChromatogramsData();
      if (merged.size() != cachedChromatograms) bench::failBenchSetup("a merge lost chromatograms");
      benchmark::DoNotOptimize(merged);
    }
  }
  state.counters["caches"] = static_cast<double>((*group)->managedCachedDatas().size());
  state.counters["stored MB"] = static_cast<double>(storedBytes) / (1024.0 * 1024.0);
  state.counters["fragments merged/s"] =
      benchmark::Counter(cachedFragments, benchmark::Counter::kIsIterationInvariantRate);

  for (ManagedCachedData* cache : (*group)->managedCachedDatas()) (void)context.deleteObject(cache);
  (void)context.deleteObject(*group);
  if (!context.save()) bench::failBenchSetup("the group could not be removed");
  context.reset();
}
BENCHMARK(BM_MergeCachesAfterRepeatedCharacterizations)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
