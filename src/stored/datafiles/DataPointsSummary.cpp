// DataPointsSummary - what a spectrum keeps of its stored points besides the file.
#include "stored/datafiles/DataPointsSummary.h"

#include <cassert>

#include "stored/datafiles/DataPointsThreshold.h"

namespace tessivane {

DataPointsSummary DataPointsSummary::of(std::span<const XYPoint> points) {
  assert(!points.empty() && "a summary needs at least one point");
  DataPointsSummary summary;
  // The ends are read by position, so points must already be in ascending x.
  summary.startX = points.front().x;
  summary.endX = points.back().x;
  // Starting from the first intensity instead of 0 keeps yMax negative when every intensity is.
  summary.yMax = points.front().y;
  summary.yMin = points.front().y;
  for (const XYPoint& point : points) {
    summary.ySum += point.y;
    if (point.y > summary.yMax)
      summary.yMax = point.y;
    else if (point.y < summary.yMin)
      summary.yMin = point.y;
  }
  // Needs the final extremes: yMax 3 and yMin -8 give 8.
  summary.storedYMax = encodingThresholdForIntensities(summary.yMax, summary.yMin);
  return summary;
}

}  // namespace tessivane
