// ChromatographicDataPoint - a data point that also knows its retention time.
#include "stored/ChromatographicDataPoint.h"

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {

// Orders data points by retention time and carries that time through archives next to x and y.
// Equal times compare as 0, so such points have no order of their own.
int ChromatographicDataPoint::compareTime(const ChromatographicDataPoint& other) const {
  if (other.timeValue_ > timeValue_) return -1;
  if (timeValue_ > other.timeValue_) return 1;
  return 0;
}

int compareChromatographicDataPointsByTime(const ChromatographicDataPoint& a, const ChromatographicDataPoint& b) {
  return a.compareTime(b);
}

// The base class writes its part first; only the time is added here, narrowed to 32 bits.
void ChromatographicDataPoint::encodeWithCoder(KeyedArchiver& archiver) const {
  DataPoint::encodeWithCoder(archiver);
  archiver.encodeFloat(timeValueKey, static_cast<float>(timeValue_));
}

// Reads all three values itself; the first one that fails returns its error and no point is made.
Expected<std::shared_ptr<Archivable>> ChromatographicDataPoint::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  Expected<float> x = unarchiver.decodeFloat(xValueKey);
  if (!x) return unexpected(x.error());
  Expected<float> y = unarchiver.decodeFloat(yValueKey);
  if (!y) return unexpected(y.error());
  Expected<float> time = unarchiver.decodeFloat(timeValueKey);
  if (!time) return unexpected(time.error());
  return std::make_shared<ChromatographicDataPoint>(*x, *y, *time);
}

}  // namespace tessivane
