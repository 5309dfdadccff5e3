// BenchMemory - the resident memory of the benchmark's process.
#include "support/BenchMemory.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace tessivane::bench {

std::optional<double> statusMegabytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  // A line such as "VmRSS: 204800 kB" gives 200: strtod skips the blanks after the colon and stops
  // at the unit. The colon in the match keeps a key from matching a longer name.
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::strtod(line.c_str() + key.size() + 1, nullptr) / 1024.0;
  return std::nullopt;
}

double maxResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

bool resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // The stream buffers the write, so a refusal by the kernel shows in its state only after the
  // flush.
  clear.flush();
  return static_cast<bool>(clear);
}

// The order matters: memory is trimmed before the mark is reset and the baselines read, so both
// start from the lowered size.
PeakResidentProbe::PeakResidentProbe() {
  malloc_trim(0);  // what earlier cases freed goes back, so that it does not hide this case's growth
  hwmReset_ = resetPeakResident();
  residentBefore_ = statusMegabytes("VmRSS").value_or(0.0);
  maxBefore_ = maxResidentMegabytes();
}

double PeakResidentProbe::peakAddedMegabytes() const {
  return hwmReset_ ? statusMegabytes("VmHWM").value_or(0.0) - residentBefore_ : maxResidentMegabytes() - maxBefore_;
}

PeakStatusSampler::PeakStatusSampler(std::string key, std::chrono::milliseconds interval)
    : key_(std::move(key)), interval_(interval), thread_([this] { sample(); }) {}

PeakStatusSampler::~PeakStatusSampler() { (void)peakMegabytes(); }

void PeakStatusSampler::sample() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    // The lock is released while the file is read, so peakMegabytes() need not wait for that to
    // set stop_.
    lock.unlock();
    const double value = statusMegabytes(key_).value_or(0.0);
    lock.lock();
    peak_ = std::max(peak_, value);
    stopped_.wait_for(lock, interval_, [this] { return stop_; });
  }
}

double PeakStatusSampler::peakMegabytes() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stopped_.notify_all();
  if (thread_.joinable()) thread_.join();
  // After the join peak_ has no other user. One more reading catches growth since the last tick.
  return std::max(peak_, statusMegabytes(key_).value_or(0.0));
}

}  // namespace tessivane::bench
