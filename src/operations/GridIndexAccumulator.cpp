// GridIndexAccumulator - a reusable dense array of sums at grid indexes.
#include "operations/GridIndexAccumulator.h"

#include <bit>

namespace tessivane {

// Keeps a dense array of sums beside a bitmap of touched indexes, which lets take find and clear
// the used entries without scanning every sum. The bitmap length is rounded up to whole words: 65
// indexes need two.
GridIndexAccumulator::GridIndexAccumulator(std::size_t length)
    : sums_(length, 0.0), touched_((length + wordBits - 1) / wordBits, 0) {}

GridIndexSums GridIndexAccumulator::take() {
  std::size_t count = 0;
  for (const std::uint64_t bits : touched_) count += static_cast<std::size_t>(std::popcount(bits));
  GridIndexSums taken;
  taken.indexes.reserve(count);
  taken.sums.reserve(count);
  for (std::size_t word = 0; word < touched_.size(); ++word) {
    // Each pass clears the lowest set bit, so indexes come out ascending; bit 3 of word 1 is index
    // 67.
    for (std::uint64_t bits = touched_[word]; bits != 0; bits &= bits - 1) {
      const std::size_t index = word * wordBits + static_cast<std::size_t>(std::countr_zero(bits));
      taken.indexes.push_back(static_cast<std::uint32_t>(index));
      taken.sums.push_back(sums_[index]);
      sums_[index] = 0.0;
    }
    touched_[word] = 0;
  }
  return taken;
}

}  // namespace tessivane
