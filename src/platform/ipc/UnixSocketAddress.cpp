// UnixSocketAddress - the address of a UNIX socket at a path.
#include "platform/ipc/UnixSocketAddress.h"

#include <cstring>

#include <sys/socket.h>

#include <fmt/core.h>

namespace tessivane {

// Builds the address in a zeroed structure, so the bytes after the copied path are already its
// terminator. The size check comes first and leaves room for at least one zero: a path of 107
// bytes fits, one of 108 is refused.
Expected<sockaddr_un> unixSocketAddress(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.empty() || text.size() > maxUnixSocketPathBytes) {
    return unexpected(Error::invalidArgument(
        fmt::format("The socket path {} is longer than {} bytes", text, maxUnixSocketPathBytes)));
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, text.data(), text.size());
  return address;
}

}  // namespace tessivane
