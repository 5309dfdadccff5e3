// TraceRecalculation - how the shown trace or spectrum is derived again from its source, read from
// its second range (startX2, endX2): for a chromatogram trace, minus the largest single-precision
// value names the base peak trace, plus it the total ion trace, 0 and 0 the empty trace, and any
// other range an extracted-ion trace of that m/z range (around the middle of its time range when
// that range is no wider than the uncertainty plus the user's chromatogram width); for an MS1
// spectrum, the time range it was summed over.
#pragma once

#include <optional>
#include <variant>

namespace tessivane {

struct RecalculationInput {
  bool isChromatogramTrace = false;  // a ChromatogramSpectrum or subclass
  bool isExactlySpectrum = false;    // exactly an MS1 Spectrum
  double startX2 = 0.0;
  double endX2 = 0.0;
  double startX = 0.0;  // the trace's time range
  double endX = 0.0;
  double uncertaintyAtEndX = 0.0;
  double widthOfChromatogram = 0.0;  // the user default, 0 for the whole run
};

struct BasePeakTrace {};
struct TotalIonTrace {};
struct EmptyTrace {};
struct ExtractedIonTrace {
  double fromX = 0.0;
  double toX = 0.0;
  std::optional<double> aroundTime;
};
struct SumOfSpectra {
  double fromTime = 0.0;
  double toTime = 0.0;
};
struct NoRecalculation {};

using Recalculation = std::variant<NoRecalculation, BasePeakTrace, TotalIonTrace, EmptyTrace, ExtractedIonTrace, SumOfSpectra>;

Recalculation recalculationFor(const RecalculationInput& input);

}  // namespace tessivane
