// PrecursorSelectionFragmentTraces - chromatograms of m/z windows over the fragment spectra of a
// precursor selection, and the maximum of such a trace near a time.
//
// Each reads only the selection's fragment spectra, found through its fragment spectrum index, on
// the thread of its context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/extraction/ChromatographicDataPoints.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

class PrecursorSelection;

// (start time, summed intensity between x1 and x2) of the first and every steps-th following
// fragment spectrum of fragmentSpectraBetweenTimeAndTime (bounds in either order; steps below 1
// count as 1). maxYIndex receives the position of the first greatest point when that is above 0,
// maxYFragSpectrumID its spectrum's ID; both nullopt otherwise. Either may be null.
std::vector<XYPoint> fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
    PrecursorSelection& selection, double x1, double x2, double t1, double t2, std::int64_t steps,
    std::optional<std::size_t>* maxYIndex = nullptr, std::optional<ManagedObjectID>* maxYFragSpectrumID = nullptr);
// The traces of the first function (steps 1) of several ranges over one window, with the position
// of each one's first greatest point above 0: the window's spectra fetched once and each read once
// for all ranges, keeping no decoded points. One trace for each range, in their order.
struct FragmentChromatogramTrace {
  std::vector<XYPoint> points;
  std::optional<std::size_t> maxYIndex;
};
std::vector<FragmentChromatogramTrace> fragmentChromatogramTracesOfXRangesBetweenTimeAndTime(
    PrecursorSelection& selection, std::span<const XBounds> ranges, double t1, double t2);
// Ranges traced over a time window (bounds in either order), for
// fragmentChromatogramTracesInTimeWindows.
struct FragmentRangesInTimeWindow {
  std::vector<XBounds> ranges;
  double t1 = 0;
  double t2 = 0;
};
// The traces of fragmentChromatogramTracesOfXRangesBetweenTimeAndTime for several windows, each
// with ranges of its own: the spectra of all windows fetched at once and each read once for all
// the windows that cover it. For each request its traces, in the order of the requests.
std::vector<std::vector<FragmentChromatogramTrace>> fragmentChromatogramTracesInTimeWindows(
    PrecursorSelection& selection, std::span<const FragmentRangesInTimeWindow> requests);
// The extracted chromatogram of a range list over the fragment spectra from the one running at
// the earlier time to the one running at the later time, both included (negative times count as
// 0). Steps (0 counts as 1) thin out only windows of more than 2000 spectra, which are read in
// batches of 1000 in private child contexts reset after each batch. nullopt for an empty range
// list or a selection without fragment spectra, and when a spectrum or batch of the window cannot
// be read (noted as the context's read error): never the points of a shorter window.
std::optional<ChromatographicDataPoints> chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
    PrecursorSelection& selection, std::span<const IsotopePeakExtension> ranges, double t1, double t2,
    std::int64_t steps);
// Range lists extracted over a time window, for chromatographicFragmentDataPointsInTimeWindows.
struct FragmentRangeListInTimeWindow {
  std::vector<IsotopePeakExtension> ranges;
  double t1 = 0;
  double t2 = 0;
};
// For each request what chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps
// answers for it with steps 1, in the order of the requests: the spectra of all windows fetched at
// once and each read once for all the windows that cover it, keeping no decoded points. Windows
// of more than 2000 spectra, and all windows when a spectrum cannot be read, are read alone.
std::vector<std::optional<ChromatographicDataPoints>> chromatographicFragmentDataPointsInTimeWindows(
    PrecursorSelection& selection, std::span<const FragmentRangeListInTimeWindow> requests);
// The greatest point of mz's fragment trace within 3 peak widths of time; without one, time with
// the trace's value interpolated there. (0, 0) without chromatogram.
XYPoint maximumInFragmentChromatogramOfXNearX2(PrecursorSelection& selection, double mz, double time);

}  // namespace tessivane
