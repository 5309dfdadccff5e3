// ScriptConnection - one script's connection.
#include "tessivane/application/ScriptConnection.h"

#include <fmt/core.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/core/DecodeLimits.h"
#include "platform/core/ValueCodec.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptReply.h"

namespace tessivane {
namespace {

// The most one recv takes; a longer request is gathered in buffer_ over several reads.
constexpr std::size_t readChunkBytes = 64 * 1024;

// Splits the duration into whole seconds and the rest in microseconds, as timeval wants it: 1500
// ms becomes 1 s and 500'000 µs.
timeval timevalOf(std::chrono::milliseconds duration) {
  return timeval{static_cast<time_t>(duration.count() / 1000),
                 static_cast<suseconds_t>(duration.count() % 1000 * 1000)};
}

}  // namespace

ScriptConnection::ScriptConnection(int descriptor, ScriptTransportLimits limits, int wakeDescriptor)
    : descriptor_(descriptor), wakeDescriptor_(wakeDescriptor), limits_(limits) {}

void ScriptConnection::refuse(const Value& reply) {
  const timeval sendTimeout = timevalOf(limits_.sendTimeout);
  ::setsockopt(descriptor_, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
  send(reply);
}

void ScriptConnection::serve(const Responder& responder, const Value& greeting) {
  const timeval sendTimeout = timevalOf(limits_.sendTimeout);
  ::setsockopt(descriptor_, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
  if (!greeting.isNull() && !send(greeting)) return;
  idleDeadline_ = Clock::now() + limits_.idleTimeout;
  std::string line;
  while (true) {
    const Read read = nextLine(line);
    if (read == Read::closed) return;
    if (read == Read::oversized) {
      send(scriptErrorReply({ScriptCommand::requestMalformed,
                             fmt::format("A request may be at most {} bytes long.", limits_.maxRequestBytes)}));
      // With the rest of the long line unread, the next newline would not mark the start of a
      // request, so serving cannot go on.
      return;
    }
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank lines between requests
    // A JSON element takes at least one byte, so the byte bound serves as the bound on elements
    // too.
    Expected<Value> request = decodeJsonText(line, DecodeLimits{.maxBytes = limits_.maxRequestBytes,
                                                                .maxDepth = limits_.maxDepth,
                                                                .maxElements = limits_.maxRequestBytes});
    if (!request) {
      // Answered, but no request: it does not keep the connection open.
      if (!send(scriptErrorReply({ScriptCommand::requestMalformed,
                                  fmt::format("The request is not valid JSON: {}", request.error().message())})))
        return;
      continue;
    }
    std::optional<Value> reply = responder(*request);
    if (!reply || !send(*reply)) return;
    idleDeadline_ = Clock::now() + limits_.idleTimeout;
  }
}

ScriptConnection::Read ScriptConnection::nextLine(std::string& line) {
  // Bytes before this position hold no newline, so a long line that arrives in pieces is scanned
  // once rather than from its start after each read.
  std::size_t searchedUpTo = 0;
  while (true) {
    const std::size_t end = buffer_.find('\n', searchedUpTo);
    if (end != std::string::npos) {
      // end is the length without the newline, so a request of exactly maxRequestBytes passes and
      // one byte more does not.
      if (end > limits_.maxRequestBytes) return Read::oversized;
      line.assign(buffer_, 0, end);
      buffer_.erase(0, end + 1);
      return Read::line;
    }
    // Checked before each read, so the buffer grows to at most the bound plus one chunk: with the
    // default bound, 1 MiB and 64 KiB.
    if (buffer_.size() > limits_.maxRequestBytes) return Read::oversized;
    searchedUpTo = buffer_.size();
    if (!waitForInput()) return Read::closed;
    std::array<char, readChunkBytes> chunk;
    const ssize_t count = ::recv(descriptor_, chunk.data(), chunk.size(), 0);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) {
      // A last request without its line end still counts.
      if (count < 0 || buffer_.empty()) return Read::closed;
      line = std::move(buffer_);
      buffer_.clear();
      return line.size() > limits_.maxRequestBytes ? Read::oversized : Read::line;
    }
    buffer_.append(chunk.data(), static_cast<std::size_t>(count));
  }
}

bool ScriptConnection::waitForInput() {
  std::array<pollfd, 2> entries{{{descriptor_, POLLIN, 0}, {wakeDescriptor_, POLLIN, 0}}};
  // The wake entry comes second so that a count of 1 leaves it out when there is no wake
  // descriptor.
  const nfds_t count = wakeDescriptor_ >= 0 ? 2 : 1;
  while (true) {
    // Worked out anew on each pass, so an interrupted wait does not push the deadline back. It is
    // rounded up: 0.4 ms left waits 1 ms, where rounding down would close early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(idleDeadline_ - Clock::now());
    if (left.count() <= 0) return false;
    const int ready = ::poll(entries.data(), count, static_cast<int>(std::min<std::int64_t>(left.count(), INT32_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;                                 // the deadline decides
    if (ready < 0) return false;
    // Looked at before the bytes: when both are ready, the stop wins and pending requests stay
    // unread.
    if (count == 2 && entries[1].revents != 0) return false;  // the server stops
    return true;                                              // bytes, the end or an error: recv tells
  }
}

bool ScriptConnection::send(const Value& reply) {
  std::string text = encodeJsonText(reply);
  text.push_back('\n');
  std::size_t sent = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that could end the
    // process. One call may take part of the text, hence the loop; a send that times out counts as
    // a failure.
    const ssize_t count = ::send(descriptor_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    sent += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace tessivane
