// ShownSpectrumRules - how a spectrum pane changes what it shows: whether the shown spectrum is the
// run's four-point placeholder, whether a spectrum covers the range shown so that the range is kept,
// the range a finished sum focuses on, and the file name of smoothed points.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "numerics/XYPoint.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// The placeholder's points are (x0, 1), (x1, 0.001), (x2, 0.001), (x3, 1); a spectrum is taken for
// it when it has exactly four points whose intensities differ from these by less than 0.001 in sum.
bool isPlaceholderSpectrum(std::span<const XYPoint> points);

// A spectrum from startX to endX covers the x range of the shown bounds.
bool coversShownRange(double startX, double endX, const Rect& shownBounds);

// The x range a finished sum shows: from start, at least 1.0 wide; none when either value is not a
// number or infinite (the sum is then shown whole).
struct FocusRange {
  double from = 0.0;
  double to = 0.0;
  friend bool operator==(const FocusRange&, const FocusRange&) = default;
};
inline constexpr double minimumFocusWidth = 1.0;
std::optional<FocusRange> focusRange(double start, double width);

// The name of a smoothed data file: the file's name cut before its first "_smoothed", then
// "_smoothed" and the old extension ("s12.dat" and "s12_smoothed.dat" give "s12_smoothed.dat").
std::string smoothedDataFileName(std::string_view fileName);

}  // namespace tessivane
