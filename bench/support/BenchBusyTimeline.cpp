// BenchBusyTimeline - the processors the process kept busy, over time.
#include "support/BenchBusyTimeline.h"

#include <algorithm>
#include <ctime>

namespace tessivane::bench {
namespace {

// One computing thread keeps about 1.0 processors busy and two keep about 2.0, so the limit
// halfway between tells them apart despite uneven samples.
constexpr double serialBelowProcessors = 1.5;

double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

}  // namespace

// The thread may run sample() at once, which works because thread_ is declared last and so starts
// after the mutex, flag and sample list are built.
BusyTimeline::BusyTimeline(std::chrono::milliseconds interval)
    : interval_(interval), thread_([this] { sample(); }) {}

BusyTimeline::~BusyTimeline() { stop(); }

void BusyTimeline::sample() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    samples_.push_back({Clock::now(), processSeconds()});
    stopped_.wait_for(lock, interval_, [this] { return stop_; });
  }
  // The closing sample covers the stretch between the last tick and stop(), which would otherwise
  // belong to no interval.
  samples_.push_back({Clock::now(), processSeconds()});
}

void BusyTimeline::stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stopped_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Reads samples_ without the lock, so the sampling thread must have been joined. Wall time outside
// the samples counts in seconds only.
BusyTimeline::Span BusyTimeline::between(Clock::time_point from, Clock::time_point to) const {
  Span span;
  span.seconds = std::chrono::duration<double>(to - from).count();
  for (std::size_t i = 1; i < samples_.size(); ++i) {
    const Sample& first = samples_[i - 1];
    const Sample& last = samples_[i];
    const double interval = std::chrono::duration<double>(last.at - first.at).count();
    const Clock::time_point start = std::max(first.at, from);
    const Clock::time_point end = std::min(last.at, to);
    if (interval <= 0 || end <= start) continue;
    const double inside = std::chrono::duration<double>(end - start).count();
    const double busy = (last.processorSeconds - first.processorSeconds) / interval;
    // If 3 ms of processor time fall in a 2 ms interval, busy is 1.5; with 1 ms of it inside the
    // span, 1.5 ms are added and nothing counts as serial.
    span.processorSeconds += busy * inside;
    if (busy < serialBelowProcessors) span.serialSeconds += inside;
  }
  return span;
}

}  // namespace tessivane::bench
