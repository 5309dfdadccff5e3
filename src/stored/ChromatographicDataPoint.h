// ChromatographicDataPoint - a data point that also knows the retention time (minutes) at which
// it was measured.
//
// Archived with the point's own keys plus "DPtimeValue", all three as 32-bit floats: a point
// comes back from an archive with x, y and time rounded to single precision.
#pragma once

#include <memory>
#include <string_view>

#include "foundations/DataPoint.h"

namespace tessivane {

class ChromatographicDataPoint : public DataPoint {
public:
  static constexpr std::string_view typeName = "ChromatographicDataPoint";
  static constexpr std::string_view timeValueKey = "DPtimeValue";

  ChromatographicDataPoint() = default;
  ChromatographicDataPoint(double x, double y) : DataPoint(x, y) {}
  ChromatographicDataPoint(double x, double y, double time) : DataPoint(x, y), timeValue_(time) {}

  double timeValue() const { return timeValue_; }
  void setTimeValue(double time) { timeValue_ = time; }

  // Ascending order by time: -1 when other's time is greater, +1 when this one's is, else 0.
  int compareTime(const ChromatographicDataPoint& other) const;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

private:
  double timeValue_ = 0.0;
};

// Sorting function: the rule of compareTime applied to a and b.
int compareChromatographicDataPointsByTime(const ChromatographicDataPoint& a, const ChromatographicDataPoint& b);

}  // namespace tessivane
