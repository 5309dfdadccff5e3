// PeakScan - the peaks of a drawn curve that get automatic labels, and the text of such a label.
// The curve is scanned once in windows as wide as a label, each beginning at the point after the one
// before; the highest point of a window (the first on ties) is a peak when it stands strictly above
// both its neighbours.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

// The indexes of the peaks of points (ascending in x) for labels labelWidth wide in data units, in
// ascending order. The first and the last point are never peaks; fewer than three points have none.
std::vector<std::size_t> labelledPeaks(std::span<const XYPoint> points, double labelWidth);

// "(x; y)" with both texts, the one given alone, none without either.
std::optional<std::string> peakLabelText(const std::optional<std::string>& xText,
                                         const std::optional<std::string>& yText);

}  // namespace tessivane
