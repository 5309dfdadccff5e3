// BenchLoad - the machine's load.
#include "support/BenchLoad.h"

#include <sys/resource.h>

#include <cstdlib>
#include <ctime>

namespace tessivane::bench {

double machineLoad() {
  double averages[1] = {0};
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

}  // namespace tessivane::bench
