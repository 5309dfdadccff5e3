// FragmentPeaksAtTimePoint - the chromatographic peaks of the marker fragments that really elute at
// a correlation time point, found in two steps that the check of the correlation quality runs one
// after the other for each candidate time:
//
//  1. fragmentPeaksAtTime locates, in the noise-filtered chromatogram of every characterised
//     fragment still in its group, the peak nearest the time, centroids it, widens its range, and
//     keeps the peaks whose centroid lies within two of their own sampling steps of the median
//     centroid, ordered by centroid time (a stable order).
//  2. verifiedFragmentPeaks keeps those whose fragment m/z shows in the fragment spectrum where the
//     fragment is most intense: the most intense point within the spectrum model's peak width w of
//     the m/z lies at most w away. Peaks it cannot check go, with a diagnostic line on standard
//     output where the cause is the spectrum (the texts below).
//
// Both work in the worker's context that they are handed: the marker fragment group is fetched
// there, the fragment spectra in the chromatogram's context, which is the same one when the stage
// calls them. Call them on the worker's thread, outside the blocks of its context: a private
// context runs its blocks on its own queue. Neither throws; what cannot be done drops a peak or
// empties the answer. Reads of a fragment chromatogram are bounded by its own number of points.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"
#include "operations/correlation/ChromatographicFragmentPeak.h"
#include "operations/correlation/CoincidencePeakModel.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/FragmentCharacteristics.h"

namespace tessivane {

class Chromatogram;
class SpectrumModel;

inline constexpr std::string_view noFragmentSpectrumIDDiagnostic = "No fragment spectrum ID found to check the mz value";
inline constexpr std::string_view noFragmentSpectrumDiagnostic = "No fragment spectrum found to check the mz value";
inline constexpr std::string_view noFragmentSpectrumPeaksDiagnostic =
    "No peaks found in the fragment spectrum at the maximum chromatographic value";
inline constexpr std::string_view fragmentMzBeyondToleranceDiagnostic = "Fragment mz value found but beyond tolerance";

// How many of its own sampling steps a peak's centroid may lie from the median centroid.
inline constexpr double fragmentPeakMedianSteps = 2.0;

// The centroid of the points in range (cut to the points): x the intensity-weighted mean time, y
// the summed intensity; (0, 0) for an empty range or a sum of exactly 0.
XYPoint intensityWeightedCentroid(std::span<const XYPoint> points, IndexRange range);

// The axis index nearest time: (time - startX) / deltaX rounded to the nearest integer, halves away
// from zero. None for a step that is not a positive finite number, and for a time that rounds to
// an index before the axis or to none that a chromatogram could have.
std::optional<std::size_t> correlationAxisIndexNearTime(double time,
                                                        const FraChroCorrelationOperation::ChromatogramAxisParameters& axis);

// The peaks of the given fragments near axis index (no look at their group): each located by the
// peak model, centroided over its own range, skipped when not found or when the centroid is
// (0, 0); its range widened by a quarter of its length before it and to one and a half times its
// length, cut to the chromatogram. Then sorted stably by centroid time and filtered against the
// median: the centroid of the peak at index floor(n / 2); a peak whose chromatogram has fewer than
// two points, or whose centroid lies more than fragmentPeakMedianSteps of its own first sampling
// step from it, goes.
std::vector<ChromatographicFragmentPeak> fragmentPeaksNearIndex(std::size_t index,
                                                                std::span<const FragmentCharacteristics> characteristics,
                                                                const CoincidencePeakModel& peakModel);

// fragmentPeaksNearIndex at the axis index of time for the characteristics whose fragment is still
// in the group that the first one names, read in context. Empty without characteristics, without
// a context, without that group or without an index.
std::vector<ChromatographicFragmentPeak> fragmentPeaksAtTime(
    ManagedObjectContext* context, double time, std::span<const FragmentCharacteristics> characteristics,
    const CoincidencePeakModel& peakModel, const FraChroCorrelationOperation::ChromatogramAxisParameters& axis);

// The peaks (in their order) whose fragment m/z is confirmed in their fragment spectrum, with w the
// peak width spectrumModel gives at the m/z, their fragments read in context. Silently dropped: every
// peak without a context, a peak whose group or marker fragment is gone. Dropped with their line: no spectrum ID, no
// such spectrum, no point within mz +- w, a most intense point more than w away. Empty when the
// chromatogram belongs to no context.
std::vector<ChromatographicFragmentPeak> verifiedFragmentPeaks(ManagedObjectContext* context,
                                                               std::vector<ChromatographicFragmentPeak> peaks,
                                                               const Chromatogram& chromatogram,
                                                               const SpectrumModel& spectrumModel);

}  // namespace tessivane
