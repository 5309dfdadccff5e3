// MappedFile - a regular file mapped read-only into memory, so that readers take windows of it as
// views without reading or copying them; a single pass over a large part of it reads it in chunks
// instead, which costs less than touching each mapped page.
//
// The file should not change while it is mapped: a file that shrinks under the mapping makes the
// lost pages unreadable. Views are valid while the MappedFile lives. Thread-safe for reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class MappedFile {
public:
  // Maps the whole file. An error for a path that is not a regular file or cannot be opened or
  // mapped; an empty file maps to an empty view.
  [[nodiscard]] static Expected<MappedFile> open(const std::filesystem::path& path);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::uint64_t size() const { return size_; }
  // The bytes from offset, at most length of them (fewer at the end, none beyond it).
  std::string_view bytes(std::uint64_t offset, std::uint64_t length) const;
  std::string_view all() const { return bytes(0, size_); }

  // Hands the bytes from offset (at most length of them, none beyond the end) to take in chunks of
  // at most chunkBytes, read into a buffer of their own; stops at take's error. A read error names
  // the file.
  [[nodiscard]] Expected<void> readInChunks(std::uint64_t offset, std::uint64_t length, std::size_t chunkBytes,
                                            const std::function<Expected<void>(std::string_view)>& take) const;

private:
  MappedFile(const void* address, std::uint64_t size, int descriptor, std::filesystem::path path)
      : address_(address), size_(size), descriptor_(descriptor), path_(std::move(path)) {}
  void release();

  const void* address_ = nullptr;
  std::uint64_t size_ = 0;
  int descriptor_ = -1;  // open while the file is mapped
  std::filesystem::path path_;
};

}  // namespace tessivane
