// FileByteRange - reads a range of a file's bytes.
#include "platform/io/FileByteRange.h"
#include "platform/io/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace tessivane {
namespace {

Error byteRangeReadError(const std::filesystem::path& path, int code) {
  return Error::io(fmt::format("{}: cannot be read: {}", path.string(), std::strerror(code)));
}

}  // namespace

Expected<std::string> readFileByteRange(const std::filesystem::path& path, std::uint64_t offset, std::size_t length) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return unexpected(byteRangeReadError(path, errno));
  // Room for what the file holds from offset, not for all that was asked: a window of a large file
  // asked of a small one costs no more than the file. A file that grows meanwhile is read no further.
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return unexpected(byteRangeReadError(path, errno));
  std::uint64_t size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  if (S_ISREG(status.st_mode)) length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size > offset ? size - offset : 0));
  std::string bytes(length, '\0');
  std::size_t filled = 0;
  while (filled < length) {
    ssize_t read = ::pread(file.get(), bytes.data() + filled, length - filled, static_cast<off_t>(offset + filled));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return unexpected(byteRangeReadError(path, errno));
    if (read == 0) break;
    filled += static_cast<std::size_t>(read);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace tessivane
