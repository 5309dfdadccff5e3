// BenchBusyTimeline - how many processors the process kept busy, over time: a thread of its own
// samples the process's processor time every few milliseconds from its making until stop(). A
// span of wall time (a stage, a phase) then reads the processor seconds the process used in it,
// and its serial seconds: the wall time in which fewer than one and a half processors were busy,
// which more threads would not shorten. The span with the most serial seconds names the serial
// part of a parallel run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tessivane::bench {

class BusyTimeline {
public:
  using Clock = std::chrono::steady_clock;

  explicit BusyTimeline(std::chrono::milliseconds interval = std::chrono::milliseconds(2));
  ~BusyTimeline();
  BusyTimeline(const BusyTimeline&) = delete;
  BusyTimeline& operator=(const BusyTimeline&) = delete;

  // Ends the sampling; the spans read only what was sampled before.
  void stop();

  struct Span {
    double seconds = 0;           // wall time
    double processorSeconds = 0;  // of all the process's threads
    double serialSeconds = 0;     // wall time with fewer than 1.5 processors busy
    double busyProcessors() const { return seconds > 0 ? processorSeconds / seconds : 0; }
  };
  // The samples from..to, each interval counted by the share of it that lies inside. Requires stop().
  Span between(Clock::time_point from, Clock::time_point to) const;

private:
  struct Sample {
    Clock::time_point at;
    double processorSeconds;
  };
  void sample();

  std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::vector<Sample> samples_;
  std::thread thread_;
};

}  // namespace tessivane::bench
