// ChromatogramAxisTransformation - the mapping between a group's norm time and a member's eigen time.
#include "stored/groups/ChromatogramAxisTransformation.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "stored/groups/PackedDoubles.h"

namespace tessivane {
namespace {

// Converts times between two axes by straight segments or spline tables, and stores both in a
// keyed archive. Each direction has its own list and table, and one helper serves both: it picks
// the segment or the spline, falls back to the input time when there is nothing to apply, and
// raises negative results to 0. Writing and reading share these key names and rely on presence: an
// unset member writes no key, and a missing key leaves its member unset.
constexpr std::string_view startXKey = "startX";
constexpr std::string_view slopeKey = "slope";
constexpr std::string_view abcissaKey = "abcissa";
constexpr std::string_view abcissaUncertaintyKey = "abcissaUncertainty";
constexpr std::string_view slopeUncertaintyKey = "slopeUncertainty";

// Two lists of segments (each a dictionary of five numbers: thirteen items four levels down) and
// two tables held as bytes. A segment spans a window of twenty minutes, so 4096 segments a list
// cover far more than any run.
constexpr std::size_t maximumSegments = 4096;
// The element bound comes to 2 x 13 x 4096 + 64 = 106560. The tables are single byte values
// however long they are, so it is maxBytes, 256 MiB, that bounds them.
constexpr DecodeLimits transformationLimits{
    .maxBytes = std::size_t{256} << 20, .maxDepth = 5, .maxElements = 2 * 13 * maximumSegments + 64};

// NaN compares false here and passes through unchanged.
double clampedTime(double value) { return value < 0 ? 0 : value; }

// With slope 2 and abcissa -5, t = 10 gives 15, while t = 2 gives -1 and is raised to 0.
double convert(const std::optional<std::vector<AxisSegment>>& segments, const std::optional<SplineData>& table,
               double t) {
  double value = t;
  // A list that is set wins over the table even when it is empty; t is then the answer and the
  // table is not consulted.
  if (segments) {
    if (!segments->empty()) {
      const AxisSegment& segment = segmentForInput(*segments, t);
      value = segment.slope * t + segment.abcissa;
    }
  } else if (table && !table->xValues.empty()) {
    value = splineInterpolationWithFloatXValues(table->xValues, table->yValues, table->secondDerivative, t);
  }
  // An overflow or NaN from the mapping falls back to the input; an input that is itself not
  // finite stays so.
  if (!std::isfinite(value)) value = t;
  return clampedTime(value);
}

// Keeps the order of the segments, which the lookup by startX depends on after reading back.
ArchiveValue archivedSegments(const std::vector<AxisSegment>& segments) {
  ArchiveValue::Array array;
  for (const AxisSegment& segment : segments) {
    array.emplace_back(ArchiveValue::Dictionary{{std::string(startXKey), segment.startX},
                                                {std::string(slopeKey), segment.slope},
                                                {std::string(abcissaKey), segment.abcissa},
                                                {std::string(abcissaUncertaintyKey), segment.abcissaUncertainty},
                                                {std::string(slopeUncertaintyKey), segment.slopeUncertainty}});
  }
  return array;
}

// An absent key reads as 0 instead of failing, so a segment stored without its slope decodes as a
// flat line. A key renamed on the writing side alone would go unnoticed for the same reason.
Expected<double> segmentNumber(const ArchiveValue::Dictionary& dictionary, std::string_view key) {
  auto entry = dictionary.find(key);
  if (entry == dictionary.end()) return 0.0;
  std::optional<double> number = entry->second.doubleValue();
  if (!number) return unexpected(Error::malformedInput(fmt::format("segment entry \"{}\" is not a number", key)));
  return *number;
}

// Expects the key to be present, which fromArchive checks first. One bad segment fails the whole
// list, so no partial list is returned.
Expected<std::vector<AxisSegment>> decodeSegments(KeyedUnarchiver& unarchiver, std::string_view key) {
  Expected<ArchiveValue> value = unarchiver.decodeValue(key, AllowedTypes{});
  if (!value) return unexpected(value.error());
  const ArchiveValue::Array* array = value->arrayValue();
  if (array == nullptr) return unexpected(Error::malformedInput(fmt::format("\"{}\" is not an array", key)));
  std::vector<AxisSegment> segments;
  for (const ArchiveValue& element : *array) {
    const ArchiveValue::Dictionary* dictionary = element.dictionaryValue();
    if (dictionary == nullptr)
      return unexpected(Error::malformedInput(fmt::format("\"{}\" holds a segment that is not a dictionary", key)));
    AxisSegment segment;
    // Paired by position with the keys below: a new field needs its entry at the same place in
    // both arrays.
    double* fields[] = {&segment.startX, &segment.slope, &segment.abcissa, &segment.abcissaUncertainty,
                        &segment.slopeUncertainty};
    std::string_view keys[] = {startXKey, slopeKey, abcissaKey, abcissaUncertaintyKey, slopeUncertaintyKey};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
      Expected<double> number = segmentNumber(*dictionary, keys[i]);
      if (!number) return unexpected(number.error().withContext(fmt::format("archive \"{}\"", key)));
      *fields[i] = *number;
    }
    segments.push_back(segment);
  }
  return segments;
}

// Writes all three columns, empty ones too, under the keys that decodeTable looks for.
void encodeTable(KeyedArchiver& archiver, const SplineData& table, std::string_view xKey, std::string_view yKey,
                 std::string_view secondDerivativeKey) {
  archiver.encodeData(xKey, packDoubles(table.xValues));
  archiver.encodeData(yKey, packDoubles(table.yValues));
  archiver.encodeData(secondDerivativeKey, packDoubles(table.secondDerivative));
}

// The table when any of its three keys is present (missing ones read as empty arrays).
Expected<std::optional<SplineData>> decodeTable(KeyedUnarchiver& unarchiver, std::string_view xKey,
                                                std::string_view yKey, std::string_view secondDerivativeKey) {
  std::string_view keys[] = {xKey, yKey, secondDerivativeKey};
  // No key at all means no table, which is kept apart from a table whose columns are empty.
  if (std::ranges::none_of(keys, [&](std::string_view key) { return unarchiver.containsValueForKey(key); }))
    return std::optional<SplineData>();
  SplineData table;
  // Same order as keys, since the loop pairs column and key by index.
  std::vector<double>* columns[] = {&table.xValues, &table.yValues, &table.secondDerivative};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    if (!unarchiver.containsValueForKey(keys[i])) continue;
    Expected<Data> bytes = unarchiver.decodeData(keys[i]);
    if (!bytes) return unexpected(bytes.error());
    *columns[i] = unpackDoubles(*bytes);
  }
  return std::optional<SplineData>(std::move(table));
}

