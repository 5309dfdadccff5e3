// Zlib - compression and decompression of zlib streams, with a bound on the inflated size.
#include "platform/io/Zlib.h"

#include <algorithm>
#include <limits>
#include <vector>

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

// The output grows in pieces that are never copied while the stream inflates: a stream refused at
// the bound has taken no more than the bound (a buffer doubled by copying would take half as much
// again). Each new piece is as large as all before it, so there are few; one piece is the result
// as it stands, several are joined once at the end.
class OutputPieces {
public:
  OutputPieces(std::size_t firstBytes, std::size_t bound) : bound_(bound) { add(std::min(firstBytes, bound)); }

  // Room for the next call; an empty span when the bound is reached.
  std::span<std::uint8_t> room() {
    if (used_ == pieces_.back().size() && total() < bound_)
      add(std::min(std::max(total(), firstOutputGuess), bound_ - total()));
    return std::span<std::uint8_t>(pieces_.back()).subspan(used_);
  }
  void used(std::size_t bytes) { used_ += bytes; }
  std::size_t total() const { return filled_ + used_; }

  Data joined() && {
    pieces_.back().resize(used_);
    if (pieces_.size() == 1) return std::move(pieces_.front());
    Data whole;
    whole.reserve(total());
    for (Data& piece : pieces_) {
      whole.insert(whole.end(), piece.begin(), piece.end());
      Data().swap(piece);
    }
    return whole;
  }

private:
  void add(std::size_t bytes) {
    if (!pieces_.empty()) filled_ += used_;
    pieces_.emplace_back(bytes);
    used_ = 0;
  }

  std::size_t bound_;
  std::vector<Data> pieces_;
  std::size_t filled_ = 0;  // the bytes of every piece but the last
  std::size_t used_ = 0;    // the bytes of the last piece
};

}  // namespace

Expected<Data> inflateZlib(std::span<const std::uint8_t> compressed, std::size_t maxOutputBytes) {
  InflateStream inflater;
  if (!inflater.ready()) return unexpected(Error::internal("cannot start zlib inflation"));
  z_stream& stream = inflater.stream();
  OutputPieces output(std::max(compressed.size() * 4, firstOutputGuess), maxOutputBytes);
  std::size_t inputUsed = 0;
  std::uint8_t noRoom = 0;  // zlib refuses a null output pointer even when there is no room
  for (;;) {
    const std::span<std::uint8_t> room = output.room();
    std::size_t inputChunk = std::min(compressed.size() - inputUsed, maxChunk);
    std::size_t outputChunk = std::min(room.size(), maxChunk);
    stream.next_in = const_cast<Bytef*>(compressed.data() + inputUsed);
    stream.avail_in = static_cast<uInt>(inputChunk);
    stream.next_out = outputChunk > 0 ? room.data() : &noRoom;
    stream.avail_out = static_cast<uInt>(outputChunk);
    int status = ::inflate(&stream, Z_NO_FLUSH);
    inputUsed += inputChunk - stream.avail_in;
    output.used(outputChunk - stream.avail_out);
    if (status == Z_STREAM_END) break;
    if (status != Z_OK && status != Z_BUF_ERROR) return unexpected(corruptStream(stream, inputUsed));
    if (stream.avail_out == 0) {
      // At the bound, one call without room lets zlib finish a stream that fits exactly.
      if (outputChunk == 0)
        return unexpected(Error::limitExceeded(fmt::format("zlib data inflates to more than {} bytes", maxOutputBytes)));
    } else if (inputUsed == compressed.size()) {
      return unexpected(Error::malformedInput(fmt::format("zlib stream is truncated after {} bytes", compressed.size())));
    }
  }
  if (inputUsed != compressed.size()) {
    return unexpected(Error::malformedInput(fmt::format("data continues after the end of the zlib stream at offset {}", inputUsed)));
  }
  return std::move(output).joined();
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
