// WorkSlicing - consecutive slices of n items, and items dealt to them by key.
#include "operations/WorkSlicing.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace tessivane {

std::vector<WorkSlice> workSlices(std::size_t n, std::size_t minimumSliceSize, std::size_t maximumSlices) {
  // Also keeps n - 1 below from wrapping round.
  if (n == 0) return {};
  const std::size_t minimum = std::max<std::size_t>(minimumSliceSize, 1);
  // Both divisions round up: n = 52 with a minimum of 25 gives 3 slices of size 18, cut as 18, 18
  // and 16.
  const std::size_t sliceCount = std::min(std::max<std::size_t>(maximumSlices, 1), (n - 1) / minimum + 1);
  const std::size_t sliceSize = (n - 1) / sliceCount + 1;
  std::vector<WorkSlice> slices;
  for (std::size_t first = 0; first < n; first += sliceSize) slices.push_back({first, std::min(sliceSize, n - first)});
  return slices;
}

std::vector<std::vector<std::size_t>> dealtByKey(std::span<const double> keys, std::span<const WorkSlice> cuts) {
  std::vector<std::size_t> byKey(keys.size());
  std::iota(byKey.begin(), byKey.end(), std::size_t{0});
  // Stable, so items with equal keys stay in index order.
  std::ranges::stable_sort(byKey, std::less<>(), [&](std::size_t item) { return keys[item]; });
  std::vector<std::vector<std::size_t>> shares(cuts.size());
  for (std::size_t k = 0; k < cuts.size(); ++k) shares[k].reserve(cuts[k].count);
  std::size_t next = 0;
  // Deals in turn, passing over full shares. The counts of cuts must add up to at least the number
  // of keys, or the search for a free share would not end. Keys 5, 1, 3 with counts 2 and 1 give
  // {1, 0} and {2}.
  for (std::size_t item : byKey) {
    while (shares[next].size() == cuts[next].count) next = (next + 1) % cuts.size();
    shares[next].push_back(item);
    next = (next + 1) % cuts.size();
  }
  return shares;
}

}  // namespace tessivane
