// MsconvertPeer - the peer case of the run export benchmarks: msconvert turning the bench mzML
// input into mzML, timed in the same run as our own export.
#pragma once

#include <string_view>

#include <benchmark/benchmark.h>

namespace tessivane::bench {

// Skips the case without TESSIVANE_BENCH_MZML or msconvert; reports MB read, MB/s, wall s and the
// machine's load. The output goes to a fresh folder named after folderPrefix, removed afterwards.
void runMsconvertPeer(benchmark::State& state, std::string_view folderPrefix);

}  // namespace tessivane::bench
