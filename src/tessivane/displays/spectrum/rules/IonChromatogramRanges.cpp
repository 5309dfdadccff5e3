/*
 * Checks the whole list before converting it, so one non-primitive drawing voids the result
 * instead of shortening it. An empty list gives an empty vector, not nullopt.
 */
#include "tessivane/displays/spectrum/rules/IonChromatogramRanges.h"

#include <algorithm>

namespace tessivane::IonChromatogramRanges {

std::optional<std::vector<Interval>> rangesOfRegions(const std::vector<SelectedRegion>& regions) {
  if (std::any_of(regions.begin(), regions.end(), [](const SelectedRegion& region) { return !region.isPrimitive; }))
    return std::nullopt;
  std::vector<Interval> ranges;
  for (const SelectedRegion& region : regions)
    if (region.pathBounds) ranges.push_back(Interval{region.pathBounds->x, region.pathBounds->width});
  return ranges;
}

}  // namespace tessivane::IonChromatogramRanges
