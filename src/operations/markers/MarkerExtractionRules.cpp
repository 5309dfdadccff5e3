// MarkerExtractionRules - time windows, m/z ranges, precursor assignment and slice sizes of the
// marker characterisation.
#include "operations/markers/MarkerExtractionRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {

Interval markerChromatogramTimeWindow(Interval timeSpan, double retentionTime, double width) {
  if (retentionTime == 0 || width == 0 || !std::isfinite(width) || !std::isfinite(retentionTime)) return timeSpan;
  // In a run from 0 to 60 with width 4, a retention time of 1 starts at 0 and still gets the full
  // 4, while 59 gives 57 to 61, past the run's end.
  const double start = std::max(timeSpan.location, std::max(0.0, retentionTime - width / 2));
  return {start, std::min(timeSpan.length, width)};
}

FragmentTimeWindow fragmentChromatogramTimeWindow(Interval timeSpan, double retentionTime, double width) {
  // The negated comparison also sends a NaN retention time to the whole run.
  if (!(retentionTime <= timeSpan.end()) || timeSpan.location > retentionTime) return {timeSpan, true};
  if (retentionTime == 0 || width == 0 || !std::isfinite(width)) return {timeSpan, false};
  const double start = std::max(timeSpan.location, retentionTime - width / 2);
  // For a run from 0 to 60, retention time 59 and width 4, the start is 57 and the length is cut
  // from 4 to 3.
  const double length = start + width > timeSpan.end() ? timeSpan.end() - start : width;
  return {{start, length}, false};
}

Interval mzRangeAroundCentroid(const SpectrumModel* model, double mz, double defaultHalfWidth) {
  // An extension that is empty or not finite counts as none and falls through to the default
  // range.
  if (model != nullptr)
    if (std::optional<Interval> extension = model->peakExtensionWithCentroidAtX(mz);
        extension && extension->length > 0 && std::isfinite(extension->location) && std::isfinite(extension->length))
      return *extension;
  return {mz - defaultHalfWidth, 2 * defaultHalfWidth};
}

std::vector<std::size_t> nearestPrecursorPositions(std::span<const double> precursorMZs,
                                                   std::span<const double> markerMZs) {
  std::vector<std::size_t> positions;
  if (precursorMZs.empty()) return positions;
  positions.reserve(markerMZs.size());
  const std::size_t last = precursorMZs.size() - 1;
  std::size_t cursor = 0;
  for (double mz : markerMZs) {
    // The cursor stays while its precursor is at or above the marker, so both lists must ascend.
    // With precursors 400, 500 and 600, a marker at 460 moves it to 500 (40 away against 60), and
    // one at 470 keeps it there.
    if (cursor != last && precursorMZs[cursor] < mz) {
      std::size_t upper = cursor + 1;
      while (upper < last && precursorMZs[upper] < mz) ++upper;
      const std::size_t lower = upper - 1;
      // The strict comparison leaves a tie with the lower precursor: 450 between 400 and 500 takes
      // 400.
      cursor = std::abs(precursorMZs[lower] - mz) > std::abs(precursorMZs[upper] - mz) ? upper : lower;
    }
    positions.push_back(cursor);
  }
  return positions;
}

std::size_t fragmentSliceSize(std::size_t n, std::int64_t processors, std::size_t minimum) {
  // Clamped before the cast, as zero would divide by zero and a negative count would turn into a
  // huge unsigned one.
  const auto share = n / static_cast<std::size_t>(std::max<std::int64_t>(processors, 1));
  // With 8 processors and a minimum of 20, 1000 markers give 125, 100 give 20 (their share is only
  // 12), 5 give 5 and none give 1.
  return std::max<std::size_t>(share >= minimum ? share : std::min(n, minimum), 1);
}

Data pointDataBytes(std::span<const XYPoint> points) {
  Data bytes(points.size_bytes());
  // An empty span or vector may hold a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (!points.empty()) std::memcpy(bytes.data(), points.data(), bytes.size());
  return bytes;
}

std::vector<XYPoint> pointsOfPointDataBytes(std::span<const std::uint8_t> bytes) {
  std::vector<XYPoint> points(bytes.size() / sizeof(XYPoint));
  // Copied rather than reinterpreted in place, since a byte buffer need not be aligned for
  // doubles.
  if (!points.empty()) std::memcpy(points.data(), bytes.data(), points.size() * sizeof(XYPoint));
  return points;
}

}  // namespace tessivane
