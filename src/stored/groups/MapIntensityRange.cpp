// MapIntensityRange - the intensity range of a map's cells, and the cells read back.
#include "stored/groups/MapIntensityRange.h"

#include <algorithm>
#include <limits>

#include "platform/archive/KeyedUnarchiver.h"
#include "platform/archive/RecordPacking.h"

namespace tessivane {
namespace {

// "mapData", "mapSize" and "xyRange" hold bytes: a flat archive of a few items, whatever the size
// of the map.
constexpr DecodeLimits mapDataLimits{.maxBytes = std::size_t{256} << 20, .maxDepth = 2, .maxElements = 32};

// The entry's bytes; empty when the archive has none.
Expected<Data> entryBytes(const KeyedUnarchiver& unarchiver, std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return Data{};
  return unarchiver.decodeData(key);
}

}  // namespace

MapIntensityRange mapIntensityRange(std::span<const float> cells) {
  constexpr float noData = std::numeric_limits<float>::lowest();
  float maximum = 0;
  float minimum = std::numeric_limits<float>::max();
  bool anyData = false;
  for (float value : cells) {
    if (value == noData) continue;
    anyData = true;
    maximum = std::max(maximum, value);
    minimum = std::min(minimum, value);
  }
  // Cells that all lack data give the range of a map without values (never an inverted one).
  if (!anyData) minimum = maximum = 0;
  if (maximum == minimum) maximum = minimum + 1;
  return MapIntensityRange{std::max(0.0f, minimum), std::max(1.0f, maximum)};
}

Expected<std::optional<ChromatogramMapData>> chromatogramMapDataFromArchive(const ArchivedBytes& archive) {
  if (archive.bytes.empty()) return std::optional<ChromatogramMapData>();
  Expected<KeyedUnarchiver> unarchiver =
      KeyedUnarchiver::create(archive.bytes, ArchiveRegistry::shared(), mapDataLimits);
  if (!unarchiver) return unexpected(unarchiver.error());
  ChromatogramMapData data;

  Expected<Data> cells = entryBytes(*unarchiver, "mapData");
  if (!cells) return unexpected(cells.error());
  RecordReader cellReader(*cells);
  data.cells.reserve(cells->size() / sizeof(float));
  for (std::size_t i = 0; i < cells->size() / sizeof(float); ++i) data.cells.push_back(*cellReader.readFloat32());

  Expected<Data> size = entryBytes(*unarchiver, "mapSize");
  if (!size) return unexpected(size.error());
  if (!size->empty()) {
    RecordReader reader(*size);
    Expected<std::uint32_t> width = reader.readUInt32();
    Expected<std::uint32_t> height = width ? reader.readUInt32() : width;
    if (!height) return unexpected(height.error().withContext("archive \"mapSize\""));
    data.mapSize = MapSize{*width, *height};
  }

  Expected<Data> range = entryBytes(*unarchiver, "xyRange");
  if (!range) return unexpected(range.error());
  if (!range->empty()) {
    RecordReader reader(*range);
    double values[4];
    for (double& value : values) {
      Expected<float> read = reader.readFloat32();
      if (!read) return unexpected(read.error().withContext("archive \"xyRange\""));
      value = *read;
    }
    data.xyRange = MapRect{values[0], values[1], values[2], values[3]};
  }
  return std::optional<ChromatogramMapData>(std::move(data));
}

}  // namespace tessivane
