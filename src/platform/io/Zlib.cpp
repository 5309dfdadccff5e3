// Zlib - compression and decompression of zlib streams, with a bound on the inflated size.
#include "platform/io/Zlib.h"

#include <algorithm>
#include <limits>

#include <fmt/core.h>
#include <zlib.h>

namespace tessivane {
namespace {

constexpr std::size_t maxChunk = std::numeric_limits<uInt>::max();
constexpr std::size_t firstOutputGuess = 64 * 1024;

// Owns a z_stream for inflating and ends it on every path.
class InflateStream {
public:
  InflateStream() { status_ = ::inflateInit(&stream_); }
  ~InflateStream() {
    if (status_ == Z_OK) ::inflateEnd(&stream_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  bool ready() const { return status_ == Z_OK; }
  z_stream& stream() { return stream_; }

private:
  z_stream stream_{};
  int status_ = Z_STREAM_ERROR;
};

Error corruptStream(const z_stream& stream, std::size_t offset) {
  const char* reason = stream.msg != nullptr ? stream.msg : "invalid data";
  return Error::malformedInput(fmt::format("corrupt zlib stream at input offset {}: {}", offset, reason));
}

// The next size of the output buffer, or 0 when it already has the bound.
std::size_t grownSize(std::size_t current, std::size_t bound) {
  if (current >= bound) return 0;
  return current > bound / 2 ? bound : std::max(current * 2, firstOutputGuess);
}

}  // namespace

Expected<Data> inflateZlib(std::span<const std::uint8_t> compressed, std::size_t maxOutputBytes) {
  InflateStream inflater;
  if (!inflater.ready()) return unexpected(Error::internal("cannot start zlib inflation"));
  z_stream& stream = inflater.stream();
  Data output(std::min(maxOutputBytes, std::max(compressed.size() * 4, firstOutputGuess)));
  std::size_t inputUsed = 0;
  std::size_t outputUsed = 0;
  std::uint8_t noRoom = 0;  // zlib refuses a null output pointer even when there is no room
  for (;;) {
    std::size_t inputChunk = std::min(compressed.size() - inputUsed, maxChunk);
    std::size_t outputChunk = std::min(output.size() - outputUsed, maxChunk);
    stream.next_in = const_cast<Bytef*>(compressed.data() + inputUsed);
    stream.avail_in = static_cast<uInt>(inputChunk);
    stream.next_out = outputChunk > 0 ? output.data() + outputUsed : &noRoom;
    stream.avail_out = static_cast<uInt>(outputChunk);
    int status = ::inflate(&stream, Z_NO_FLUSH);
    inputUsed += inputChunk - stream.avail_in;
    outputUsed += outputChunk - stream.avail_out;
    if (status == Z_STREAM_END) break;
    if (status != Z_OK && status != Z_BUF_ERROR) return unexpected(corruptStream(stream, inputUsed));
    if (outputUsed == output.size()) {
      std::size_t next = grownSize(output.size(), maxOutputBytes);
      // At the bound, one call without room lets zlib finish a stream that fits exactly.
      if (next == 0 && outputChunk == 0) {
        return unexpected(Error::limitExceeded(fmt::format("zlib data inflates to more than {} bytes", maxOutputBytes)));
      }
      if (next != 0) output.resize(next);
    } else if (inputUsed == compressed.size()) {
      return unexpected(Error::malformedInput(fmt::format("zlib stream is truncated after {} bytes", compressed.size())));
    }
  }
  if (inputUsed != compressed.size()) {
    return unexpected(Error::malformedInput(fmt::format("data continues after the end of the zlib stream at offset {}", inputUsed)));
  }
  output.resize(outputUsed);
  return output;
}

Expected<Data> deflateZlib(std::span<const std::uint8_t> bytes, int level) {
  if (level < -1 || level > 9) return unexpected(Error::invalidArgument(fmt::format("invalid zlib level {}", level)));
  uLongf size = ::compressBound(bytes.size());
  Data output(size);
  int status = ::compress2(output.data(), &size, bytes.data(), bytes.size(), level);
  if (status != Z_OK) return unexpected(Error::internal(fmt::format("zlib compression failed ({})", status)));
  output.resize(size);
  return output;
}

}  // namespace tessivane
