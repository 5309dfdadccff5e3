// FileByteRange - reads a range of a file's bytes with positioned reads, for readers that look into a
// file or take it in windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/core/Error.h"

namespace tessivane {

// At most length bytes from offset; fewer at the end of the file, none beyond it. Errors name the
// file.
[[nodiscard]] Expected<std::string> readFileByteRange(const std::filesystem::path& path, std::uint64_t offset,
                                                      std::size_t length);

}  // namespace tessivane
