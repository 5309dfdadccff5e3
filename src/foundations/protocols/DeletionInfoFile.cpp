// DeletionInfoFile - the info file of a deletion pass and its typed codec.
#include "foundations/protocols/DeletionInfoFile.h"

#include <fmt/format.h>

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

// Writes and reads the record of a deletion pass as an archive within an archive: the outer
// dictionary holds a flag byte and the encoded URI list. Decoding checks each layer before it uses
// it and stops at the first mismatch, with the reason wrapped by this function. The file naming
// rules stand beside the codec.
Error malformedInfoFile(std::string_view reason) {
  return Error::malformedInput(fmt::format("The deletion info file is not one the deletion program wrote: {}", reason));
}

// An info file lists the objects one deletion pass marked, a few URIs each: small by nature.
constexpr DecodeLimits infoFileLimits{.maxBytes = std::size_t{16} << 20,
                                      .maxDepth = 8,
                                      .maxElements = std::size_t{1} << 20,
                                      .maxDecodedBytes = std::size_t{128} << 20};

// Null means either that the key is absent or that its entry is not data; callers treat both
// alike.
const Data* dataEntry(const ArchiveValue::Dictionary& root, std::string_view key) {
  auto entry = root.find(key);
  return entry == root.end() ? nullptr : entry->second.dataValue();
}

}  // namespace

// Zero is a number like the others and gives "tidekeeper_0.info"; only an absent number gives the
// plain name.
std::string DeletionInfoFile::fileName(std::optional<int> number) {
  if (!number) return fmt::format("{}.{}", baseName, extension);
  return fmt::format("{}_{}.{}", baseName, *number, extension);
}

// Accepts more than fileName produces: whatever stands between the base name and the suffix
// passes, as in "tidekeeper-old.info".
bool DeletionInfoFile::isInfoFileName(std::string_view name) {
  const std::string suffix = fmt::format(".{}", extension);
  return name.starts_with(baseName) && name.size() > suffix.size() && name.ends_with(suffix);
}

Data DeletionInfoFile::encode() const {
  ArchiveValue::Array array;
  array.reserve(uris.size());
  for (const Url& uri : uris) array.emplace_back(uri);
  ArchiveValue::Dictionary root;
  root.emplace(std::string(chromatogramDeletedKey), Data{static_cast<std::uint8_t>(chromatogramDeleted ? 1 : 0)});
  // The list is archived on its own first, so the root sees it as opaque data and decode must
  // unarchive twice.
  root.emplace(std::string(uriDataKey), KeyedArchiver::archivedData(ArchiveValue(std::move(array))));
  return KeyedArchiver::archivedData(ArchiveValue(std::move(root)));
}

Expected<DeletionInfoFile> DeletionInfoFile::decode(std::span<const std::uint8_t> bytes) {
  Expected<ArchiveValue> root =
      KeyedUnarchiver::unarchivedValue(bytes, {}, ArchiveRegistry::shared(), infoFileLimits);
  if (!root) return unexpected(malformedInfoFile(root.error().message()));
  const ArchiveValue::Dictionary* entries = root->dictionaryValue();
  // Exactly two entries, together with both lookups below succeeding, rules out unknown keys. A
  // new entry in encode would make this check refuse the file.
  if (entries == nullptr || entries->size() != 2) return unexpected(malformedInfoFile("its root is not a dictionary of two entries"));
  const Data* flag = dataEntry(*entries, chromatogramDeletedKey);
  // The size test comes before the byte is read, so empty data is refused without touching an
  // element.
  if (flag == nullptr || flag->size() != 1 || (*flag)[0] > 1)
    return unexpected(malformedInfoFile(fmt::format("\"{}\" is not one byte 0 or 1", chromatogramDeletedKey)));
  const Data* uriData = dataEntry(*entries, uriDataKey);
  if (uriData == nullptr) return unexpected(malformedInfoFile(fmt::format("\"{}\" is missing", uriDataKey)));
  // The inner archive is outside input as well, so it is decoded under the same limits as the
  // outer one.
  Expected<ArchiveValue> list =
      KeyedUnarchiver::unarchivedValue(*uriData, {}, ArchiveRegistry::shared(), infoFileLimits);
  if (!list) return unexpected(malformedInfoFile(fmt::format("\"{}\": {}", uriDataKey, list.error().message())));
  const ArchiveValue::Array* array = list->arrayValue();
  if (array == nullptr) return unexpected(malformedInfoFile(fmt::format("\"{}\" holds no array", uriDataKey)));
  DeletionInfoFile file{.chromatogramDeleted = (*flag)[0] == 1};
  file.uris.reserve(array->size());
  for (const ArchiveValue& element : *array) {
    const Url* uri = element.urlValue();
    // One element that is not a URL fails the whole decode; a partial list is never returned. An
    // empty array is accepted and gives no URIs.
    if (uri == nullptr)
      return unexpected(malformedInfoFile(fmt::format("\"{}\" holds a {} among its URIs", uriDataKey,
                                                      ArchiveValue::kindName(element.kind()))));
    file.uris.push_back(*uri);
  }
  return file;
}

}  // namespace tessivane
