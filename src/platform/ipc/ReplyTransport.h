// ReplyTransport - where a ReplyBlock sends its one reply; implemented by the connection.
#pragma once

#include <cstdint>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class ReplyTransport {
public:
  virtual ~ReplyTransport() = default;
  // Thread-safe. A reply to a connection that has gone is dropped.
  virtual void sendReply(std::uint64_t callIdentifier, const Expected<Value::Array>& reply) = 0;
};

}  // namespace tessivane
