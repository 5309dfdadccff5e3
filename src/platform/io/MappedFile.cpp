// MappedFile - a regular file mapped read-only into memory.
#include "platform/io/MappedFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace tessivane {

// The descriptor is closed by hand on each early return; once the MappedFile is constructed at the
// end, release() closes it.
Expected<MappedFile> MappedFile::open(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return unexpected(Error::io(fmt::format("{}: cannot be opened: {}", path.string(), std::strerror(errno))));
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return unexpected(Error::invalidArgument(fmt::format("{}: not a regular file", path.string())));
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // mmap() refuses a length of 0, so an empty file becomes an object without mapping or
  // descriptor, and the readers return before they would use either.
  if (size == 0) {
    ::close(descriptor);
    return MappedFile(nullptr, 0, -1, path);
  }
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
  if (address == MAP_FAILED) {
    // Saved first, since close() may change errno.
    const int code = errno;
    ::close(descriptor);
    return unexpected(Error::io(fmt::format("{}: cannot be mapped: {}", path.string(), std::strerror(code))));
  }
  ::madvise(address, size, MADV_SEQUENTIAL);
  // The mapping would outlive a closed descriptor; it is kept open for the pread() calls of
  // readInChunks().
  return MappedFile(address, size, descriptor, path);
}

// Leaves other in the state of an empty file, so its destructor neither unmaps nor closes what now
// belongs here.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  // On self-assignment, release() would drop the mapping before it could be taken over.
  if (this != &other) {
    release();
    address_ = std::exchange(other.address_, nullptr);
    size_ = std::exchange(other.size_, 0);
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

MappedFile::~MappedFile() { release(); }

// Resets the fields so that a second call does nothing.
void MappedFile::release() {
  if (address_ != nullptr) ::munmap(const_cast<void*>(address_), size_);
  if (descriptor_ >= 0) ::close(descriptor_);
  address_ = nullptr;
  size_ = 0;
  descriptor_ = -1;
}

// The view points into the mapping: it survives a move of the MappedFile but not its destruction
// or an assignment to it.
std::string_view MappedFile::bytes(std::uint64_t offset, std::uint64_t length) const {
  if (offset >= size_) return {};
  // Subtracting cannot wrap after the check above, whereas offset + length could. With 100 bytes,
  // offset 90 and length 50 give the last 10.
  const std::uint64_t available = std::min(length, size_ - offset);
  return {static_cast<const char*>(address_) + offset, static_cast<std::size_t>(available)};
}

// Reads through the descriptor rather than the mapping, so a disk error or a file cut short comes
// back as an error, where touching the mapped pages would raise SIGBUS.
Expected<void> MappedFile::readInChunks(std::uint64_t offset, std::uint64_t length, std::size_t chunkBytes,
                                       const std::function<Expected<void>(std::string_view)>& take) const {
  if (offset >= size_) return {};
  std::uint64_t remaining = std::min(length, size_ - offset);
  // A chunk size of 0 counts as 1, as an empty buffer would never advance. For 10000 bytes in
  // chunks of 4096, full reads bring 4096, 4096 and 1808.
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(chunkBytes, 1), remaining)));
  while (remaining > 0) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), remaining));
    const ssize_t read = ::pread(descriptor_, buffer.data(), wanted, static_cast<off_t>(offset));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0)
      return unexpected(Error::io(fmt::format("{}: cannot be read: {}", path_.string(), std::strerror(errno))));
    // The range was clipped to the size at opening, so an early end means the file has shrunk
    // since.
    if (read == 0)
      return unexpected(Error::io(fmt::format("{}: ended at byte {} while it was read", path_.string(), offset)));
    // The buffer is reused, so the piece is valid only during the call; an error from take ends
    // the reading and is passed on.
    if (Expected<void> taken = take(std::string_view(buffer.data(), static_cast<std::size_t>(read))); !taken)
      return taken;
    offset += static_cast<std::uint64_t>(read);
    remaining -= static_cast<std::uint64_t>(read);
  }
  return {};
}

}  // namespace tessivane
