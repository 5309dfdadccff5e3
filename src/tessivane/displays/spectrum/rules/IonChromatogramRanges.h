// IonChromatogramRanges - the m/z ranges a multiple-ion chromatogram is made of: one per region
// selected in a spectrum pane, in the order of the selection layer, each (lower m/z, width).
#pragma once

#include <optional>
#include <vector>

#include "foundations/Interval.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::IonChromatogramRanges {

// One drawing of the selection layer: whether it is a drawn primitive, and the data bounds of its
// path when its graphic is one.
struct SelectedRegion {
  bool isPrimitive = true;
  std::optional<Rect> pathBounds{};
};

// The ranges of the regions whose graphic is a path, in order; regions of another graphic are left
// out. None when any drawing is not a primitive (the layer is not one of selections).
std::optional<std::vector<Interval>> rangesOfRegions(const std::vector<SelectedRegion>& regions);

}  // namespace tessivane::IonChromatogramRanges
