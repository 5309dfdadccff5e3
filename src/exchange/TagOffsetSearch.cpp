// TagOffsetSearch - tags in byte ranges of a large file, found by plain byte search.
#include "exchange/TagOffsetSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/io/FileDescriptor.h"

namespace tessivane {
namespace {

// The bytes [offset, offset + length) or fewer at the end of the file; nullopt when a read fails.
std::optional<std::string> readTagSearchBytes(int file, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t count = ::pread(file, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  bytes.resize(got);
  return bytes;
}

constexpr std::size_t tagSearchFirstReadBytes = 64 * 1024;

// The size of each read of a search: the first small, each further one twice the last, up to readBytes.
class TagSearchReadSizes {
public:
  TagSearchReadSizes(std::size_t readBytes, std::size_t overlap)
      : limit_(std::max(readBytes, 2 * overlap + 1)), next_(std::min(limit_, std::max(tagSearchFirstReadBytes, 2 * overlap + 1))) {}
  std::size_t next() {
    const std::size_t size = next_;
    next_ = std::min(limit_, 2 * next_);
    return size;
  }

private:
  std::size_t limit_;
  std::size_t next_;
};

bool tagSearchFollowsName(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '>' || byte == '/';
}

// Whether the tag found at position of bytes ends there: a tag that is not closed by ">" must be
// followed by whitespace, ">" or "/", which must lie in bytes.
bool tagSearchMatchEndsAt(std::string_view bytes, std::size_t position, std::string_view tag) {
  if (tag.ends_with('>')) return true;
  const std::size_t next = position + tag.size();
  return next < bytes.size() && tagSearchFollowsName(bytes[next]);
}

// The first match of tag in bytes that ends at or before limit.
std::optional<std::size_t> firstTagSearchMatch(std::string_view bytes, std::size_t limit, std::string_view tag) {
  std::size_t from = 0;
  while (from + tag.size() <= limit) {
    const void* found = ::memmem(bytes.data() + from, limit - from, tag.data(), tag.size());
    if (found == nullptr) return std::nullopt;
    const auto position = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    if (tagSearchMatchEndsAt(bytes, position, tag)) return position;
    from = position + 1;
  }
  return std::nullopt;
}

struct TagSearchMatch {
  std::size_t position;
  std::size_t length;
};

// The position of the last byte before end that can begin tag or orTag.
std::optional<std::size_t> lastTagOpeningBefore(std::string_view bytes, std::size_t end, std::string_view tag,
                                                std::string_view orTag) {
  const auto last = [&](char opening) -> std::optional<std::size_t> {
    const void* found = ::memrchr(bytes.data(), opening, end);
    if (found == nullptr) return std::nullopt;
    return static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
  };
  std::optional<std::size_t> position = last(tag.front());
  if (!orTag.empty() && orTag.front() != tag.front())
    if (std::optional<std::size_t> other = last(orTag.front()); other && (!position || *other > *position)) position = other;
  return position;
}

// The last match of tag or orTag (when not empty) in bytes that ends at or before limit, found in
// one backward pass over the bytes that can begin either: a match near the end is found without
// looking at the rest, and no other position is compared with the tags.
std::optional<TagSearchMatch> lastTagSearchMatchOfEither(std::string_view bytes, std::size_t limit, std::string_view tag,
                                                         std::string_view orTag) {
  const auto matchesAt = [&](std::size_t position, std::string_view candidate) {
    return !candidate.empty() && position + candidate.size() <= limit &&
           bytes.compare(position, candidate.size(), candidate) == 0 && tagSearchMatchEndsAt(bytes, position, candidate);
  };
  for (std::size_t end = std::min(limit, bytes.size()); end > 0;) {
    const std::optional<std::size_t> position = lastTagOpeningBefore(bytes, end, tag, orTag);
    if (!position) return std::nullopt;
    if (matchesAt(*position, tag)) return TagSearchMatch{*position, tag.size()};
    if (matchesAt(*position, orTag)) return TagSearchMatch{*position, orTag.size()};
    end = *position;
  }
  return std::nullopt;
}

// The earliest (or, when latest, the last) match of tag or orTag (when not empty) in bytes that ends
// at or before limit.
std::optional<TagSearchMatch> tagSearchMatchOfEither(std::string_view bytes, std::size_t limit, std::string_view tag,
                                                     std::string_view orTag, bool latest) {
  if (latest) return lastTagSearchMatchOfEither(bytes, limit, tag, orTag);
  std::optional<TagSearchMatch> match;
  if (std::optional<std::size_t> found = firstTagSearchMatch(bytes, limit, tag)) match = TagSearchMatch{*found, tag.size()};
  if (orTag.empty()) return match;
  if (std::optional<std::size_t> other = firstTagSearchMatch(bytes, limit, orTag); other && (!match || *other < match->position))
    match = TagSearchMatch{*other, orTag.size()};
  return match;
}

// The open file and its size, for one search.
struct TagSearchFile {
  explicit TagSearchFile(const std::filesystem::path& path)
      : descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    struct stat status {};
    if (descriptor.isOpen() && ::fstat(descriptor.get(), &status) == 0 && S_ISREG(status.st_mode))
      size = static_cast<std::uint64_t>(status.st_size);
  }
  FileDescriptor descriptor;
  std::optional<std::uint64_t> size;
};

}  // namespace

TagOffsetSearch::TagOffsetSearch(std::filesystem::path file, std::size_t readBytes)
    : file_(std::move(file)), readBytes_(readBytes) {}

std::optional<TagOffsets> TagOffsetSearch::first(std::string_view tag, std::string_view orTag, std::uint64_t from,
                                                 std::uint64_t to) const {
  if (tag.empty()) return std::nullopt;
  const TagSearchFile file(file_);
  if (!file.size || *file.size < from) return std::nullopt;
  to = std::min(to, *file.size);
  const std::size_t overlap = std::max(tag.size(), orTag.size());
  TagSearchReadSizes readSizes(readBytes_, overlap);
  std::uint64_t position = from;
  while (position < to) {
    const std::uint64_t readStart = position > overlap ? position - overlap : position;
    const std::uint64_t readEnd = std::min<std::uint64_t>(readStart + readSizes.next(), to);
    // One byte more, to see what follows a start tag at the end of the read.
    const std::size_t wanted = static_cast<std::size_t>(readEnd - readStart) + (readEnd < *file.size ? 1 : 0);
    const std::optional<std::string> bytes = readTagSearchBytes(file.descriptor.get(), readStart, wanted);
    if (!bytes) return std::nullopt;
    const std::size_t limit = std::min<std::size_t>(bytes->size(), static_cast<std::size_t>(readEnd - readStart));
    if (const std::optional<TagSearchMatch> found = tagSearchMatchOfEither(*bytes, limit, tag, orTag, false))
      return TagOffsets{readStart + found->position, readStart + found->position + found->length};
    // A file that shrank since it was sized returns no more than the overlap: the search ends.
    if (readStart + limit <= position) return std::nullopt;
    position = readStart + limit;
  }
  return std::nullopt;
}

std::optional<TagOffsets> TagOffsetSearch::last(std::string_view tag, std::string_view orTag, std::uint64_t from,
                                                std::uint64_t to) const {
  if (tag.empty()) return std::nullopt;
  const TagSearchFile file(file_);
  if (!file.size || *file.size < from) return std::nullopt;
  to = std::min(to, *file.size);
  const std::size_t overlap = std::max(tag.size(), orTag.size());
  TagSearchReadSizes readSizes(readBytes_, overlap);
  std::uint64_t end = to;
  for (;;) {
    const std::uint64_t readEnd = std::min<std::uint64_t>(end + overlap, *file.size);
    if (readEnd < from) return std::nullopt;
    const std::size_t readBytes = readSizes.next();
    const std::uint64_t readStart = readEnd > readBytes ? std::max<std::uint64_t>(readEnd - readBytes, from) : from;
    const std::size_t wanted = static_cast<std::size_t>(readEnd - readStart) + (readEnd < *file.size ? 1 : 0);
    const std::optional<std::string> bytes = readTagSearchBytes(file.descriptor.get(), readStart, wanted);
    if (!bytes) return std::nullopt;
    const std::size_t limit = std::min<std::size_t>(bytes->size(), static_cast<std::size_t>(readEnd - readStart));
    if (const std::optional<TagSearchMatch> found = tagSearchMatchOfEither(*bytes, limit, tag, orTag, true))
      return TagOffsets{readStart + found->position, readStart + found->position + found->length};
    if (readStart <= from) return std::nullopt;
    end = readStart;
  }
}

}  // namespace tessivane
