// RandomIndexPicker - uniform random picks of positions in collections, from a generator that is
// seeded for reproducible runs (tests, benchmarks) or from the system's entropy. Thread-safe: the
// picks of one call are drawn together, so that a seeded picker hands out the same sequence of
// picks whichever threads ask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>
#include <utility>

namespace tessivane {

class RandomIndexPicker {
public:
  // Seeded from the system's entropy.
  RandomIndexPicker();
  explicit RandomIndexPicker(std::uint64_t seed);

  // A position below firstCount, then one below secondCount, each uniform; both counts above 0.
  std::pair<std::size_t, std::size_t> pickPair(std::size_t firstCount, std::size_t secondCount);

private:
  std::mutex mutex_;
  std::mt19937_64 generator_;
};

}  // namespace tessivane
