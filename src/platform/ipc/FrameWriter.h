// FrameWriter - writes length-prefixed frames to a stream socket. Thread-safe: each frame is
// written whole under a lock, so frames from several threads never interleave.
#pragma once

#include <cstddef>
#include <mutex>
#include <span>

#include "platform/core/Error.h"

namespace tessivane {

class FrameWriter {
public:
  // Does not own the descriptor.
  FrameWriter(int descriptor, std::size_t maxFrameBytes);

  // A payload over the cap is refused (ConnectionErrorCode::tooLarge) and nothing is written.
  // Blocks while the socket is full.
  [[nodiscard]] Expected<void> write(std::span<const std::uint8_t> payload);

private:
  [[nodiscard]] Expected<void> writeAll(std::span<const std::uint8_t> bytes);

  int descriptor_;
  std::size_t maxFrameBytes_;
  std::mutex mutex_;
};

}  // namespace tessivane
