// BoundedFileRead - reads a whole regular file into memory, up to a stated number of bytes, so that a
// file from outside cannot make the program allocate without limit.
//
// Callable from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/core/Error.h"

namespace tessivane {

// The bytes of the regular file at path (symbolic links followed). Errors: notFound when nothing is
// there, malformedInput when it is no regular file (a folder, a device), limitExceeded when it holds
// more than maximumBytes (also when it grows beyond them while being read), io for any other failure.
[[nodiscard]] Expected<std::string> readFileUpTo(const std::filesystem::path& path, std::size_t maximumBytes);

}  // namespace tessivane
