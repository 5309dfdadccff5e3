// WorkSlicing - consecutive slices of n items.
#include "tessivane/operations/WorkSlicing.h"

#include <algorithm>

namespace tessivane {

// Cuts n items into consecutive slices that cover each item once; 10 items with a minimum of 3 and
// at most 8 slices give 4 slices of 3, 3, 3 and 1.
std::vector<WorkSlice> workSlices(std::size_t n, std::size_t minimumSliceSize, std::size_t maximumSlices) {
  if (n == 0) return {};
  const std::size_t minimum = std::max<std::size_t>(minimumSliceSize, 1);
  const std::size_t sliceCount = std::min(std::max<std::size_t>(maximumSlices, 1), (n - 1) / minimum + 1);
  // Rounded up, so fewer slices than sliceCount can result: 5 items in at most 4 slices give 2, 2
  // and 1.
  const std::size_t sliceSize = (n - 1) / sliceCount + 1;
  std::vector<WorkSlice> slices;
  for (std::size_t first = 0; first < n; first += sliceSize) slices.push_back({first, std::min(sliceSize, n - first)});
  return slices;
}

}  // namespace tessivane
