// BenchLoad - the machine's load.
#include "support/BenchLoad.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace tessivane::bench {

double machineLoad() {
  double averages[1] = {0};
  // getloadavg returns how many averages it filled in, so any answer but 1 means there is no
  // figure.
  return getloadavg(averages, 1) == 1 ? averages[0] : -1;
}

double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + 1e-6 * static_cast<double>(time.tv_usec);
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double availableProcessors(std::size_t threads) {
  using Clock = std::chrono::steady_clock;
  constexpr auto spin = std::chrono::milliseconds(100);
  std::vector<double> used(threads, 0.0);
  std::vector<std::thread> spinners;
  // Taken before the threads are made, so they share one deadline: a thread that starts late spins
  // for less time instead of lengthening the run.
  const Clock::time_point start = Clock::now();
  for (std::size_t i = 0; i < threads; ++i)
    spinners.emplace_back([&used, i, start, spin] {
      const double before = threadProcessorSeconds();
      std::atomic<std::uint64_t> turns{0};
      while (Clock::now() - start < spin) turns.fetch_add(1, std::memory_order_relaxed);
      // Each thread writes only its own element and the sum is taken after the joins, so no lock
      // is needed.
      used[i] = threadProcessorSeconds() - before;
    });
  for (std::thread& spinner : spinners) spinner.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double total = 0;
  for (double seconds : used) total += seconds;
  // Eight threads that together get 0.4 s of processor time in 0.1 s of wall time give 4
  // processors; zero threads give 0.
  return wall > 0 ? total / wall : 0;
}

}  // namespace tessivane::bench
