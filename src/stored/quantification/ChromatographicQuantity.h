// ChromatographicQuantity - what a quantification found for an ion: the quantity, where and over
// what it was measured, and the data and fitted peak it stands on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundations/ChromPeakModelParameters.h"
#include "foundations/Interval.h"
#include "stored/extraction/ChromatographicDataPoints.h"

namespace tessivane {

struct ChromatographicQuantity {
  double quantity = 0.0;                  // 0 until a quantity is found
  std::optional<double> relativeQuantity;  // relative peak height (quantification by reference)
  double determinedRetentionTime = 0.0;   // the retention time used
  // False until the peak was measured; determinedRetentionTime is then the time asked for.
  bool peakMeasured = false;
  std::optional<double> determinedPrecursorMZ;
  Interval integrationRange;  // the m/z range extracted; (m/z, 0) until the peak is measured
  std::int64_t numberOfIsotopes = 1;
  std::optional<ChromatographicDataPoints> precursorChromatogramData;
  std::optional<Interval> quantityDeterminationRange;  // the time range the quantity covers
  std::optional<ChromPeakModelParameters> chromatographicPeakModelParameters;
  std::optional<std::string> selectionInfo;  // "%.2f±%.2f" per isotope range, joined by "; "
};

}  // namespace tessivane
