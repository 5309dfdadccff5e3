// ChromatogramMapDataTransformer - the stored form of a chromatogram map's data.
#include "foundations/ChromatogramMapDataTransformer.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/archive/RecordPacking.h"
#include "platform/archive/ValueTransformerRegistry.h"
#include "platform/core/Log.h"

namespace tessivane {
namespace {

constexpr std::string_view mapDataKey = "mapData";
constexpr std::string_view mapSizeKey = "mapSize";
constexpr std::string_view xyRangeKey = "xyRange";
constexpr std::size_t mapSizeBytes = 8;
constexpr std::size_t xyRangeBytes = 16;
constexpr std::string_view mapDataLogCategory = "store";

// Three entries of bytes, whatever the size of the map.
constexpr DecodeLimits archiveLimits{.maxBytes = std::size_t{256} << 20, .maxDepth = 2, .maxElements = 32};

// The bytes of key; none when absent, unreadable (logged) or not of the expected size (0: any).
std::optional<Data> entryBytes(const KeyedUnarchiver& unarchiver, std::string_view key, std::size_t expectedSize) {
  if (!unarchiver.containsValueForKey(key)) return std::nullopt;
  Expected<Data> bytes = unarchiver.decodeData(key);
  if (!bytes) {
    logWarning(mapDataLogCategory, fmt::format("Stored map data: {}", bytes.error().message()));
    return std::nullopt;
  }
  if (expectedSize != 0 && bytes->size() != expectedSize) {
    if (!bytes->empty())
      logWarning(mapDataLogCategory, fmt::format("Stored map data: \"{}\" holds {} bytes, not {}", key, bytes->size(), expectedSize));
    return std::nullopt;
  }
  return std::move(*bytes);
}

MapSize mapSizeOf(const Data& bytes) {
  RecordReader reader(bytes);
  std::uint32_t columns = reader.readUInt32().value_or(0);
  std::uint32_t rows = reader.readUInt32().value_or(0);
  return MapSize{columns, rows};
}

MapRect mapRectOf(const Data& bytes) {
  RecordReader reader(bytes);
  double values[4];
  for (double& value : values) value = reader.readFloat32().value_or(0.0f);
  return MapRect{values[0], values[1], values[2], values[3]};
}

}  // namespace

void ChromatogramMapDataTransformer::registerShared() {
  static std::once_flag once;
  std::call_once(once, [] {
    ValueTransformerRegistry::shared().registerTransformer(std::string(name),
                                                           std::make_shared<ChromatogramMapDataTransformer>());
  });
}

Data ChromatogramMapDataTransformer::archivedData(const ChromatogramMapDataDictionary& dictionary) {
  KeyedArchiver archiver;
  if (dictionary.mapData) archiver.encodeData(mapDataKey, *dictionary.mapData);
  if (dictionary.mapSize) {
    Data bytes;
    appendUInt32(bytes, static_cast<std::uint32_t>(dictionary.mapSize->width));
    appendUInt32(bytes, static_cast<std::uint32_t>(dictionary.mapSize->height));
    archiver.encodeData(mapSizeKey, bytes);
  }
  if (dictionary.xyRange) {
    Data bytes;
    const MapRect& range = *dictionary.xyRange;
    for (double value : {range.x, range.y, range.width, range.height}) appendFloat32(bytes, static_cast<float>(value));
    archiver.encodeData(xyRangeKey, bytes);
  }
  return archiver.encodedData();
}

std::optional<ChromatogramMapDataDictionary> ChromatogramMapDataTransformer::dictionaryWithArchivedData(
    std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  ChromatogramMapDataDictionary dictionary;
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(bytes, ArchiveRegistry::shared(), archiveLimits);
  if (!unarchiver) {
    logWarning(mapDataLogCategory, fmt::format("Stored map data cannot be read: {}", unarchiver.error().message()));
    return dictionary;
  }
  dictionary.mapData = entryBytes(*unarchiver, mapDataKey, 0);
  if (std::optional<Data> size = entryBytes(*unarchiver, mapSizeKey, mapSizeBytes)) dictionary.mapSize = mapSizeOf(*size);
  if (std::optional<Data> range = entryBytes(*unarchiver, xyRangeKey, xyRangeBytes)) dictionary.xyRange = mapRectOf(*range);
  return dictionary;
}

Expected<Data> ChromatogramMapDataTransformer::transformedValue(const std::any& value) const {
  const auto* dictionary = std::any_cast<ChromatogramMapDataDictionary>(&value);
  if (dictionary == nullptr) return unexpected(Error::invalidArgument("map data: the value is of another type"));
  return archivedData(*dictionary);
}

Expected<std::any> ChromatogramMapDataTransformer::reverseTransformedValue(std::span<const std::uint8_t> bytes) const {
  std::optional<ChromatogramMapDataDictionary> dictionary = dictionaryWithArchivedData(bytes);
  if (!dictionary) return std::any();
  return std::any(std::move(*dictionary));
}

}  // namespace tessivane
