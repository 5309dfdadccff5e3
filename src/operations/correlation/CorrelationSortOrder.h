// CorrelationSortOrder - the one way the correlation orders its arrays: a stable sort in place by a
// single key, ascending or descending, compared with the key's less-than. Elements with equal keys
// keep the order they had; there is never a second key. Later steps rely on it: they take the first
// element as the best one or cut an array after its first few.
//
// The orders in use (key, direction):
//   noise table entries               time                                   ascending
//   the windows' correlation results  their largest correlation count        descending
//   CorrelationTimePoint              number of correlatedFragmentPeaks      descending
//   CorrelationTimePoint              timePoint                              ascending
//   ChromatographicFragmentPeak       centroidedPeak.x                       ascending
//   precursor candidates              curve distance                         ascending
//   precursor candidates              intensity                              descending
//   CorrelatedPrecursor               precursorMZ                            ascending
//   CorrelatedPrecursor               number of correlatedFragmentIDs        descending
//   CorrelatedPrecursorList           correlationTimePoint.timePoint         ascending
//   CorrelatedPrecursorList           maxNumOfPrecFragCorrelations           descending
#pragma once

#include <algorithm>
#include <functional>
#include <ranges>

namespace tessivane {

enum class SortDirection { ascending, descending };

// Sorts elements stably by keyOf(element). With NaN keys the order of the others is unspecified.
template <std::ranges::random_access_range Elements, typename KeyOf>
void stableSortByKey(Elements&& elements, KeyOf keyOf, SortDirection direction) {
  using Element = std::ranges::range_value_t<Elements>;
  if (direction == SortDirection::ascending)
    std::ranges::stable_sort(elements, [&keyOf](const Element& a, const Element& b) {
      return std::invoke(keyOf, a) < std::invoke(keyOf, b);
    });
  else
    std::ranges::stable_sort(elements, [&keyOf](const Element& a, const Element& b) {
      return std::invoke(keyOf, b) < std::invoke(keyOf, a);
    });
}

}  // namespace tessivane
