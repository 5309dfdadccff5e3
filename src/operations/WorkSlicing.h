// WorkSlicing - how an operation cuts n items into consecutive slices that run in parallel: no
// more slices than it allows, and no slice smaller than its minimum unless there are fewer items.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace tessivane {

struct WorkSlice {
  std::size_t first = 0;  // the position of the slice's first item
  std::size_t count = 0;
  std::size_t end() const { return first + count; }
  friend bool operator==(const WorkSlice&, const WorkSlice&) = default;
};

inline constexpr std::size_t unlimitedSlices = std::numeric_limits<std::size_t>::max();

// k = min(maximumSlices, ceil(n / minimumSliceSize)) slices of ceil(n / k) items from the first
// on, the last cut at n; no slice starts at or beyond n, so there may be fewer than k. No items,
// no slices. A minimum or a maximum of 0 counts as 1.
std::vector<WorkSlice> workSlices(std::size_t n, std::size_t minimumSliceSize, std::size_t maximumSlices);

// The items dealt to slices of the sizes of cuts in turn, by ascending key (ties in item order):
// slice k takes the items of ranks k, k + slices, ... (passing over full slices), so that slices
// each working through their items in that order move side by side. Each slice's item positions,
// by ascending key. Requires: keys.size() is the sum of the cuts' counts.
std::vector<std::vector<std::size_t>> dealtByKey(std::span<const double> keys, std::span<const WorkSlice> cuts);

}  // namespace tessivane
