// ChromatographicDataPoints - an extracted chromatogram: one intensity per spectrum used, with the
// m/z ranges it was extracted over.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "numerics/chemistry/IsotopePeakExtension.h"

namespace tessivane {

class SpectrumModel;
class SpectrumSingle;

// A range list: the m/z ranges of an ion (for an isotope cluster the first isotope first), each
// with the intensity it is expected to carry relative to the cluster (1.0 for a plain ion).
using MzRangeList = std::vector<IsotopePeakExtension>;

struct ChromatographicDataPoints {
  std::vector<double> xValues;  // the start time of each spectrum used, ascending
  std::vector<double> yValues;  // the intensity at each time
  double yMax = 0.0;            // the largest of yValues, 0 without any
  // With two or more ranges, the normalised intensity of the first range alone at each time; empty
  // with one range, whose first isotope is yValues itself (see firstIsotopeYValues()).
  std::vector<double> separateFirstIsotopeYValues;
  bool hasSeparateFirstIsotope = false;
  std::vector<Interval> xRanges;  // the ranges extracted over, in their order

  std::span<const double> firstIsotopeYValues() const {
    return hasSeparateFirstIsotope ? std::span<const double>(separateFirstIsotopeYValues)
                                   : std::span<const double>(yValues);
  }
};

// The value of one spectrum for a range list: each range's intensity sum scaled by its relative
// intensity (unscaled when that is not above 0); 0 as soon as one scaled sum is 1.0 or less,
// else the smallest. firstRangeValue is the first range's scaled sum (recorded before any test).
struct SpectrumRangeValue {
  double value = 0.0;
  double firstRangeValue = 0.0;
};
SpectrumRangeValue spectrumRangeValue(const SpectrumSingle& spectrum, std::span<const IsotopePeakExtension> ranges);
// The same from the ranges' intensity sums, one for each range in their order (0 for a missing one).
SpectrumRangeValue spectrumRangeValueOfSums(std::span<const IsotopePeakExtension> ranges, std::span<const double> sums);
// The same from a spectrum's decoded points (storedPointsBetween): startX and endX are the
// spectrum's, model the one its points lie on.
SpectrumRangeValue spectrumRangeValueOfPoints(std::span<const XYPoint> points, std::optional<double> startX,
                                              std::optional<double> endX, const SpectrumModel& model,
                                              std::span<const IsotopePeakExtension> ranges);

}  // namespace tessivane
