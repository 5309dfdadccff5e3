// ChromatographicPeakMatch - how well the chromatographic trace of each peak of a spectrum matches
// a reference trace: each trace is scaled to the reference's area over the compared stretch, and
// the remaining differences are ranked from best match to worst.
//
// The functions read the spectrum and ask the source for traces on the caller's thread (the
// spectrum's context queue).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "stored/ErrorCodes.h"

namespace tessivane {

class SpectrumSingle;

struct ChromatographicPeakMatch {
  std::vector<double> curveDistances;  // ascending; the largest is 1.0 unless all are 0
  std::vector<double> xValues;         // the m/z of the peak of each distance, in the same order
};

// nullopt where a spectrum has no answer at all; else the match or the error that stopped it.
using ChromatographicPeakMatchAnswer = std::optional<Expected<ChromatographicPeakMatch>>;

// The error of a fragment spectrum whose run does not fragment in parallel.
inline constexpr std::int64_t missingParallelFragmentationErrorCode =
    StoredErrorCodes::code("missingParallelFragmentation");
Error missingParallelFragmentationError();

// What differs between the kinds of spectra: the m/z window of a peak, and the trace of such a
// window over a time span (t1 to t2, one point per spectrum).
struct PeakTraceSource {
  std::function<std::optional<Interval>(double x)> peakExtensionAtX;
  std::function<std::vector<XYPoint>(double x1, double x2, double t1, double t2)> traceFromXToXBetweenTimeAndTime;
};

// The sum of |reference intensity - trace intensity x scale| over the reference points from the
// last one at or before the trace's start (the first when the trace starts no later) to the last
// one at or before its end (the last when it ends no earlier). The trace is interpolated linearly at
// each reference time, 0 outside it; scale makes the compared trace's sum equal the reference's
// (1 when the trace sums to 0). 0 when nothing is compared. Both in ascending time.
double curveDistanceOfTraceToReference(std::span<const XYPoint> reference, std::span<const XYPoint> trace);

// Sorts distances ascending with their m/z values and divides them by the largest when that is
// above 0.
[[nodiscard]] Expected<ChromatographicPeakMatch> rankedPeakMatch(std::vector<double> distances,
                                                                 std::vector<double> xValues);

// The distance of each centroid of the whole spectrum whose peak has an extension: its window's
// trace over the reference's time span against the reference. Requires: a non-empty reference.
// Error: the centroiding's.
[[nodiscard]] Expected<ChromatographicPeakMatch> chromatographicPeakMatchOfSpectrum(const SpectrumSingle& spectrum,
                                                                                    std::span<const XYPoint> reference,
                                                                                    const PeakTraceSource& source);

}  // namespace tessivane
