// AtomicFile - replaces a file's contents all at once: readers see the old file or the new one,
// never a part of the new one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

// Writes bytes to a temporary file in the destination's folder, flushes it to the disk (unless
// file syncing is off, see FileSync.h) and renames it over the destination. An existing destination keeps its permissions; a new one gets
// 0666 less the umask. On any failure the destination is untouched, the temporary file is removed
// and the error names the destination and the cause.
[[nodiscard]] Expected<void> writeFileAtomically(const std::filesystem::path& destination,
                                                 std::span<const std::uint8_t> bytes);
[[nodiscard]] Expected<void> writeFileAtomically(const std::filesystem::path& destination, std::string_view text);

}  // namespace tessivane
