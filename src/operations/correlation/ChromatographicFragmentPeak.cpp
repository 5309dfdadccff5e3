// ChromatographicFragmentPeak - a fragment's peak at a correlation time point, and its JSON form.
#include "operations/correlation/ChromatographicFragmentPeak.h"

#include <limits>

#include "operations/correlation/CorrelationJSONMembers.h"

namespace tessivane {
namespace {

// Writes a fragment peak as a JSON object and reads it back, using the same member names in both
// directions and naming the member in its own errors. Writing converts the numbers that can fail
// first and builds the object once they have all passed. Reading goes member by member and stops
// at the first error, so the caller gets a whole record or none. Both pair members pass one shared
// length check before their elements are examined.
constexpr std::string_view fragmentPeakRecord = "chromatographic fragment peak";
constexpr std::string_view fragmentPeakCharacteristicsKey = "fragmentCharacteristics";
constexpr std::string_view fragmentPeakMaxIndexKey = "maxIndexInChromatogram";
constexpr std::string_view fragmentPeakRangeKey = "peakIndexRange";
constexpr std::string_view fragmentPeakCentroidKey = "centroidedPeak";

// The two elements of a pair member, or an error naming the member.
Expected<const Value::Array*> fragmentPeakPair(const Value::Dictionary& members, std::string_view key) {
  Expected<const Value::Array*> pair = correlationjson::requiredArray(members, fragmentPeakRecord, key);
  if (!pair) return pair;
  // Exactly two elements are required because the callers index 0 and 1 without a check of their
  // own.
  if ((*pair)->size() != 2)
    return unexpected(correlationjson::memberError(fragmentPeakRecord, key, "holds no pair of numbers"));
  return pair;
}

// Reads [12, 5] as location 12 and length 5; [12], [12, -5] and [12, true] are errors.
Expected<IndexRange> fragmentPeakRange(const Value::Dictionary& members) {
  Expected<const Value::Array*> pair = fragmentPeakPair(members, fragmentPeakRangeKey);
  if (!pair) return unexpected(pair.error());
  std::optional<std::int64_t> location = (**pair)[0].integerValue();
  std::optional<std::int64_t> length = (**pair)[1].integerValue();
  // Negative numbers must be refused before the cast, which would turn -1 into the largest
  // std::size_t. The type tests refuse a boolean even if integerValue yields a number for it.
  if (!location || !length || *location < 0 || *length < 0 || (**pair)[0].type() == Value::Type::boolean ||
      (**pair)[1].type() == Value::Type::boolean)
    return unexpected(correlationjson::memberError(fragmentPeakRecord, fragmentPeakRangeKey,
                                                   "holds no pair of unsigned integers"));
  return IndexRange{static_cast<std::size_t>(*location), static_cast<std::size_t>(*length)};
}

// Unlike the index range, the centroid may hold fractions and negative numbers; booleans are
// refused here as well.
Expected<XYPoint> fragmentPeakCentroid(const Value::Dictionary& members) {
  Expected<const Value::Array*> pair = fragmentPeakPair(members, fragmentPeakCentroidKey);
  if (!pair) return unexpected(pair.error());
  std::optional<double> x = (**pair)[0].doubleValue();
  std::optional<double> y = (**pair)[1].doubleValue();
  if (!x || !y || (**pair)[0].type() == Value::Type::boolean || (**pair)[1].type() == Value::Type::boolean)
    return unexpected(correlationjson::memberError(fragmentPeakRecord, fragmentPeakCentroidKey,
                                                   "holds no pair of numbers"));
  return XYPoint{*x, *y};
}

// An index written as a JSON integer, which holds no more than the largest signed 64-bit value.
Expected<Value> fragmentPeakIndex(std::size_t index) {
  // A larger index would become negative in the cast below, and fragmentPeakRange would then
  // refuse the record when reading it back.
  if (index > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()))
    return unexpected(Error::invalidArgument("chromatographic fragment peak: an index range too large to be written"));
  return Value(static_cast<std::int64_t>(index));
}

}  // namespace

// The conversions run one after another, so the error returned is that of the first one to fail,
// starting with the characteristics.
Expected<Value> ChromatographicFragmentPeak::jsonValue() const {
  Expected<Value> characteristics = fragmentCharacteristics.jsonValue();
  if (!characteristics) return characteristics;
  Expected<Value> location = fragmentPeakIndex(peakIndexRange.location);
  if (!location) return location;
  Expected<Value> length = fragmentPeakIndex(peakIndexRange.length);
  if (!length) return length;
  // JSON has no notation for NaN or infinity, so both centroid coordinates must prove finite
  // before they are written.
  Expected<Value> x = correlationjson::finiteNumber(centroidedPeak.x, fragmentPeakRecord, fragmentPeakCentroidKey);
  if (!x) return x;
  Expected<Value> y = correlationjson::finiteNumber(centroidedPeak.y, fragmentPeakRecord, fragmentPeakCentroidKey);
  if (!y) return y;
  // From here on nothing returns an error, so the converted values can be moved out of their
  // Expected holders.
  Value::Dictionary members;
  members.emplace(fragmentPeakCharacteristicsKey, std::move(*characteristics));
  // This index is already a signed 64-bit integer, so it needs no range check, unlike the two
  // unsigned parts of the peak range.
  members.emplace(fragmentPeakMaxIndexKey, maxIndexInChromatogram);
  members.emplace(fragmentPeakRangeKey, Value::Array{std::move(*location), std::move(*length)});
  members.emplace(fragmentPeakCentroidKey, Value::Array{std::move(*x), std::move(*y)});
  return Value(std::move(members));
}

// Each step dereferences the result of the one before, so the error checks between them must stay
// in place.
Expected<ChromatographicFragmentPeak> ChromatographicFragmentPeak::fromJsonValue(const Value& value) {
  Expected<const Value::Dictionary*> members = correlationjson::objectMembers(value, fragmentPeakRecord);
  if (!members) return unexpected(members.error());
  Expected<const Value*> characteristicsValue =
      correlationjson::requiredMember(**members, fragmentPeakRecord, fragmentPeakCharacteristicsKey);
  if (!characteristicsValue) return unexpected(characteristicsValue.error());
  Expected<FragmentCharacteristics> characteristics = FragmentCharacteristics::fromJsonValue(**characteristicsValue);
  if (!characteristics) return unexpected(characteristics.error());
  Expected<std::int64_t> maxIndex =
      correlationjson::requiredInteger(**members, fragmentPeakRecord, fragmentPeakMaxIndexKey);
  if (!maxIndex) return unexpected(maxIndex.error());
  Expected<IndexRange> range = fragmentPeakRange(**members);
  if (!range) return unexpected(range.error());
  Expected<XYPoint> centroid = fragmentPeakCentroid(**members);
  if (!centroid) return unexpected(centroid.error());
  // The braces fill the fields in the order the struct declares them, so a field inserted among
  // them needs its place here too.
  return ChromatographicFragmentPeak{std::move(*characteristics), *maxIndex, *range, *centroid};
}

}  // namespace tessivane
