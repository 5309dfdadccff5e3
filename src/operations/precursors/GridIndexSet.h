// GridIndexSet - a set of grid indices of a spectrum model's m/z axis, kept as sorted, merged
// closed ranges, so that testing an index is one binary search.
#pragma once

#include <cstdint>
#include <vector>

namespace tessivane {

class GridIndexSet {
public:
  void add(std::uint64_t first, std::uint64_t last);
  bool contains(std::uint64_t index) const;
  bool empty() const { return ranges_.empty(); }

private:
  struct Range {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
  };
  std::vector<Range> ranges_;  // sorted, disjoint and not touching
};

}  // namespace tessivane
