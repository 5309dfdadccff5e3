// ChromatogramMapDataTransformer - the stored form of a chromatogram map's data.
#include "foundations/ChromatogramMapDataTransformer.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

#include "foundations/LogCategory.h"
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

// Three entries of bytes, whatever the size of the map.
constexpr DecodeLimits archiveLimits{.maxBytes = std::size_t{256} << 20, .maxDepth = 2, .maxElements = 32};

// The bytes of key; none when absent, unreadable (logged) or not of the expected size (0: any).
std::optional<Data> entryBytes(const KeyedUnarchiver& unarchiver, std::string_view key, std::size_t expectedSize) {
  if (!unarchiver.containsValueForKey(key)) return std::nullopt;
  Expected<Data> bytes = unarchiver.decodeData(key);
  if (!bytes) {
    logWarning(foundationsLogCategory, fmt::format("Stored map data: {}", bytes.error().message()));
    return std::nullopt;
  }
  if (expectedSize != 0 && bytes->size() != expectedSize) {
    if (!bytes->empty())
      logWarning(foundationsLogCategory,
                 fmt::format("Stored map data: \"{}\" holds {} bytes, not {}", key, bytes->size(), expectedSize));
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

// The maps decoded last, with the archives they came from. Every context that reads a run from the
// store decodes its map again (megabytes through the generic archive reader, tens of milliseconds
// each); an archive equal byte for byte to one of these takes its value, whose cells are shared.
class RecentlyDecodedMaps {
public:
  // Archives smaller than this decode faster than they compare.
  static constexpr std::size_t smallestKeptArchive = std::size_t{64} << 10;
  static constexpr std::size_t keptMaps = 2;

  std::optional<ChromatogramMapDataDictionary> find(std::span<const std::uint8_t> archive) {
    if (archive.size() < smallestKeptArchive) return std::nullopt;
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_)
      if (std::ranges::equal(entry.archive, archive)) return entry.dictionary;
    return std::nullopt;
  }

  void keep(std::span<const std::uint8_t> archive, const ChromatogramMapDataDictionary& dictionary) {
    if (archive.size() < smallestKeptArchive) return;
    std::lock_guard lock(mutex_);
    entries_.push_front({Data(archive.begin(), archive.end()), dictionary});
    if (entries_.size() > keptMaps) entries_.pop_back();
  }

  // Never destroyed: a context may read a run on a worker while the process exits.
  static RecentlyDecodedMaps& shared() {
    static RecentlyDecodedMaps* const maps = new RecentlyDecodedMaps;
    return *maps;
  }

private:
  struct Entry {
    Data archive;
    ChromatogramMapDataDictionary dictionary;
  };
  std::mutex mutex_;
  std::deque<Entry> entries_;  // the most recent first
};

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
  if (std::optional<ChromatogramMapDataDictionary> decoded = RecentlyDecodedMaps::shared().find(bytes)) return decoded;
  ChromatogramMapDataDictionary dictionary;
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(bytes, ArchiveRegistry::shared(), archiveLimits);
  if (!unarchiver) {
    logWarning(foundationsLogCategory, fmt::format("Stored map data cannot be read: {}", unarchiver.error().message()));
    return dictionary;
  }
  if (std::optional<Data> cells = entryBytes(*unarchiver, mapDataKey, 0))
    dictionary.mapData = std::make_shared<const Data>(std::move(*cells));
  if (std::optional<Data> size = entryBytes(*unarchiver, mapSizeKey, mapSizeBytes)) dictionary.mapSize = mapSizeOf(*size);
  if (std::optional<Data> range = entryBytes(*unarchiver, xyRangeKey, xyRangeBytes)) dictionary.xyRange = mapRectOf(*range);
  RecentlyDecodedMaps::shared().keep(bytes, dictionary);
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
