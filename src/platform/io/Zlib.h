// Zlib - compression and decompression of zlib streams (RFC 1950), as mzML and mzXML carry them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

// Inflates one complete zlib stream. Never allocates more than maxOutputBytes for the result:
// a stream that would inflate beyond it is a limitExceeded error. A corrupt or truncated stream,
// or bytes after its end, is a malformedInput error naming the input offset.
[[nodiscard]] Expected<Data> inflateZlib(std::span<const std::uint8_t> compressed, std::size_t maxOutputBytes);

// Deflates bytes into one zlib stream; level is zlib's 0-9, or -1 for its default.
[[nodiscard]] Expected<Data> deflateZlib(std::span<const std::uint8_t> bytes, int level = -1);

}  // namespace tessivane
