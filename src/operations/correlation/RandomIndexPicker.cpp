// RandomIndexPicker - uniform random picks of positions.
#include "operations/correlation/RandomIndexPicker.h"

namespace tessivane {
namespace {

// Both bounds are inclusive, so count 3 gives 0, 1 or 2. The count must be at least 1, as 0 - 1
// would wrap to the largest size_t.
std::size_t uniformPositionBelow(std::mt19937_64& generator, std::size_t count) {
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(generator);
}

}  // namespace

RandomIndexPicker::RandomIndexPicker() : generator_(std::random_device{}()) {}

// A fixed seed makes the sequence of picks repeatable.
RandomIndexPicker::RandomIndexPicker(std::uint64_t seed) : generator_(seed) {}

std::pair<std::size_t, std::size_t> RandomIndexPicker::pickPair(std::size_t firstCount, std::size_t secondCount) {
  // Held over both draws, so threads sharing the picker cannot interleave within a pair.
  std::lock_guard lock(mutex_);
  const std::size_t first = uniformPositionBelow(generator_, firstCount);
  return {first, uniformPositionBelow(generator_, secondCount)};
}

}  // namespace tessivane
