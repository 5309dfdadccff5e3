// GridIndexAccumulator - intensities added at the grid indexes of a spectrum model into one dense
// array, read back as the indexes that received any, in ascending order, which leaves the array
// zeroed for the next batch of spectra.
//
// A batch of a summed spectrum adds a few spectra across the whole grid; an array made and zeroed
// for each batch cost more than the adding itself. Reused, only the indexes touched are cleared.
//
// Threading: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessivane {

// The sums of a batch at the grid indexes that received intensity, in ascending index order.
struct GridIndexSums {
  std::vector<std::uint32_t> indexes;
  std::vector<double> sums;
};

class GridIndexAccumulator {
public:
  // Requires: length fits 32 bits (the summing limit keeps it far below).
  explicit GridIndexAccumulator(std::size_t length);

  std::size_t length() const { return sums_.size(); }

  // Requires: index < length(). Each index adds its intensities in the order of the calls.
  void add(std::size_t index, double y) {
    sums_[index] += y;
    touched_[index / wordBits] |= std::uint64_t{1} << (index % wordBits);
  }

  // The sums of the indexes added to since the last take, in index order; zeroes them.
  GridIndexSums take();

private:
  static constexpr std::size_t wordBits = 64;

  std::vector<double> sums_;
  std::vector<std::uint64_t> touched_;  // one bit per index
};

}  // namespace tessivane
