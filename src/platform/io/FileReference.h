// FileReference - a lasting reference to a file: its canonical path and its identity on the disk.
//
// It stands in for bookmark data: it travels in archives, defaults and messages between processes
// as a Value, and tells whether the path still leads to the same file.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class FileReference {
public:
  // Refers to an existing file or folder; symbolic links and ".." are resolved.
  [[nodiscard]] static Expected<FileReference> toFile(const std::filesystem::path& path);

  // Reads the form written by toValue(): {"path": absolute path, "device": int, "inode": int}.
  [[nodiscard]] static Expected<FileReference> fromValue(const Value& value);
  Value toValue() const;

  const std::filesystem::path& canonicalPath() const { return canonicalPath_; }
  std::uint64_t device() const { return device_; }
  std::uint64_t inode() const { return inode_; }

  // True when nothing is at the path any more, or another file is (it was replaced or moved).
  bool isStale() const;

  // The path, or a notFound error when the reference is stale.
  [[nodiscard]] Expected<std::filesystem::path> resolve() const;

  friend bool operator==(const FileReference&, const FileReference&) = default;

private:
  FileReference(std::filesystem::path canonicalPath, std::uint64_t device, std::uint64_t inode)
      : canonicalPath_(std::move(canonicalPath)), device_(device), inode_(inode) {}

  std::filesystem::path canonicalPath_;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

}  // namespace tessivane
