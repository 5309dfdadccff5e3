// ScriptedPeakModel - a peak model for tests of the coincidence counting: peaks are runs of points
// of at least peakFloor, each with its first largest point as maximum; scripted answers by start
// index place a peak exactly where a case needs it. The width estimate is fixed; the measurement
// fails unless the test gives one. It records what it was asked.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "operations/correlation/CoincidencePeakModel.h"
#include "operations/correlation/FragmentPeakCoincidence.h"

namespace tessivane::testing {

class ScriptedPeakModel final : public CoincidencePeakModel {
public:
  struct Peak {
    std::size_t maximum;
    IndexRange range;
  };
  using Measurement = std::function<Expected<PeakWidthMeasurement>(std::span<const XYPoint>, double)>;

  double peakFloor = 1.0;
  double width = 1.0;
  std::map<std::size_t, Peak> script;
  bool scriptOnly = false;
  Measurement measurement;  // none: the measurement fails
  mutable std::vector<std::size_t> asked;
  mutable std::vector<double> measuredAt;
  mutable std::vector<XYPoint> measuredPoints;

  std::size_t localizePeak(std::span<const XYPoint> points, std::size_t start, IndexRange& range) const override {
    asked.push_back(start);
    range = {start, 0};
    if (auto scripted = script.find(start); scripted != script.end()) {
      range = scripted->second.range;
      return scripted->second.maximum;
    }
    if (scriptOnly || start >= points.size() || points[start].y < peakFloor) return notFound;
    std::size_t first = start;
    while (first > 0 && points[first - 1].y >= peakFloor) --first;
    std::size_t last = start;
    while (last + 1 < points.size() && points[last + 1].y >= peakFloor) ++last;
    range = {first, last - first + 1};
    std::size_t maximum = first;
    for (std::size_t i = first; i <= last; ++i)
      if (points[i].y > points[maximum].y) maximum = i;
    return maximum;
  }
  double peakWidthEstimationAtTime(double) const override { return width; }
  Expected<PeakWidthMeasurement> measurePeakWidth(std::span<const XYPoint> points, double position,
                                                  double ratio) const override {
    EXPECT_EQ(ratio, coincidencePeakHeightRatio);
    measuredAt.push_back(position);
    measuredPoints.assign(points.begin(), points.end());
    if (measurement) return measurement(points, position);
    return unexpected(Error(std::string(tessivaneErrorDomain), 171, "No reasonable peak could be found."));
  }
};

}  // namespace tessivane::testing
