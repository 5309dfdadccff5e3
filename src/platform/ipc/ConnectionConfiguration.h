// ConnectionConfiguration - what a service connection exports, what it may call on its peer,
// and its limits.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/ipc/ExportedObject.h"
#include "platform/ipc/InterfaceDescription.h"

namespace tessivane {

// The reply handler of an outgoing call: the reply values (checked against the method's reply
// schema) or an error (the peer's failure, a refusal, an interruption or invalidation).
using ReplyHandler = std::function<void(Expected<Value::Array>)>;
// Runs a reply handler somewhere; empty means the connection's dispatch thread.
using ReplyExecutor = std::function<void(std::function<void()>)>;

struct ConnectionConfiguration {
  // The object this side exports; none exports nothing (every incoming call is refused).
  std::shared_ptr<ExportedObject> exportedObject;
  // The methods this side may call on the peer.
  InterfaceDescription remoteInterface;
  // Frames larger than this are refused in both directions. At most 4 GiB - 1.
  std::size_t maxMessageBytes = std::size_t{64} << 20;
  // Incoming messages waiting for the dispatch thread, by count and by decoded memory (the one
  // being handled included); when either is reached, reading pauses, so a fast sender is slowed
  // down rather than filling memory. A single message is always taken when nothing is held.
  std::size_t dispatchQueueCapacity = 1024;
  std::size_t dispatchQueueBytes = std::size_t{64} << 20;
  // A frame that would decode to more memory than this is refused in both directions: an
  // outgoing one is not sent, an incoming one is not decoded (a byte of CBOR can stand for a whole
  // value).
  std::size_t maxDecodedMessageBytes = std::size_t{64} << 20;
};

}  // namespace tessivane