// An unset table differs from an empty one, although both leave a time unmapped. Values are
// compared exactly, so a table holding NaN does not even equal itself.
bool sameTable(const std::optional<SplineData>& a, const std::optional<SplineData>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->xValues == b->xValues && a->yValues == b->yValues && a->secondDerivative == b->secondDerivative;
}

}  // namespace

// Requires a list that is not empty, in ascending startX; the reference points into it. With
// starts 0, 20 and 40, t = 25 and t = 20 both give the segment at 20, because a start equal to t
// is not after it. Times before the first start use the first segment, and times past the last
// start use the last.
const AxisSegment& segmentForInput(const std::vector<AxisSegment>& segments, double t) {
  auto firstAfter = std::ranges::find_if(segments, [t](const AxisSegment& segment) { return segment.startX > t; });
  if (firstAfter == segments.end()) return segments.back();
  if (firstAfter == segments.begin()) return segments.front();
  return *(firstAfter - 1);
}

// The value of startX does not affect conversion: the only segment is chosen for times on either
// side of it.
ChromatogramAxisTransformation ChromatogramAxisTransformation::identity(double startX) {
  AxisSegment segment{.startX = startX, .slope = 1, .abcissa = 0, .abcissaUncertainty = 0, .slopeUncertainty = 0};
  ChromatogramAxisTransformation transformation;
  transformation.normToEigenTimeLinear = std::vector<AxisSegment>{segment};
  transformation.eigenToNormTimeLinear = std::vector<AxisSegment>{segment};
  return transformation;
}

