// BoundedFileRead - reads a whole regular file into memory, up to a stated number of bytes.
#include "platform/io/BoundedFileRead.h"
#include "platform/io/FileDescriptor.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tessivane {
namespace {

Error limitError(const std::filesystem::path& path, std::size_t maximumBytes) {
  return Error::limitExceeded(fmt::format("The file {} is larger than {} bytes.", path.string(), maximumBytes));
}

}  // namespace

Expected<std::string> readFileUpTo(const std::filesystem::path& path, std::size_t maximumBytes) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    const int reason = errno;
    if (reason == ENOENT || reason == ENOTDIR) return unexpected(Error::notFound(fmt::format("There is no file {}.", path.string())));
    return unexpected(Error::io(fmt::format("The file {} could not be opened: {}", path.string(), std::strerror(reason))));
  }
  FileDescriptor closer(descriptor);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0)
    return unexpected(Error::io(fmt::format("The file {} could not be examined: {}", path.string(), std::strerror(errno))));
  if (!S_ISREG(status.st_mode)) return unexpected(Error::malformedInput(fmt::format("{} is no file.", path.string())));
  if (static_cast<std::uintmax_t>(status.st_size) > maximumBytes) return unexpected(limitError(path, maximumBytes));

  // Read into the size the file had when opened, then on in small pieces until the end, since a
  // file may grow (or be no ordinary file system's) meanwhile.
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t filled = 0;
  char piece[4096];
  while (true) {
    const bool inPlace = filled < bytes.size();
    char* target = inPlace ? bytes.data() + filled : piece;
    const std::size_t room = inPlace ? bytes.size() - filled : sizeof piece;
    const ssize_t count = ::read(descriptor, target, room);
    if (count < 0) {
      if (errno == EINTR) continue;
      return unexpected(Error::io(fmt::format("The file {} could not be read: {}", path.string(), std::strerror(errno))));
    }
    if (count == 0) break;
    const auto read = static_cast<std::size_t>(count);
    if (filled + read > maximumBytes) return unexpected(limitError(path, maximumBytes));
    if (!inPlace) bytes.append(piece, read);
    filled += read;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace tessivane
