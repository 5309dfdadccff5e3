// ScriptConnection - one script's connection: an opening line out (when there is one), then
// newline-delimited JSON requests in and one JSON reply line out for each, in order.
//
// A request is at most maxRequestBytes long and nests at most maxDepth deep. A request that does
// not decode gets an error reply and the connection goes on with the next line; one over the size
// bound gets an error reply and the connection closes (the rest of the line is not read). A
// connection closes when no whole request has arrived idleTimeout after it opened or after its last
// reply, whatever it sent meanwhile (blank lines and parts of a line count for nothing), and when
// the server wakes it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace tessivane {

struct ScriptTransportLimits {
  std::size_t maxRequestBytes = std::size_t{1} << 20;
  std::size_t maxDepth = 64;
  std::chrono::milliseconds idleTimeout{60'000};
  std::chrono::milliseconds sendTimeout{10'000};
};

class ScriptConnection {
public:
  // The reply to a request; none when the server is stopping, which closes the connection.
  using Responder = std::function<std::optional<Value>(const Value& request)>;

  // Does not own the descriptors; wakeDescriptor (-1: none) ends serving once readable.
  ScriptConnection(int descriptor, ScriptTransportLimits limits, int wakeDescriptor = -1);

  // Sends greeting (unless null), then serves requests until the stream ends, fails, stays idle
  // too long or is woken. Blocks.
  void serve(const Responder& responder, const Value& greeting = Value());
  // Sends reply as the only line, in place of serving.
  void refuse(const Value& reply);

private:
  using Clock = std::chrono::steady_clock;
  enum class Read { line, closed, oversized };
  Read nextLine(std::string& line);
  bool send(const Value& reply);
  // Waits until the connection has bytes (true) or should close (false).
  bool waitForInput();

  int descriptor_;
  int wakeDescriptor_;
  ScriptTransportLimits limits_;
  std::string buffer_;
  Clock::time_point idleDeadline_;
};

}  // namespace tessivane
