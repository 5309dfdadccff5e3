// FrameReader - reads length-prefixed frames from a stream socket.
#include "platform/ipc/FrameReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <fmt/core.h>

namespace tessivane {

// Cuts a byte stream into frames for one reader. next() reads the header, then either reads the
// payload or has skip() discard it, and both go through readExactly(), which hides short reads.
// Each call must start at a frame boundary, so after an error the stream cannot be read on.
FrameReader::FrameReader(int descriptor, std::size_t maxFrameBytes)
    : descriptor_(descriptor), maxFrameBytes_(maxFrameBytes) {}

// An end of stream before the first byte differs from one after it: of a 4-byte header, 0 bytes
// give endOfStream and 2 bytes give truncated. A count of 0 is complete without a read.
Expected<FrameReader::Fill> FrameReader::readExactly(std::uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::read(descriptor_, buffer + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return unexpected(Error::io(fmt::format("Reading from the connection failed: {}", std::strerror(errno))));
    if (got == 0) return done == 0 ? Fill::endOfStream : Fill::truncated;
    done += static_cast<std::size_t>(got);
  }
  return Fill::complete;
}

Expected<void> FrameReader::skip(std::size_t count) {
  std::array<std::uint8_t, 64 * 1024> scratch{};
  while (count > 0) {
    // A frame of 150000 bytes goes in chunks of 65536, 65536 and 18928.
    std::size_t chunk = std::min(count, scratch.size());
    Expected<Fill> filled = readExactly(scratch.data(), chunk);
    if (!filled) return unexpected(filled.error());
    // Even endOfStream is an error here, since the header promised more bytes.
    if (*filled != Fill::complete) return unexpected(Error::io("The connection ended inside a frame"));
    count -= chunk;
  }
  return {};
}

Expected<FrameReader::Result> FrameReader::next() {
  std::array<std::uint8_t, 4> header{};
  Expected<Fill> filled = readExactly(header.data(), header.size());
  if (!filled) return unexpected(filled.error());
  if (*filled == Fill::endOfStream) return Result{Outcome::endOfStream, {}, 0};
  if (*filled == Fill::truncated) return unexpected(Error::io("The connection ended inside a frame header"));

  // Bytes 00 00 01 2C give 300. Widening before the shift keeps the top byte out of the sign bit
  // of an int.
  std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                         (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
  // Checked before the payload is allocated, so an announced length cannot claim more memory than
  // the cap.
  if (length > maxFrameBytes_) {
    Expected<void> skipped = skip(length);
    if (!skipped) return unexpected(skipped.error());
    return Result{Outcome::oversized, {}, length};
  }
  Data payload(length);
  filled = readExactly(payload.data(), payload.size());
  if (!filled) return unexpected(filled.error());
  // A length of 0 is a valid frame with an empty payload.
  if (length > 0 && *filled != Fill::complete) return unexpected(Error::io("The connection ended inside a frame"));
  return Result{Outcome::frame, std::move(payload), length};
}

}  // namespace tessivane
