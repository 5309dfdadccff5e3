// SplineTableArchive - a cubic spline table kept in an archived attribute.
#include "stored/groups/SplineTableArchive.h"

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "stored/groups/PackedDoubles.h"

namespace tessivane {
namespace {
// Writes a spline table as three byte blocks in a keyed archive and reads it back under limits on
// size, depth and element count. Both directions share these keys, so renaming one makes tables
// archived earlier read as if that column were missing.
constexpr std::string_view xValuesKey = "xValues";
constexpr std::string_view yValuesKey = "yValues";
constexpr std::string_view secondDerivativeKey = "secondDerivative";

// Three keys whose values are bytes: a flat archive of a few items, whatever the table's length.
constexpr DecodeLimits splineTableLimits{.maxBytes = std::size_t{256} << 20, .maxDepth = 2, .maxElements = 32};
}  // namespace

ArchivedBytes archivedSplineTable(const SplineData& table) {
  KeyedArchiver archiver;
  archiver.encodeData(xValuesKey, packDoubles(table.xValues));
  archiver.encodeData(yValuesKey, packDoubles(table.yValues));
  archiver.encodeData(secondDerivativeKey, packDoubles(table.secondDerivative));
  return ArchivedBytes{archiver.encodedData()};
}

// Errors from opening the archive or decoding a column are handed on unchanged, and a table is
// returned only after its columns have been compared.
Expected<SplineData> splineTableFromArchive(const ArchivedBytes& archive) {
  Expected<KeyedUnarchiver> unarchiver =
      KeyedUnarchiver::create(archive.bytes, ArchiveRegistry::shared(), splineTableLimits);
  if (!unarchiver) return unexpected(unarchiver.error());
  SplineData table;
  // Pairs each key with the member it fills, so the loop writes straight into table.
  std::pair<std::string_view, std::vector<double>*> columns[] = {
      {xValuesKey, &table.xValues}, {yValuesKey, &table.yValues}, {secondDerivativeKey, &table.secondDerivative}};
  for (auto [key, column] : columns) {
    if (!unarchiver->containsValueForKey(key)) continue;
    Expected<Data> bytes = unarchiver->decodeData(key);
    if (!bytes) return unexpected(bytes.error());
    *column = unpackDoubles(*bytes);
  }
  // Catches a column that is missing or cut short: 5 x values without second derivatives compare 5
  // with 0 and fail. With all three keys missing the lengths agree at 0, and the result is an
  // empty table.
  if (table.yValues.size() != table.xValues.size() || table.secondDerivative.size() != table.xValues.size())
    return unexpected(Error::malformedInput("spline table: its arrays differ in length"));
  return table;
}

}  // namespace tessivane
