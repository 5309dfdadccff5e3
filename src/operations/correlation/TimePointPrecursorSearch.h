// TimePointPrecursorSearch - the intact ions that may have produced the fragments coinciding at a
// correlation time point: the fragments' combined peak shape curve is built (moving the time point
// to its apex), the MS1 spectrum at the apex is summed with its two neighbours in memory, its
// candidates inside the fragments' precursor selection window are found, and a bounded, ranked
// subset becomes new CorrelatedPrecursor values naming every fragment of the time point.
//
// Runs on a worker thread inside a block of that thread's context (the context that the first
// fragment's environment answers); stores nothing: the caller attaches the values to its lists.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "operations/ErrorCodes.h"
#include "operations/correlation/PrecursorCandidateSearch.h"
#include "operations/correlation/TransientSummedSpectrum.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/markers/CorrelatedPrecursor.h"

namespace tessivane {

class Chromatogram;
class Spectrum;
struct CorrelationTimePoint;

// The code, in "Tessivane_Error", of a candidate search that failed.
inline constexpr std::int64_t precursorSearchErrorCode = OperationsErrorCodes::code("precursorSearchFailed");
inline constexpr std::string_view precursorSearchErrorMessage =
    "Error when determining potential precursor ions. Reason: ";
// The error 160 of a candidate search that failed for reason: the message above, then reason's.
Error precursorSearchError(const Error& reason);

// The candidates in the order of the search when there are at most maxNumOfPrecursors; else the
// ceil(max / 2) nearest shapes (by curve distance, ascending), then, up to max in all, the most
// intense of the others whose distance is below twice the smallest (a distance that is no number
// never is). Both sorts are stable.
std::vector<PrecursorCandidate> keptPrecursorCandidates(std::vector<PrecursorCandidate> candidates,
                                                        std::int64_t maxNumOfPrecursors);

// The spectrum summed with its former and next spectrum over its own m/z range, in memory; nullopt
// (and the spectrum is searched alone) when it lacks a neighbour with a time or its m/z range, or
// the sum cannot be formed (logged).
std::optional<TransientSummedSpectrum> spectrumSummedWithNeighbours(Chromatogram& run, const Spectrum& spectrum);

// The search at the time point over the MS1 spectra of the run chromatogramID, read in context (the
// candidates refer to it); the curve's axis is startX, deltaX (endX unused); noiseIntensity is the
// candidates' trace threshold. Empty without peaks, a context, the precursor selection, fragment group or run, a curve
// or a spectrum at the apex. Whenever the curve is built the time point takes its apex time, also
// when the search then fails: a failing candidate search is the error 160 with the reason appended.
[[nodiscard]] Expected<CorrelatedPrecursorArray> searchPrecursors(ManagedObjectContext* context,
                                                                  CorrelationTimePoint& timePoint,
                                                                  const ManagedObjectID& chromatogramID,
                                                                  std::int64_t maxNumOfPrecursors, double startX,
                                                                  double endX, double deltaX, double noiseIntensity);

}  // namespace tessivane
