// ChromatogramTraceRules - the arithmetic of the chromatogram pane's traces: the time range a
// reconstruction covers, the order and the description of its m/z windows, the m/z range read from
// the chromatogram sheet, and the bands of linked spectra and trace windows. (Whether a new trace
// keeps the shown range is the spectrum pane's rule: ShownSpectrumRules.)
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// The time range of a reconstruction. Around a time point t with a positive chromatogram width w
// the range is w long and starts at t - w/2, or at 0 when w/2 > t; with a width of 0 or less (or
// one that is not a number) it is the run's time span. Without a time point (or one that is not a
// number) it is the time span, 0.5 longer when widenOpenSpan is set, so that the last spectrum
// is inside.
inline constexpr double openTimeSpanMargin = 0.5;
Interval reconstructionTimeRange(std::optional<double> timePoint, double widthOfChromatogram, Interval timeSpan,
                                 bool widenOpenSpan);

// The m/z windows sorted by their start, ascending; equal starts keep their order.
std::vector<Interval> sortedMzWindows(std::vector<Interval> windows);

// "%.2f±%.2f" of each window's centre and half width, the windows joined by "; " (C locale).
std::string selectionInfoOfWindows(std::span<const Interval> windows);

// The m/z range the chromatogram sheet asks for. The fields are the texts of the lower and upper
// m/z and of a peak maximum, read from their leading number (text that is no number, or a value
// that is not finite, reads as 0); gridStart is the first m/z of the run's spectrum model (0
// without one); peakExtension the model's extension (start, width) of a peak with its maximum at
// an m/z, none where it has none.
struct PanelFields {
  std::string_view lowerMz;
  std::string_view upperMz;
  std::string_view peakMz;
};
struct MzRange {
  double lower = 0.0;
  double upper = 0.0;
  friend bool operator==(const MzRange&, const MzRange&) = default;
};
inline constexpr double panelMinimumWidth = 0.1;
template <typename PeakExtension>
MzRange panelMzRange(const PanelFields& fields, double gridStart, PeakExtension&& peakExtension);
// The same with the peak's extension looked up already (none when the peak field asks for none).
MzRange panelMzRangeFromFields(const PanelFields& fields, double gridStart, std::optional<Interval> extensionOfPeak);
// The value of a sheet field: its leading number, 0 for text or a value that is not finite.
double panelFieldValue(std::string_view text);

// The empty trace the chromatogram sheet's choice starts with: four points over the run from the
// first spectrum's time to the last one's end (one minute longer when they are equal; 0 to 1
// without spectra), with the intensities 1, 0.001, 0.001 and 1, the inner two at 1 % of the span
// from the ends. The spectrum pane recognises it as its placeholder (isPlaceholderSpectrum).
std::vector<XYPoint> emptyPanelTracePoints(std::optional<double> firstTime, std::optional<double> lastTime);

// The band of a linked spectrum in a chromatogram pane, or of a trace's m/z window in a spectrum
// pane: the range from start over width (in data units), at least minimumWidth wide (a narrower
// range, also one of negative width, gets a band of minimumWidth centred on its middle), over the
// whole shown intensity range.
Rect linkBandRect(double start, double width, const Rect& shown, double minimumWidth);
// The time band of a spectrum from start to end; an end below the start is raised to it. (The
// narrowest band, in points, is the map's: MapMarkerGeometry's minimumBandPoints.)
Rect timeBandRect(double start, double end, const Rect& shown, double minimumWidth);

template <typename PeakExtension>
MzRange panelMzRange(const PanelFields& fields, double gridStart, PeakExtension&& peakExtension) {
  const double peak = panelFieldValue(fields.peakMz);
  std::optional<Interval> extension;
  if (!fields.peakMz.empty() && peak > 0.0) extension = peakExtension(peak);
  return panelMzRangeFromFields(fields, gridStart, extension);
}

}  // namespace tessivane
