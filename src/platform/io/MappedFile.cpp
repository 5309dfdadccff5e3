// MappedFile - a regular file mapped read-only into memory.
#include "platform/io/MappedFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tessivane {

Expected<MappedFile> MappedFile::open(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return unexpected(Error::io(fmt::format("{}: cannot be opened: {}", path.string(), std::strerror(errno))));
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return unexpected(Error::invalidArgument(fmt::format("{}: not a regular file", path.string())));
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size == 0) {
    ::close(descriptor);
    return MappedFile(nullptr, 0);
  }
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
  const int code = errno;
  ::close(descriptor);
  if (address == MAP_FAILED)
    return unexpected(Error::io(fmt::format("{}: cannot be mapped: {}", path.string(), std::strerror(code))));
  ::madvise(address, size, MADV_SEQUENTIAL);
  return MappedFile(address, size);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    release();
    address_ = std::exchange(other.address_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
  if (address_ != nullptr) ::munmap(const_cast<void*>(address_), size_);
  address_ = nullptr;
  size_ = 0;
}

std::string_view MappedFile::bytes(std::uint64_t offset, std::uint64_t length) const {
  if (offset >= size_) return {};
  const std::uint64_t available = std::min(length, size_ - offset);
  return {static_cast<const char*>(address_) + offset, static_cast<std::size_t>(available)};
}

}  // namespace tessivane
