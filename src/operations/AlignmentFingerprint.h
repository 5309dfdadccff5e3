// AlignmentFingerprint - the fingerprint of a reference chromatogram that the retention-time
// alignment searches in the other chromatograms of a group: short extracted-ion traces spread over
// the reference's elution time, taken at identified peptides or at the base peaks of its most
// intense spectra.
//
// Used on the queue of the reference chromatogram's context. Walks over long runs turn the spectra
// they read back into faults, so memory stays flat.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYValues.h"
#include "operations/ErrorCodes.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/ChromatographicDataPoint.h"
#include "stored/extraction/ChromatographicDataPoints.h"

namespace tessivane {

class Chromatogram;
class PeptideID;

// One trace of the fingerprint: of an identified peptide (peptideIDID) or of a base peak (point),
// with the reference's trace around it and its reference time.
struct AlignmentReferenceDataSet {
  std::optional<ManagedObjectID> peptideIDID;
  std::optional<ChromatographicDataPoint> chromatographicDataPoint;
  XYValues chromatographicData;
  double time = 0.0;
};

inline constexpr int alignmentFingerprintWindows = 20;
inline constexpr std::size_t alignmentTracesPerWindow = 4;
inline constexpr double alignmentEarlyTraceHalfWidth = 20.0;  // of the first five traces
inline constexpr double alignmentTraceHalfWidth = 10.0;
inline constexpr std::uint64_t alignmentSamplingSteps = 2;
inline constexpr double alignmentBasePeakThreshold = 0.5;
// The m/z range taken where the spectrum model gives no peak extension: 0.05 below, 0.1 wide.
inline constexpr double alignmentFallbackMzBelow = 0.05;
inline constexpr double alignmentFallbackMzWidth = 0.1;

inline constexpr std::int64_t tooFewSpectraErrorCode = OperationsErrorCodes::code("alignmentTooFewSpectra");
inline constexpr std::int64_t elutionStartErrorCode = OperationsErrorCodes::code("elutionStartNotDetermined");

// The trace half-width at position (from 0) in the fingerprint or in a search.
double alignmentTraceHalfWidthAt(std::size_t position);

// What a progress indicator hears: one step per trace.
using AlignmentProgress = std::function<void(double)>;

// Up to 82 peptides of the reference's search result: the first by retention time, at most four
// of the highest precursor intensity from each of 20 windows over the elution time, and the last.
// With one peptide or none, all of them.
std::vector<PeptideID*> extractReferencePeptideIDs(Chromatogram& reference);

// The base peaks of the spectrum at the elution start and of the four most intense spectra of
// each of 20 windows after it. Error 55 for fewer than two spectra, 54 when no spectrum starts at
// or after the elution start.
[[nodiscard]] Expected<std::vector<ChromatographicDataPoint>> extractReferencePoints(Chromatogram& reference);

// The traces of the reference at the peptides (at the points), in ascending time, read in one walk
// over its spectra; an item whose trace cannot be extracted is left out (all of them when the
// reference cannot be read). progress hears one step per item.
std::vector<AlignmentReferenceDataSet> referenceDataSetsForPeptideIDs(Chromatogram& reference,
                                                                       std::vector<PeptideID*> peptides,
                                                                       const AlignmentProgress& progress);
std::vector<AlignmentReferenceDataSet> referenceDataSetsForPoints(Chromatogram& reference,
                                                                  std::vector<ChromatographicDataPoint> points,
                                                                  const AlignmentProgress& progress);

// The neutral mass and charge a peptide's trace is extracted for: the calculated mass, else charge
// x (m/z - proton mass); a charge below 2 is recomputed from mass and m/z.
std::pair<double, std::int64_t> alignmentPeptideMassAndCharge(const PeptideID& peptide);

// The range list of a peptide's trace in run (its isotope peaks); none when it has none.
std::optional<MzRangeList> alignmentPeptideRanges(Chromatogram& run, const PeptideID& peptide);
// The range of a base peak at mz in run: the spectrum model's peak extension at half height, else
// the fallback range.
MzRangeList alignmentBasePeakRanges(Chromatogram& run, double mz);

}  // namespace tessivane
