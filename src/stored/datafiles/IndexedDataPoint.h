// IndexedDataPoint - one stored point as its grid index and intensity, 16 bytes, laid out like
// the indexed point array (unsigned 64-bit grid index, then the intensity as a double).
#pragma once

#include <cstdint>

namespace tessivane {

struct IndexedDataPoint {
  std::uint64_t gridIndex = 0;
  double y = 0.0;
  friend bool operator==(const IndexedDataPoint&, const IndexedDataPoint&) = default;
};

static_assert(sizeof(IndexedDataPoint) == 16, "indexed point data is consecutive (index, y) pairs");

}  // namespace tessivane
