// CachedDataArchive - the archives of cached chromatogram data of markers and fragments.
#include "stored/markers/CachedDataArchive.h"

#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {

DecodeLimits cachedDataDecodeLimits() {
  return DecodeLimits{.maxBytes = std::size_t{1} << 30,
                      .maxDepth = 16,
                      .maxElements = std::size_t{1} << 24,
                      .maxDecodedBytes = std::size_t{1} << 30};
}

Data archivedCachedDictionary(const ArchiveValue::Dictionary& dictionary) {
  return KeyedArchiver::archivedData(ArchiveValue(dictionary));
}

Expected<ArchiveValue::Dictionary> unarchivedCachedDictionary(std::span<const std::uint8_t> bytes) {
  // A registry that knows no type: nothing but plain values can come out of a cache.
  static const ArchiveRegistry noTypes;
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(bytes, {}, noTypes, cachedDataDecodeLimits());
  if (!root) return unexpected(root.error());
  const ArchiveValue::Dictionary* dictionary = root->dictionaryValue();
  if (dictionary == nullptr) return unexpected(Error::malformedInput("cached data: the archive's root is no dictionary"));
  return *dictionary;
}

}  // namespace tessivane
