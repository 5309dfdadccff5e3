// ArchiveFormat - the reserved keys of our keyed archive format (private to the archiver and
// the unarchiver).
//
// An archive is one CBOR map: {"$version": 1, <top-level keys>} or {"$version": 1, "$root": v}.
// Inside it, a value is a CBOR scalar, byte string or array, or a map marked by one reserved key:
//   object     {"$class": "<type name>", <its keys>...}
//   set        {"$set": [elements]}
//   dictionary {"$dict": {key: value, ...}}
//   URI        {"$url": "<text>"}
//   record     {"$record": "<type encoding>", "$bytes": <bytes>}
// Keys written by objects never begin with "$".
#pragma once

#include <cstdint>
#include <string_view>

namespace tessivane::archive_format {

inline constexpr std::int64_t currentVersion = 1;

inline constexpr std::string_view versionKey = "$version";
inline constexpr std::string_view rootKey = "$root";
inline constexpr std::string_view classKey = "$class";
inline constexpr std::string_view setKey = "$set";
inline constexpr std::string_view dictionaryKey = "$dict";
inline constexpr std::string_view urlKey = "$url";
inline constexpr std::string_view recordKey = "$record";
inline constexpr std::string_view recordBytesKey = "$bytes";

inline bool isReservedKey(std::string_view key) { return !key.empty() && key.front() == '$'; }

}  // namespace tessivane::archive_format
