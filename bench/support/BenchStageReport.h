// BenchStageReport - the counters of one case of a parallel run cut into stages, beside its floor.
//
// Overall: the wall time, its floor (the time of the 1-thread case of the same size divided by the
// threads: what perfect use of them would take), the speed-up over that case, the processor seconds
// of all the process's threads and the processors they kept busy, the processors the machine gave
// spinning threads just before the case
// ("CPUs": on a shared machine the ceiling of the speed-up) and the machine's load. For each stage:
// its wall time, its busy processors, its serial seconds (BusyTimeline) and its speed-up. The label
// names the stage with the most serial seconds: the serial part of the run.
//
// The 1-thread case of a size must run before the others of that size, in the same process.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/BenchBusyTimeline.h"

namespace tessivane::bench {

struct BenchStage {
  std::string name;
  BusyTimeline::Clock::time_point start, end;
};

// The processors the machine gives that many threads now (availableProcessors) and its load: taken
// before the case, for reportStages.
struct MachineShare {
  double processors = 0;
  double load = 0;
};
MachineShare measureMachineShare(std::int64_t threads);

// size: names the case's size (markers, spectra) across thread counts; the whole run lasts from
// start to end, and stages lie inside it in order.
void reportStages(benchmark::State& state, const std::string& size, std::int64_t threads, const MachineShare& machine,
                  const BusyTimeline& timeline, BusyTimeline::Clock::time_point start,
                  BusyTimeline::Clock::time_point end, const std::vector<BenchStage>& stages);

}  // namespace tessivane::bench
