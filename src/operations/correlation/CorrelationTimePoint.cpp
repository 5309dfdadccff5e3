// CorrelationTimePoint - coinciding fragment peaks, and their JSON form.
#include "operations/correlation/CorrelationTimePoint.h"

#include "operations/correlation/CorrelationJSONMembers.h"

namespace tessivane {
namespace {

// Converts a correlation time point to JSON and back, using one record name and one pair of keys
// for both directions so that reading finds what writing produced. Checks on the members come from
// correlationjson, and the peaks convert themselves. Both directions stop at the first error and
// return it, so a partly converted point is not handed out.
constexpr std::string_view timePointRecord = "correlation time point";
constexpr std::string_view timePointTimeKey = "timePoint";
constexpr std::string_view timePointPeaksKey = "correlatedFragmentPeaks";

}  // namespace

Expected<Value> CorrelationTimePoint::jsonValue() const {
  // The time is checked before the peaks, so a time that is not finite fails without encoding any
  // of them.
  Expected<Value> time = correlationjson::finiteNumber(timePoint, timePointRecord, timePointTimeKey);
  if (!time) return time;
  Value::Array peaks;
  peaks.reserve(correlatedFragmentPeaks.size());
  for (const ChromatographicFragmentPeak& peak : correlatedFragmentPeaks) {
    Expected<Value> encoded = peak.jsonValue();
    if (!encoded) return encoded;
    peaks.push_back(std::move(*encoded));
  }
  Value::Dictionary members;
  members.emplace(timePointTimeKey, std::move(*time));
  members.emplace(timePointPeaksKey, std::move(peaks));
  return Value(std::move(members));
}

Expected<CorrelationTimePoint> CorrelationTimePoint::fromJsonValue(const Value& value) {
  Expected<const Value::Dictionary*> members = correlationjson::objectMembers(value, timePointRecord);
  if (!members) return unexpected(members.error());
  Expected<double> time = correlationjson::requiredNumber(**members, timePointRecord, timePointTimeKey);
  if (!time) return unexpected(time.error());
  Expected<const Value::Array*> peaks = correlationjson::requiredArray(**members, timePointRecord, timePointPeaksKey);
  if (!peaks) return unexpected(peaks.error());
  // The stored time is taken as it is and not recomputed from the peaks, which keep the order of
  // the array. An empty array is accepted and gives a point without peaks.
  CorrelationTimePoint point{*time, {}};
  point.correlatedFragmentPeaks.reserve((*peaks)->size());
  for (const Value& element : **peaks) {
    Expected<ChromatographicFragmentPeak> peak = ChromatographicFragmentPeak::fromJsonValue(element);
    if (!peak) return unexpected(peak.error());
    point.correlatedFragmentPeaks.push_back(std::move(*peak));
  }
  return point;
}

}  // namespace tessivane
