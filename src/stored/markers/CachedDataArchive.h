// CachedDataArchive - the archives of the chromatogram data the marker characterisation caches on
// markers and marker fragments: a dictionary from strings (chromatogram URI strings) to plain
// values (numbers, strings, bytes, lists and dictionaries of them).
//
// Cached data is read as outside input: no object or record of any type is decoded from it, and
// the archive is held to limits on its size, depth and element count before it is parsed.
#pragma once

#include <span>

#include "platform/archive/ArchiveValue.h"
#include "platform/core/DecodeLimits.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

// What a cache may hold: its decoded values at most 1 GiB, nested 16 deep.
DecodeLimits cachedDataDecodeLimits();

Data archivedCachedDictionary(const ArchiveValue::Dictionary& dictionary);
// The dictionary read back; an error for damaged bytes, a root that is no dictionary or an object.
[[nodiscard]] Expected<ArchiveValue::Dictionary> unarchivedCachedDictionary(std::span<const std::uint8_t> bytes);

}  // namespace tessivane
