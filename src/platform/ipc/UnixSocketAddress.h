// UnixSocketAddress - the address of a UNIX socket at a path; paths longer than the 107 bytes
// the address can hold are refused rather than cut short.
#pragma once

#include <filesystem>

#include <sys/un.h>

#include "platform/core/Error.h"

namespace tessivane {

inline constexpr std::size_t maxUnixSocketPathBytes = sizeof(sockaddr_un{}.sun_path) - 1;

[[nodiscard]] Expected<sockaddr_un> unixSocketAddress(const std::filesystem::path& path);

}  // namespace tessivane
