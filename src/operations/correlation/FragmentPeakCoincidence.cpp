// FragmentPeakCoincidence - counts of coinciding fragment peak starts on the correlation axis.
#include "operations/correlation/FragmentPeakCoincidence.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/Interpolation.h"
#include "numerics/Search.h"

namespace tessivane {
namespace {

double coincidenceIntensityAt(std::span<const XYPoint> chromatogram, std::size_t index) {
  return index < chromatogram.size() ? chromatogram[index].y : 0.0;
}

// The peak's range without the points of no intensity at its ends (as given when it has none with
// intensity). A peak cannot start where its chromatogram is empty: a range that reaches back over
// empty points would put the peak's votes where no fragment has intensity, and the collapse would
// drop them.
IndexRange rangeWithIntensity(std::span<const XYPoint> chromatogram, IndexRange range) {
  const std::size_t end = std::min(range.end(), chromatogram.size());
  std::size_t first = range.location;
  while (first < end && !(chromatogram[first].y > 0.0)) ++first;
  if (first == end) return range;
  std::size_t last = end - 1;
  while (!(chromatogram[last].y > 0.0)) --last;
  return IndexRange{first, last - first + 1};
}

// The fragment whose chromatogram is most intense at index, above 0; the earlier one on a tie.
std::optional<std::size_t> dominantFragmentAt(const std::vector<std::vector<XYPoint>>& chromatograms,
                                              std::size_t index) {
  std::optional<std::size_t> best;
  double bestIntensity = 0.0;
  for (std::size_t k = 0; k < chromatograms.size(); ++k) {
    const double intensity = coincidenceIntensityAt(chromatograms[k], index);
    if (intensity > bestIntensity) {
      best = k;
      bestIntensity = intensity;
    }
  }
  return best;
}

// Where a cluster starting at index ends, and the index its count moves to (none: its own first
// largest count), from the peak of the dominant fragment's chromatogram.
struct CoincidenceClusterEnd {
  double endTime = 0.0;
  std::optional<std::size_t> target;
  bool behindMaximum = false;  // the point lies behind the peak's maximum
};

CoincidenceClusterEnd coincidenceClusterEnd(std::span<const XYPoint> dominant, std::size_t index, double time,
                                            std::size_t axisPoints, const CoincidencePeakModel& peakModel) {
  const double width = peakModel.peakWidthEstimationAtTime(time);
  const double leastEnd = time + 1.5 * width;
  const std::size_t count = dominant.size();
  const IndexRange around = pointIndexRangeOfData(dominant, Interval{time - 2.0 * width, 6.0 * width}, {0, count});
  const std::size_t maxIndex = maxIndexOfYOfPointArray(dominant, around);
  if (maxIndex >= count) return {leastEnd, std::nullopt, false};
  if (maxIndex < index) return {leastEnd, std::nullopt, true};

  const IndexRange near = pointIndexRangeOfData(dominant, Interval{time - 1.0, 4.0}, {0, count});
  const std::span<const XYPoint> measured =
      near.location < count ? dominant.subspan(near.location, std::min(near.length, count - near.location))
                            : std::span<const XYPoint>{};
  const Expected<PeakWidthMeasurement> peak =
      peakModel.measurePeakWidth(measured, dominant[maxIndex].x, coincidencePeakHeightRatio);
  if (!peak) return {leastEnd, std::nullopt, false};

  const double peakMax = peak->peakMax;
  const double start = peak->peakRange.location;
  const double end = peak->peakRange.location + peak->peakRange.length;
  CoincidenceClusterEnd answer;
  const std::size_t peakIndex = bisectioningNSPointData(dominant, peakMax, {0, count});
  if (peakIndex != 0 && peakIndex < axisPoints && peakIndex >= index) answer.target = peakIndex;
  // A trailing half wider than the leading one is cut to the leading one's length. std::fmax lets
  // a number win against one that is not.
  const double peakEnd = end - peakMax > peakMax - start ? peakMax + (peakMax - start) : end;
  answer.endTime = std::fmax(peakEnd, leastEnd);
  return answer;
}

// Collapses the cluster starting at index; answers the first index behind it.
std::size_t collapseCoincidenceCluster(std::span<XYPoint> histogram, std::size_t index,
                                       const std::vector<std::vector<XYPoint>>& chromatograms,
                                       const CoincidencePeakModel& peakModel) {
  const std::optional<std::size_t> dominant = dominantFragmentAt(chromatograms, index);
  if (!dominant) {
    histogram[index].y = 0.0;
    return index + 1;
  }
  const CoincidenceClusterEnd cluster =
      coincidenceClusterEnd(chromatograms[*dominant], index, histogram[index].x, histogram.size(), peakModel);
  if (cluster.behindMaximum) {
    histogram[index].y = 0.0;
    return index + 1;
  }
  // The point itself always belongs to the cluster, whatever the width estimate.
  std::size_t behind = index + 1;
  while (behind < histogram.size() && histogram[behind].x < cluster.endTime) ++behind;
  std::size_t largest = index;
  for (std::size_t j = index + 1; j < behind; ++j)
    if (histogram[j].y > histogram[largest].y) largest = j;
  const double count = histogram[largest].y;
  for (std::size_t j = index; j < behind; ++j) histogram[j].y = 0.0;
  histogram[cluster.target.value_or(largest)].y = count;
  return behind;
}

}  // namespace

std::optional<std::size_t> correlationAxisPointCount(double startX, double endX, double deltaX) {
  if (!(deltaX > 0.0) || !std::isfinite(deltaX)) return std::nullopt;
  const double points = std::ceil((endX - startX) / deltaX);
  if (std::isnan(points) || points > static_cast<double>(maximumResamplingPoints)) return std::nullopt;
  return points > 0.0 ? static_cast<std::size_t>(points) : 0;
}

void fillTimeAxis(std::span<XYPoint> points, std::size_t pointCount, double startX, double deltaX) {
  const std::size_t count = std::min(pointCount, points.size());
  for (std::size_t i = 0; i < count; ++i) points[i].x = startX + static_cast<double>(i) * deltaX;
}

void addPeakVotes(std::span<const XYPoint> chromatogram, const std::optional<NoiseLevel>& noiseLevel,
                  std::span<XYPoint> histogram, const CoincidencePeakModel& peakModel) {
  const std::size_t n = histogram.size();
  // One past the last point this fragment has voted for: a peak found again from a later scan
  // point (the model may give a peak's rising flank first) must not count the fragment twice.
  std::size_t votedUpTo = 0;
  std::size_t i = 0;
  while (i < n) {
    const double time = i < chromatogram.size() ? chromatogram[i].x : histogram[i].x;
    const double threshold = noiseLevel ? noiseLevel->intensityAtTime(time) : 0.0;
    if (threshold > coincidenceIntensityAt(chromatogram, i)) {
      ++i;
      continue;
    }
    IndexRange located{i, 0};
    const std::size_t peakMax = peakModel.localizePeak(chromatogram, i, located);
    if (peakMax == notFound || peakMax <= i) {
      ++i;
      continue;
    }
    const IndexRange peak = rangeWithIntensity(chromatogram, located);
    const std::size_t first = peak.location < 1 ? 0 : peak.location - 1;
    const std::size_t last = peak.location + 2 < n ? peak.location + 2 : n - 1;
    for (std::size_t j = std::max(first, votedUpTo); j <= last; ++j) histogram[j].y += 1.0;
    votedUpTo = std::max(votedUpTo, last + 1);
    const std::size_t behindMiddle = peak.location + (peak.length + 1) / 2 + 1;
    // A peak that starts well before the scan point must not hold the scan where it is.
    i = std::max({behindMiddle, last + 1, i + 1});
  }
}

void countCoincidentPeaks(std::span<XYPoint> histogram, std::span<const FragmentCharacteristics> characteristics,
                          const CoincidencePeakModel& peakModel) {
  std::vector<std::vector<XYPoint>> chromatograms;
  chromatograms.reserve(characteristics.size());
  for (const FragmentCharacteristics& fragment : characteristics) {
    chromatograms.push_back(fragment.chromatogramPoints());
    addPeakVotes(chromatograms.back(), fragment.fragChromNoiseLevel, histogram, peakModel);
  }
  std::size_t index = 0;
  while (index < histogram.size()) {
    if (histogram[index].y == 0.0)
      ++index;
    else
      index = collapseCoincidenceCluster(histogram, index, chromatograms, peakModel);
  }
}

}  // namespace tessivane
