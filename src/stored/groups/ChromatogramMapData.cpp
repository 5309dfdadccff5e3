// ChromatogramMapData - the data of a chromatogram map and its intensity range.
#include "stored/groups/ChromatogramMapData.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/archive/RecordPacking.h"

namespace tessivane {
namespace {

// Packs a chromatogram map's cells, size and covered rectangle into a keyed archive, reads them
// back, and finds the intensity range of the cells. Writing leaves out the key of an unset field,
// and reading turns a missing key back into an unset field, so absence survives the round trip.
// Size and rectangle travel as packed records without field names, so the readers must take the
// values in the order the writer appended them. A field that cannot be read fails the whole read.
Expected<std::optional<Data>> optionalData(const KeyedUnarchiver& unarchiver, std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return std::optional<Data>();
  Expected<Data> bytes = unarchiver.decodeData(key);
  if (!bytes) return unexpected(bytes.error());
  return std::optional<Data>(std::move(*bytes));
}

// Columns come first, then rows, as archived() writes them. Bytes after these two numbers are
// ignored, while a record that is too short gives an error naming the key.
Expected<MapSize> readMapSize(std::span<const std::uint8_t> bytes) {
  RecordReader reader(bytes);
  Expected<std::uint32_t> columns = reader.readUInt32();
  if (!columns) return unexpected(columns.error().withContext("archive \"mapSize\""));
  Expected<std::uint32_t> rows = reader.readUInt32();
  if (!rows) return unexpected(rows.error().withContext("archive \"mapSize\""));
  return MapSize{*columns, *rows};
}

Expected<MapRect> readRect(std::span<const std::uint8_t> bytes) {
  RecordReader reader(bytes);
  float values[4];
  for (float& value : values) {
    Expected<float> read = reader.readFloat32();
    if (!read) return unexpected(read.error().withContext("archive \"xyRange\""));
    value = *read;
  }
  return MapRect{values[0], values[1], values[2], values[3]};
}

}  // namespace

ArchivedBytes ChromatogramMapData::archived() const {
  KeyedArchiver archiver;
  if (mapData) archiver.encodeData(mapDataKey, *mapData);
  if (mapSize) {
    Data bytes;
    // The cast keeps the low 32 bits, so a count of 4294967301 is archived as 5.
    appendUInt32(bytes, static_cast<std::uint32_t>(mapSize->columnNumber));
    appendUInt32(bytes, static_cast<std::uint32_t>(mapSize->rowNumber));
    archiver.encodeData(mapSizeKey, bytes);
  }
  if (xyRange) {
    Data bytes;
    // Narrowing to float means a value such as 0.1 does not read back equal to the original
    // double, so a reread map may compare unequal.
    for (double value : {xyRange->x, xyRange->y, xyRange->width, xyRange->height})
      appendFloat32(bytes, static_cast<float>(value));
    archiver.encodeData(xyRangeKey, bytes);
  }
  return ArchivedBytes{archiver.encodedData()};
}

Expected<std::optional<ChromatogramMapData>> ChromatogramMapData::fromArchive(const ArchivedBytes& archive) {
  if (archive.bytes.empty()) return std::optional<ChromatogramMapData>();
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(archive.bytes);
  if (!unarchiver) return unexpected(unarchiver.error());
  ChromatogramMapData data;
  Expected<std::optional<Data>> cells = optionalData(*unarchiver, mapDataKey);
  if (!cells) return unexpected(cells.error());
  data.mapData = std::move(*cells);
  Expected<std::optional<Data>> size = optionalData(*unarchiver, mapSizeKey);
  if (!size) return unexpected(size.error());
  // An empty record counts as an unset size instead of failing in readMapSize; cell data, by
  // contrast, stays set even when it has no bytes.
  if (*size && !(*size)->empty()) {
    Expected<MapSize> mapSize = readMapSize(**size);
    if (!mapSize) return unexpected(mapSize.error());
    data.mapSize = *mapSize;
  }
  Expected<std::optional<Data>> range = optionalData(*unarchiver, xyRangeKey);
  if (!range) return unexpected(range.error());
  if (*range && !(*range)->empty()) {
    Expected<MapRect> rect = readRect(**range);
    if (!rect) return unexpected(rect.error());
    data.xyRange = *rect;
  }
  return std::optional<ChromatogramMapData>(std::move(data));
}

MapIntensityRange mapIntensityRange(std::span<const std::uint8_t> cells) {
  constexpr float noData = std::numeric_limits<float>::lowest();
  float maximum = 0;
  float minimum = std::numeric_limits<float>::max();
  bool anyData = false;
  // The condition drops an incomplete last cell: 10 bytes give cells at 0 and 4, and the last 2
  // bytes are left.
  for (std::size_t offset = 0; offset + sizeof(float) <= cells.size(); offset += sizeof(float)) {
    float value;
    // Copying the bytes avoids reading a float through a pointer that may not be aligned for it.
    std::memcpy(&value, cells.data() + offset, sizeof(float));
    if (value == noData) continue;
    anyData = true;
    maximum = std::max(maximum, value);
    minimum = std::min(minimum, value);
  }
  // Cells that all lack data give the range of a map without values (never an inverted one).
  if (!anyData) minimum = maximum = 0;
  // Widens a range of no width: cells that all hold 5 give 5 to 6.
  if (maximum == minimum) maximum = minimum + 1;
  // Cells of 0.2 and 0.5 give 0.2 to 1, and cells of -3 and 4 give 0 to 4.
  return MapIntensityRange{std::max(0.0f, minimum), std::max(1.0f, maximum)};
}

}  // namespace tessivane
