// FrameWriter - writes length-prefixed frames to a stream socket.
#include "platform/ipc/FrameWriter.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>

#include <fmt/core.h>

#include "platform/ipc/ConnectionError.h"

namespace tessivane {

// Sends each payload behind its length as 4 big-endian bytes, the form FrameReader expects.
// write() checks the size before taking the lock, then holds mutex_ over both parts of the frame,
// while writeAll() repeats send until every byte is taken.
FrameWriter::FrameWriter(int descriptor, std::size_t maxFrameBytes)
    : descriptor_(descriptor), maxFrameBytes_(maxFrameBytes) {}

Expected<void> FrameWriter::write(std::span<const std::uint8_t> payload) {
  if (payload.size() > maxFrameBytes_) {
    return unexpected(connectionError(
        ConnectionErrorCode::tooLarge,
        fmt::format("A message of {} bytes exceeds the limit of {} bytes", payload.size(), maxFrameBytes_)));
  }
  // The cap has to fit in 32 bits for this cast to keep the size. A payload of 300 bytes gets the
  // header 00 00 01 2C.
  auto length = static_cast<std::uint32_t>(payload.size());
  std::array<std::uint8_t, 4> header{static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                                     static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  // One lock spans header and payload; locking each part alone would let another thread's frame
  // fall between them.
  std::lock_guard lock(mutex_);
  Expected<void> written = writeAll(header);
  // After a failure part of the frame may already be sent, so the stream can no longer be relied
  // on for further frames.
  if (!written) return written;
  return writeAll(payload);
}

// MSG_NOSIGNAL: a peer that has gone is an error here, not a SIGPIPE for the whole process.
Expected<void> FrameWriter::writeAll(std::span<const std::uint8_t> bytes) {
  // send may take only some of the bytes, so the loop goes on from `done`. An empty payload sends
  // nothing.
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t sent = ::send(descriptor_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) {
      return unexpected(connectionError(ConnectionErrorCode::interrupted,
                                        fmt::format("Writing to the connection failed: {}", std::strerror(errno))));
    }
    done += static_cast<std::size_t>(sent);
  }
  return {};
}

}  // namespace tessivane
