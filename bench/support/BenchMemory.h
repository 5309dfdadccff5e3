// BenchMemory - the resident memory of the benchmark's process, for benchmarks that report the
// peak memory a case adds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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

// The largest value of one /proc/self/status entry in megabytes (such as "RssAnon", the anonymous
// resident memory, for which the kernel keeps no high-water mark), sampled on a thread of its own
// every interval from its making until peakMegabytes(), which stops the sampling.
class PeakStatusSampler {
public:
  explicit PeakStatusSampler(std::string key, std::chrono::milliseconds interval = std::chrono::milliseconds(5));
  ~PeakStatusSampler();
  PeakStatusSampler(const PeakStatusSampler&) = delete;
  PeakStatusSampler& operator=(const PeakStatusSampler&) = delete;
  double peakMegabytes();

private:
  void sample();

  std::string key_;
  std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  double peak_ = 0.0;
  std::thread thread_;
};

}  // namespace tessivane::bench
