// MarkerCorrelationTimes - the correlation-based elution times of a molecular marker, one entry per
// chromatogram, and their stored form: an array of dictionaries with "chromatogramURIString" and
// "correlationBasedTime".
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

struct MarkerCorrelationTime {
  std::string chromatogramURIString;
  double correlationBasedTime = 0;
  friend bool operator==(const MarkerCorrelationTime&, const MarkerCorrelationTime&) = default;
};
using MarkerCorrelationTimes = std::vector<MarkerCorrelationTime>;

Data archivedMarkerCorrelationTimes(const MarkerCorrelationTimes& times);
// The entries read back; an error for damaged bytes or an entry without a URI string and a number.
[[nodiscard]] Expected<MarkerCorrelationTimes> unarchivedMarkerCorrelationTimes(std::span<const std::uint8_t> bytes);

}  // namespace tessivane
