// RangedInputStream - prefix, a byte range of a file, suffix: one document for the XML parser.
#include "exchange/RangedInputStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/core.h>

#include "platform/progress/ProgressManager.h"
#include "platform/xml/XMLParser.h"

namespace tessivane {

// Presents a clamped byte range of a file, between optional prefix and suffix bytes, as one
// continuous stream. Each read drains the prefix, then the range, then the suffix, and goes on to
// the next part within the same call when room is left. A failed file read is kept in readError_,
// which feed checks before it passes bytes to the parser.
std::unique_ptr<RangedInputStream> RangedInputStream::make(const std::filesystem::path& file,
                                                           std::optional<ByteRange> byteRange) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error) || error) return nullptr;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return nullptr;
  ByteRange range{0, size};
  if (byteRange) {
    // The lower bound is settled first, as it is the floor for the upper one. In a file of 100
    // bytes, 80 to 200 becomes 80 to 100, 150 to 200 becomes 100 to 100, and 50 to 20 becomes 50
    // to 50.
    range.lower = std::min<std::uint64_t>(byteRange->lower, size);
    range.upper = std::clamp<std::uint64_t>(byteRange->upper, range.lower, size);
  }
  return std::unique_ptr<RangedInputStream>(new RangedInputStream(file, range));
}

RangedInputStream::RangedInputStream(std::filesystem::path file, ByteRange byteRange)
    : fileURL_(std::move(file)), byteRange_(byteRange), position_(byteRange.lower) {}

RangedInputStream::~RangedInputStream() { close(); }

void RangedInputStream::open() {
  close();
  // O_NONBLOCK keeps the open from waiting should the path have become a FIFO since make checked
  // it.
  fileHandle_ = ::open(fileURL_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  position_ = byteRange_.lower;
}

void RangedInputStream::close() {
  if (fileHandle_ >= 0) ::close(fileHandle_);
  fileHandle_ = -1;
}

std::size_t RangedInputStream::takeFrom(std::string& pending, char* buffer, std::size_t room) {
  const std::size_t count = std::min(room, pending.size());
  std::memcpy(buffer, pending.data(), count);
  pending.erase(0, count);
  return count;
}

std::size_t RangedInputStream::readRangeBytes(char* buffer, std::size_t room) {
  std::size_t got = 0;
  while (got < room && position_ < byteRange_.upper) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(room - got, byteRange_.upper - position_));
    const ssize_t count = ::pread(fileHandle_, buffer + got, wanted, static_cast<off_t>(position_));
    // Interrupted by a signal before any byte was read: the same offset is tried again.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // Failed, or the file shrank: the range ends here, and the parser meets a cut document.
      if (count < 0 && !readError_)
        readError_ = Error::io(fmt::format("\"{}\" could not be read at byte {}: {}", fileURL_.string(), position_,
                                           std::strerror(errno)));
      position_ = byteRange_.upper;
      break;
    }
    got += static_cast<std::size_t>(count);
    position_ += static_cast<std::uint64_t>(count);
  }
  return got;
}

std::size_t RangedInputStream::read(char* buffer, std::size_t maxLength) {
  if (fileHandle_ < 0 || maxLength == 0) return 0;
  std::size_t delivered = takeFrom(prefix_, buffer, maxLength);
  if (prefix_.empty()) delivered += readRangeBytes(buffer + delivered, maxLength - delivered);
  if (prefix_.empty() && position_ >= byteRange_.upper) delivered += takeFrom(suffix_, buffer + delivered, maxLength - delivered);
  reportDelivered(delivered);
  return delivered;
}

void RangedInputStream::reportDelivered(std::size_t bytes) {
  if (progressManager_ == nullptr || bytes == 0) return;
  unreportedRead_ += bytes;
  const double length = static_cast<double>(byteRange_.upper - byteRange_.lower);
  // For a range of 1000 bytes, 100 unreported bytes give exactly 1.0 and wait, 101 are reported.
  // An empty range skips the test, which avoids a division by zero.
  if (length > 0 && static_cast<double>(unreportedRead_) * 10.0 / length <= 1.0) return;
  progressManager_->incrementProgressbarBy(static_cast<double>(unreportedRead_));
  unreportedRead_ = 0;
}

Expected<void> RangedInputStream::feed(XMLParser& parser, std::size_t readBytes) {
  open();
  // A spectrum's window is often a few kilobytes: a buffer of readBytes for each would cost more
  // to clear than the window costs to parse.
  const std::uint64_t documentBytes = prefix_.size() + (byteRange_.upper - byteRange_.lower) + suffix_.size();
  // A document of 3000 bytes with readBytes of 65536 gets a buffer of 3000. The minimum of 1
  // matters because a read with no room returns 0, which the loop takes for the end.
  std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::uint64_t>(documentBytes, 1, std::max<std::size_t>(readBytes, 1))));
  Expected<void> parsed;
  for (;;) {
    const std::size_t count = read(buffer.data(), buffer.size());
    // Checked before parsing, so the caller gets the file's error and not the parser's complaint
    // about a cut document.
    if (readError_) {
      parsed = unexpected(*readError_);
      break;
    }
    // A count of 0 is the end of the stream, where finish lets the parser judge the document as a
    // whole.
    parsed = count == 0 ? parser.finish() : parser.parseChunk(std::string_view(buffer.data(), count));
    if (!parsed || count == 0) break;
  }
  close();
  return parsed;
}

}  // namespace tessivane
