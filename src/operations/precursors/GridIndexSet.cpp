// GridIndexSet - grid indices as merged closed ranges.
#include "operations/precursors/GridIndexSet.h"

#include <algorithm>

namespace tessivane {

void GridIndexSet::add(std::uint64_t first, std::uint64_t last) {
  if (last < first) std::swap(first, last);
  // The ranges that overlap or touch [first, last] merge with it.
  auto begin = std::ranges::lower_bound(ranges_, first, {}, [](const Range& range) {
    return range.last == UINT64_MAX ? range.last : range.last + 1;
  });
  auto end = begin;
  while (end != ranges_.end() && (last == UINT64_MAX || end->first <= last + 1)) {
    first = std::min(first, end->first);
    last = std::max(last, end->last);
    ++end;
  }
  const auto at = ranges_.erase(begin, end);
  ranges_.insert(at, Range{first, last});
}

bool GridIndexSet::contains(std::uint64_t index) const {
  auto range = std::ranges::lower_bound(ranges_, index, {}, &Range::last);
  return range != ranges_.end() && range->first <= index;
}

}  // namespace tessivane
