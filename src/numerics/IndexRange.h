// IndexRange - a run of indexes (location, length) into value or point data, and the index that
// stands for "no position".
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace tessivane {

// The answer of searches that find nothing (the largest signed 64-bit value).
inline constexpr std::size_t notFound = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());

struct IndexRange {
  std::size_t location = 0;
  std::size_t length = 0;

  // One past the last index, saturating instead of wrapping.
  std::size_t end() const {
    return length > std::numeric_limits<std::size_t>::max() - location ? std::numeric_limits<std::size_t>::max()
                                                                        : location + length;
  }
  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

}  // namespace tessivane
