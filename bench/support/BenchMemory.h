// BenchMemory - the resident memory of the benchmark's process, for benchmarks that report the
// peak memory a case adds.
#pragma once

#include <optional>
#include <string>

namespace tessivane::bench {

// Resident memory in megabytes from /proc/self/status ("VmRSS", "VmHWM"); nullopt without it.
std::optional<double> statusMegabytes(const std::string& key);
// The process's resident high-water mark (ru_maxrss) in megabytes.
double maxResidentMegabytes();
// Resets the kernel's resident high-water mark to the present resident size; false when refused.
bool resetPeakResident();

// Measures the peak resident memory that the work between its construction and peakAddedMegabytes()
// adds: freed memory is given back first, then the high-water mark is reset (where the kernel does
// not allow that, the growth of ru_maxrss is answered).
class PeakResidentProbe {
public:
  PeakResidentProbe();
  double peakAddedMegabytes() const;

private:
  bool hwmReset_;
  double residentBefore_;
  double maxBefore_;
};

}  // namespace tessivane::bench
