// FragmentOverlayRules - the arithmetic of the fragment chromatograms that the precursor list group
// pane lays over a candidate's ion chromatogram: the time window around the list's retention time,
// the m/z windows of ions, whether a shown trace can be kept, the falling heights of the overlays,
// and the names of their data files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "foundations/Interval.h"

namespace tessivane {

namespace FragmentOverlayRules {

inline constexpr double timeWindowHalfWidth = 0.75;  // minutes either side of the retention time
inline constexpr double fragmentTraceMargin = 1.0;   // minutes beyond the time window
inline constexpr double defaultMzHalfWidth = 0.05;
inline constexpr double reuseStartTolerance = 0.1;   // m/z
inline constexpr double reuseWidthTolerance = 0.1;   // relative
inline constexpr double firstScaleFactor = 0.9;
inline constexpr double largestScaleStep = 0.2;
inline constexpr double scaleRange = 0.8;
// A trace needs at least two (time, intensity) points of 16 bytes.
inline constexpr std::size_t minimumTracePoints = 2;

struct TimeWindow {
  double from = 0;
  double to = 0;
  friend bool operator==(const TimeWindow&, const TimeWindow&) = default;
};

// retentionTime ± 0.75, cut at the run's time span (origin, length).
TimeWindow ionChromatogramTimeWindow(const Interval& timeSpan, double retentionTime);
// The window the fragment traces are measured over: 1.0 beyond the ion chromatogram's each side.
TimeWindow fragmentTraceTimeWindow(const TimeWindow& shown);

// mz ± 0.05.
Interval defaultMzWindow(double mz);
// The peak extension a spectrum model gives at mz, else the default window.
Interval mzWindow(const std::optional<Interval>& peakExtension, double mz);

// Whether a pane showing a trace of shownStart and shownWidth must reconstruct for window: the
// start differs by more than 0.1 or the width by more than 10 %. A difference that is not a number
// does not count.
bool needsReconstruction(double shownStart, double shownWidth, const Interval& window);

// The step between the heights of the overlays of fragmentCount fragments: 0 for one, else
// 0.8 / (count - 1), at most 0.2.
double scaleStep(std::size_t fragmentCount);
// The height of the overlay shown after shownBefore others of fragmentCount fragments: 0.9 less a
// step for each shown before (a fragment without a trace takes no step).
double scaleFactor(std::size_t fragmentCount, std::size_t shownBefore);

// "fragmentChromatogram-N", N the window's centre × 100 rounded half away from zero.
std::string fragmentTraceFileStem(const Interval& window);
// "c±h" of the window's centre and half width, two decimals each.
std::string fragmentTraceSelectionInfo(const Interval& window);

// How a fragment shows in the detection column for the selected candidate.
enum class Detection { none, correlated, notCorrelated };

}  // namespace FragmentOverlayRules
}  // namespace tessivane
