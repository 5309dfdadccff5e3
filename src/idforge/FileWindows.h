// FileWindows - searches a file too large to read whole for tags, in windows of bounded size that
// overlap so that no tag shorter than the overlap falls between two of them. Each window is read
// and released before the next.
//
// A window at byte offset p holds the bytes from p up to windowBytes further (fewer at the end of
// the file); the next window begins advanceBytes after p. A file that cannot be read holds nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace tessivane {

class FileWindows {
public:
  enum class Case { exact, ignoringASCIICase };

  // Requires: 0 < advanceBytes <= windowBytes.
  FileWindows(std::filesystem::path path, std::uint64_t fileSize, std::size_t windowBytes, std::size_t advanceBytes);

  std::uint64_t fileSize() const { return fileSize_; }
  std::size_t advanceBytes() const { return advanceBytes_; }

  // Visits the windows from `from` on while they begin below `limit` (and the file's end): visitor
  // gets the window's text and offset and answers true to stop. False when a read failed.
  bool visit(std::uint64_t from, std::uint64_t limit,
             const std::function<bool(std::string_view text, std::uint64_t offset)>& visitor) const;
  // The file offset of tag in the first window, from `from` while below `limit`, that holds it.
  std::optional<std::uint64_t> findFirst(std::string_view tag, std::uint64_t from, std::uint64_t limit,
                                         Case comparison) const;
  // The offset of the last tag at or after floor, searched in windows from the end of the file back.
  std::optional<std::uint64_t> findLast(std::string_view tag, std::uint64_t floor, Case comparison) const;
  // The last tag in the one window of at most windowBytes that ends at `end` and begins no earlier
  // than floor.
  std::optional<std::uint64_t> findLastBefore(std::string_view tag, std::uint64_t floor, std::uint64_t end,
                                              Case comparison) const;

  static std::size_t find(std::string_view text, std::string_view tag, std::size_t from, Case comparison);
  static std::size_t findLast(std::string_view text, std::string_view tag, Case comparison);

private:
  std::filesystem::path path_;
  std::uint64_t fileSize_;
  std::size_t windowBytes_;
  std::size_t advanceBytes_;
};

}  // namespace tessivane
