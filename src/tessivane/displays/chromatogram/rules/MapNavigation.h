// MapNavigation - which data rectangle a map shows for a request (m/z along x, retention time in
// minutes along y), and when a map follows the m/z range of a pane linked to it.
#pragma once

#include <functional>
#include <optional>

#include "foundations/Interval.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// What the run offers a request: its first spectrum's m/z range, its time span (0, duration) and the
// m/z uncertainty of the first spectrum at an m/z.
struct MapRunExtent {
  double startX = 0.0;
  double endX = 0.0;
  Interval timeSpan;
  // From the first to the last start time of the MS1 spectra: the run's own time range.
  Interval spectraTimes;
  std::function<double(double)> uncertaintyAt;
};

// The rectangle shown for a request from x0 to x1 and y0 to y1: m/z 0 to 0 stands for the first
// spectrum's range; the bounds are ordered; an m/z range narrower than the uncertainty at its upper
// end is widened upwards to it; equal times stand for the whole run (from 0 when the span starts
// before 1/30 minute; the spectra's own time range for a run without a duration). None for a
// request that is not finite.
std::optional<Rect> mapRequestBounds(double x0, double x1, double y0, double y1, const MapRunExtent& run);

// The whole run as zoomToDataBounds takes it for the zero rectangle: the first spectrum's m/z range
// over the time span.
Rect wholeRunMapBounds(const MapRunExtent& run);

// A map linked by "XAxis" or "XYAxis" follows the new m/z range of the pane it observes when it
// moved by more than the larger of 1.8 times the uncertainty at the new range's end and one view
// point in data units; answers the current bounds with the new m/z range, or none.
std::optional<Rect> followedMzBounds(const Rect& current, const Rect& observed, double uncertainty, double viewWidth);

}  // namespace tessivane
