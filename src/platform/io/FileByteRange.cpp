// FileByteRange - reads a range of a file's bytes.
#include "platform/io/FileByteRange.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace tessivane {
namespace {

class ByteRangeDescriptor {
public:
  explicit ByteRangeDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~ByteRangeDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  ByteRangeDescriptor(const ByteRangeDescriptor&) = delete;
  ByteRangeDescriptor& operator=(const ByteRangeDescriptor&) = delete;
  int get() const { return descriptor_; }

private:
  int descriptor_;
};

Error byteRangeReadError(const std::filesystem::path& path, int code) {
  return Error::io(fmt::format("{}: cannot be read: {}", path.string(), std::strerror(code)));
}

}  // namespace

Expected<std::string> readFileByteRange(const std::filesystem::path& path, std::uint64_t offset, std::size_t length) {
  ByteRangeDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return unexpected(byteRangeReadError(path, errno));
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
