// AlignmentTraceMatching - finds the fingerprint of a reference chromatogram again in another
// chromatogram: each reference trace is correlated with the chromatogram's trace in a window that
// follows the drift found so far (the median of the last five shifts), and every match becomes an
// anchor (m/z, matched time, m/z, reference time).
//
// Used on the queue of the chromatograms' context.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "numerics/XYValues.h"
#include "stored/groups/AlignmentAnchor.h"
#include "operations/AlignmentFingerprint.h"

namespace tessivane {

class Chromatogram;

inline constexpr double alignmentRelativeXShift = 0.25;
inline constexpr std::size_t alignmentRecentShifts = 5;

// The running time shift of a search: the lower middle of the last five shifts, sorted.
class AlignmentDrift {
public:
  double shift() const { return shift_; }
  void addShift(double shift);

private:
  std::deque<double> recent_;
  double shift_ = 0.0;
};

// The lag of the best match of trace against reference (the shift at the first maximum of their
// correlation profile); none when the traces do not overlap or correlate nowhere.
std::optional<double> alignmentLagOfTraces(const XYValues& referenceTrace, const XYValues& trace);

// The anchors of chromatogram against reference in ascending reference time; none when the data
// sets are empty. Data sets of peptides whose identification no longer exists are skipped (they
// still count as positions). The reference itself pairs each time with itself. progress hears one
// step per data set that was not skipped.
std::optional<std::vector<AlignmentAnchor>> alignChromatogramToReference(
    Chromatogram& chromatogram, Chromatogram& reference, std::vector<AlignmentReferenceDataSet> dataSets,
    const AlignmentProgress& progress);

}  // namespace tessivane
