// TagOffsetSearch - finds where a tag lies in a byte range of a large file by plain byte search,
// without parsing: what cuts a whole-run ruvXML file into runs of complete spectrum elements.
//
// The file is read in pieces of at most readBytes (5,000,000 unless a test asks for less); the
// first read of a search is 64 KiB (the tag sought usually lies near where the search begins), and
// each further read doubles until readBytes. Each read overlaps the one before by the length of the
// longer tag, so that a tag on a read border is found whole. Tags are ASCII and searched as raw bytes, so no read is skipped for a multi-byte
// character cut by a read border, and offsets are byte offsets.
//
// A tag that does not end with ">" (a start tag whose attributes may follow) matches only where the
// byte after it is whitespace, ">" or "/": "<Spectrum" is not found in "<SpectrumSingle".
//
// The searches never fail: a file that cannot be opened or sized, or a start offset beyond its end,
// gives nothing. Each call opens the file anew; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tessivane {

// A found tag: the offset of its first byte and the offset just behind its last byte.
struct TagOffsets {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  friend bool operator==(const TagOffsets&, const TagOffsets&) = default;
};

class TagOffsetSearch {
public:
  static constexpr std::size_t defaultReadBytes = 5'000'000;

  // readBytes below twice the longer tag plus one are raised to that, so that every read advances.
  explicit TagOffsetSearch(std::filesystem::path file, std::size_t readBytes = defaultReadBytes);

  // The earliest tag (or orTag, when not empty) that lies wholly in the range [from, to); a tag may
  // begin up to the overlap before from.
  std::optional<TagOffsets> first(std::string_view tag, std::string_view orTag, std::uint64_t from,
                                  std::uint64_t to) const;
  // The latest tag (or orTag) that begins at or behind from; it may end up to the overlap behind to.
  std::optional<TagOffsets> last(std::string_view tag, std::string_view orTag, std::uint64_t from,
                                 std::uint64_t to) const;

private:
  std::filesystem::path file_;
  std::size_t readBytes_;
};

}  // namespace tessivane
