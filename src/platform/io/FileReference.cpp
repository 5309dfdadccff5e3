// FileReference - a lasting reference to a file: its canonical path and its identity on the disk.
#include "platform/io/FileReference.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

#include <fmt/core.h>

namespace tessivane {
namespace {

// An inode number is unique only within its file system, so a file is identified by both numbers
// together.
struct Identity {
  std::uint64_t device;
  std::uint64_t inode;
};

// Follows symbolic links, as stat() does. Every stat() failure gives nullopt, a missing file as
// well as a folder that may not be searched; the cause stays in errno, where toFile() picks it up.
std::optional<Identity> identityOf(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return Identity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Device and inode numbers are unsigned 64-bit; a Value holds them bit for bit in its int64.
std::int64_t asStoredInteger(std::uint64_t number) { return std::bit_cast<std::int64_t>(number); }

// Undoes asStoredInteger(): a number of 2^63 or more was stored as a negative integer, so -1 reads
// back as 2^64 - 1 and negative entries are valid here.
Expected<std::uint64_t> storedNumber(const Value& value, std::string_view key) {
  const Value* entry = value.find(key);
  if (entry == nullptr || entry->type() != Value::Type::integer) {
    return unexpected(Error::malformedInput(fmt::format("file reference: \"{}\" is missing or not an integer", key)));
  }
  return std::bit_cast<std::uint64_t>(*entry->integerValue());
}

}  // namespace

Expected<FileReference> FileReference::toFile(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (error) return unexpected(Error::notFound(fmt::format("cannot refer to \"{}\": {}", path.string(), error.message())));
  // Taken from the canonical path, since that is the one isStale() examines again later.
  std::optional<Identity> identity = identityOf(canonical);
  if (!identity) return unexpected(Error::notFound(fmt::format("cannot refer to \"{}\": {}", path.string(), std::strerror(errno))));
  return FileReference(std::move(canonical), identity->device, identity->inode);
}

// Checks only the form of the value and never touches the disk, so a reference to a file that is
// gone still loads; isStale() and resolve() find that out.
Expected<FileReference> FileReference::fromValue(const Value& value) {
  const Value* path = value.find("path");
  if (path == nullptr || path->stringValue() == nullptr) {
    return unexpected(Error::malformedInput("file reference: \"path\" is missing or not a string"));
  }
  const std::string& text = *path->stringValue();
  // The empty test has to precede front(). A NUL byte is refused because c_str() would end there,
  // and stat() would examine a shorter path than the one stored.
  if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) {
    return unexpected(Error::malformedInput(fmt::format("file reference: \"{}\" is not an absolute path", text)));
  }
  Expected<std::uint64_t> device = storedNumber(value, "device");
  if (!device) return unexpected(device.error());
  Expected<std::uint64_t> inode = storedNumber(value, "inode");
  if (!inode) return unexpected(inode.error());
  // Normalizes the text alone: "/a/./b" becomes "/a/b" without a look at links.
  return FileReference(std::filesystem::path(text).lexically_normal(), *device, *inode);
}

Value FileReference::toValue() const {
  return Value(Value::Dictionary{{"path", canonicalPath_.string()},
                                 {"device", asStoredInteger(device_)},
                                 {"inode", asStoredInteger(inode_)}});
}

// Compares identity, not content: a file edited in place stays current, while one replaced by a
// rename over it is stale. A path that cannot be examined counts as stale too.
bool FileReference::isStale() const {
  std::optional<Identity> identity = identityOf(canonicalPath_);
  return !identity || identity->device != device_ || identity->inode != inode_;
}

Expected<std::filesystem::path> FileReference::resolve() const {
  if (isStale()) return unexpected(Error::notFound(fmt::format("\"{}\" was moved, replaced or removed", canonicalPath_.string())));
  return canonicalPath_;
}

}  // namespace tessivane
