// BenchStageReport - the counters of a parallel case's stages beside its floor.
#include "support/BenchStageReport.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "support/BenchLoad.h"

namespace tessivane::bench {
namespace {

// The 1-thread seconds of each size, overall ("") and per stage.
std::map<std::string, std::map<std::string, double>>& oneThreadSeconds() {
  // A function-local static lives until the process ends, so the times stored by a size's 1-thread
  // case are still there for the cases that follow.
  static std::map<std::string, std::map<std::string, double>> seconds;
  return seconds;
}

}  // namespace

// Thread counts below 1 are raised to 1 before the cast: a negative count would turn into a huge
// std::size_t.
MachineShare measureMachineShare(std::int64_t threads) {
  return {availableProcessors(static_cast<std::size_t>(std::max<std::int64_t>(threads, 1))), machineLoad()};
}

void reportStages(benchmark::State& state, const std::string& size, std::int64_t threads, const MachineShare& machine,
                  const BusyTimeline& timeline, BusyTimeline::Clock::time_point start,
                  BusyTimeline::Clock::time_point end, const std::vector<BenchStage>& stages) {
  std::map<std::string, double>& single = oneThreadSeconds()[size];
  const BusyTimeline::Span whole = timeline.between(start, end);
  // The baseline is stored before it is read, so the 1-thread case reports a speed-up of 1. With 8
  // s on one thread, a 4-thread run of 2.5 s gets a floor of 2 s and a speed-up of 3.2.
  if (threads == 1) single[""] = whole.seconds;
  // Without a baseline both counters are left out; asking contains first matters because
  // operator[] would insert a zero.
  if (single.contains("")) {
    state.counters["floor_s"] = single[""] / static_cast<double>(threads);
    if (whole.seconds > 0) state.counters["speed-up"] = single[""] / whole.seconds;
  }
  state.counters["cpu_s"] = whole.processorSeconds;
  state.counters["busy"] = whole.busyProcessors();
  state.counters["serial_s"] = whole.serialSeconds;
  state.counters["CPUs"] = machine.processors;
  state.counters["load"] = machine.load;
  std::string serialPart;
  // Starting below zero lets a stage with 0 serial seconds be named; on a tie the earlier stage
  // stays.
  double mostSerial = -1;
  for (const BenchStage& stage : stages) {
    const BusyTimeline::Span span = timeline.between(stage.start, stage.end);
    if (threads == 1) single[stage.name] = span.seconds;
    state.counters[stage.name + "_s"] = span.seconds;
    state.counters[stage.name + "_busy"] = span.busyProcessors();
    state.counters[stage.name + "_serial_s"] = span.serialSeconds;
    if (auto found = single.find(stage.name); found != single.end() && span.seconds > 0)
      state.counters[stage.name + "_speed-up"] = found->second / span.seconds;
    if (span.serialSeconds > mostSerial) {
      mostSerial = span.serialSeconds;
      serialPart = stage.name;
    }
  }
  if (!serialPart.empty()) state.SetLabel(fmt::format("serial part: {} ({:.3f} s)", serialPart, mostSerial));
}

}  // namespace tessivane::bench
