// MsconvertPeer - msconvert timed beside our run exports.
#include "support/MsconvertPeer.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "support/BenchFolder.h"
#include "support/BenchLoad.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"

namespace tessivane::bench {

// Runs msconvert through the shell on the bench input, timing the whole process from start to
// exit, and turns the input's size into a rate. The output and log share one folder, which is
// removed once the counters are set.
void runMsconvertPeer(benchmark::State& state, std::string_view folderPrefix) {
  const std::optional<std::filesystem::path> input = benchMzMLInput();
  // The shell lookup runs only when an input is set; its output is discarded and just the exit
  // status counts.
  if (!input || std::system("command -v msconvert >/dev/null 2>&1") != 0) {
    state.SkipWithError("needs TESSIVANE_BENCH_MZML and msconvert (Debian package libpwiz-tools)");
    return;
  }
  const std::filesystem::path folder = makeBenchFolder(folderPrefix);
  const std::string command =
      fmt::format("msconvert '{}' --mzML -o '{}' >'{}/msconvert.log' 2>&1", input->string(), folder.string(), folder.string());
  // Sampled before the loop, so that msconvert's own work does not raise the reported load.
  const double load = machineLoad();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) failBenchSetup("msconvert failed: see " + folder.string());
    // Overwritten by each iteration: the counters below describe the last one.
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double megabytes = static_cast<double>(std::filesystem::file_size(*input)) / 1e6;
  state.counters["MB read"] = megabytes;
  state.counters["MB/s"] = megabytes / seconds;
  state.counters["wall s"] = seconds;
  state.counters["load"] = load;
  std::filesystem::remove_all(folder);
}

}  // namespace tessivane::bench
