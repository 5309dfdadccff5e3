// FrameReader - reads length-prefixed frames (a 4-byte big-endian length, then the payload) from
// a stream socket. A frame over the size cap is skipped without being stored, so the stream stays
// in step. Used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class FrameReader {
public:
  enum class Outcome { frame, endOfStream, oversized };
  struct Result {
    Outcome outcome = Outcome::frame;
    Data payload;             // the frame, for Outcome::frame
    std::uint32_t length = 0; // the announced length
  };

  // Does not own the descriptor.
  FrameReader(int descriptor, std::size_t maxFrameBytes);

  // Blocks until a whole frame, the end of the stream at a frame boundary or an error
  // (a read failure, or the stream ending inside a frame).
  [[nodiscard]] Expected<Result> next();

private:
  enum class Fill { complete, endOfStream, truncated };
  [[nodiscard]] Expected<Fill> readExactly(std::uint8_t* buffer, std::size_t count);
  [[nodiscard]] Expected<void> skip(std::size_t count);

  int descriptor_;
  std::size_t maxFrameBytes_;
};

}  // namespace tessivane