// Tests presence only, so a list that is set but holds no segments counts as not empty.
bool ChromatogramAxisTransformation::isEmpty() const {
  return !normToEigenTimeLinear && !eigenToNormTimeLinear && !toEigenTime && !toNormTime;
}

// Neither direction is derived from the other at conversion: if only one is set, the other answers
// its input, with negative times raised to 0.
double ChromatogramAxisTransformation::normTimeForEigenTime(double eigenTime) const {
  return convert(eigenToNormTimeLinear, toNormTime, eigenTime);
}

double ChromatogramAxisTransformation::eigenTimeForNormTime(double normTime) const {
  return convert(normToEigenTimeLinear, toEigenTime, normTime);
}

// Lists and tables are written independently, so a transformation holding both kinds keeps both.
ArchivedBytes ChromatogramAxisTransformation::archived() const {
  KeyedArchiver archiver;
  if (normToEigenTimeLinear) archiver.encodeValue(normToEigenTimeLinearKey, archivedSegments(*normToEigenTimeLinear));
  if (eigenToNormTimeLinear) archiver.encodeValue(eigenToNormTimeLinearKey, archivedSegments(*eigenToNormTimeLinear));
  if (toEigenTime)
    encodeTable(archiver, *toEigenTime, xValuesToEigenTimeKey, yValuesToEigenTimeKey, secondDerivativeToEigenTimeKey);
  if (toNormTime)
    encodeTable(archiver, *toNormTime, xValuesToNormTimeKey, yValuesToNormTimeKey, secondDerivativeToNormTimeKey);
  return ArchivedBytes{archiver.encodedData()};
}

// Any failure returns the error alone; a partly filled transformation never reaches the caller.
Expected<ChromatogramAxisTransformation> ChromatogramAxisTransformation::fromArchive(const ArchivedBytes& archive) {
  Expected<KeyedUnarchiver> unarchiver =
      KeyedUnarchiver::create(archive.bytes, ArchiveRegistry::shared(), transformationLimits);
  if (!unarchiver) return unexpected(unarchiver.error());
  ChromatogramAxisTransformation transformation;
  // Each pair points at the member to fill. A present but empty array yields a set, empty list,
  // which matters because such a list takes precedence over a table.
  for (auto [key, segments] : {std::pair{normToEigenTimeLinearKey, &transformation.normToEigenTimeLinear},
                               std::pair{eigenToNormTimeLinearKey, &transformation.eigenToNormTimeLinear}}) {
    if (!unarchiver->containsValueForKey(key)) continue;
    Expected<std::vector<AxisSegment>> decoded = decodeSegments(*unarchiver, key);
    if (!decoded) return unexpected(decoded.error());
    *segments = std::move(*decoded);
  }
  Expected<std::optional<SplineData>> toEigen =
      decodeTable(*unarchiver, xValuesToEigenTimeKey, yValuesToEigenTimeKey, secondDerivativeToEigenTimeKey);
  if (!toEigen) return unexpected(toEigen.error());
  Expected<std::optional<SplineData>> toNorm =
      decodeTable(*unarchiver, xValuesToNormTimeKey, yValuesToNormTimeKey, secondDerivativeToNormTimeKey);
  if (!toNorm) return unexpected(toNorm.error());
  transformation.toEigenTime = std::move(*toEigen);
  transformation.toNormTime = std::move(*toNorm);
  return transformation;
}

// Compares the stored form and not the resulting mapping: identity() differs from a transformation
// with nothing set, though both answer the same times.
bool operator==(const ChromatogramAxisTransformation& a, const ChromatogramAxisTransformation& b) {
  return a.normToEigenTimeLinear == b.normToEigenTimeLinear && a.eigenToNormTimeLinear == b.eigenToNormTimeLinear &&
         sameTable(a.toEigenTime, b.toEigenTime) && sameTable(a.toNormTime, b.toNormTime);
}

}  // namespace tessivane
