// ImportPhaseTimes - where the time of a format import goes, phase by phase, for benchmarks and
// logs: the phases of the slices (XML parsing, decoding, data files, store) summed over the
// workers' threads, and those of the completion (serialising, consolidation, characterisation,
// map) as wall time, with the moments the slices ended and the consolidated run was saved (the end
// of save phase C).
//
// Thread-safe: every worker adds to the same counters.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessivane {

class ImportPhaseTimes {
public:
  using Clock = std::chrono::steady_clock;
  enum class Phase : std::size_t {
    xmlParsing,
    decoding,
    files,
    store,
    serializing,
    consolidation,
    characterization,
    map,
  };
  static constexpr std::size_t numberOfPhases = 8;
  static std::string_view name(Phase phase);

  void add(Phase phase, Clock::duration duration) {
    nanoseconds_[static_cast<std::size_t>(phase)].fetch_add(
        std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count(), std::memory_order_relaxed);
  }
  std::chrono::duration<double> total(Phase phase) const {
    return std::chrono::nanoseconds(nanoseconds_[static_cast<std::size_t>(phase)].load(std::memory_order_relaxed));
  }

  // The moment the last slice ended; none before.
  void markSlicesEnded() { slicesEnded_.store(Clock::now().time_since_epoch().count()); }
  std::optional<Clock::time_point> slicesEnded() const { return moment(slicesEnded_); }
  // The moment save phase C ended; none before.
  void markConsolidatedRunSaved() { consolidatedRunSaved_.store(Clock::now().time_since_epoch().count()); }
  std::optional<Clock::time_point> consolidatedRunSaved() const { return moment(consolidatedRunSaved_); }

  // Adds the time from its making to its end to a phase.
  class Scope {
  public:
    Scope(ImportPhaseTimes* times, Phase phase) : times_(times), phase_(phase), start_(Clock::now()) {}
    ~Scope() {
      if (times_ != nullptr) times_->add(phase_, Clock::now() - start_);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    ImportPhaseTimes* times_;
    Phase phase_;
    Clock::time_point start_;
  };

private:
  static std::optional<Clock::time_point> moment(const std::atomic<Clock::rep>& marked) {
    const Clock::rep at = marked.load();
    if (at == 0) return std::nullopt;
    return Clock::time_point(Clock::duration(at));
  }

  std::array<std::atomic<std::int64_t>, numberOfPhases> nanoseconds_{};
  std::atomic<Clock::rep> slicesEnded_{0};
  std::atomic<Clock::rep> consolidatedRunSaved_{0};
};

}  // namespace tessivane
