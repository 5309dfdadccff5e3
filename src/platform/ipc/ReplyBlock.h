// ReplyBlock - the reply block of one incoming call. Copies share the one reply: the first
// reply or failure is sent, later ones are dropped with a log line; when the last copy goes
// without a reply, the caller gets a "no reply" error, so every call is answered exactly once.
// Callable from any thread at any later time; a reply after the connection has gone is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class ReplyTransport;

class ReplyBlock {
public:
  ReplyBlock(std::weak_ptr<ReplyTransport> transport, std::uint64_t callIdentifier, std::string methodName);

  void operator()(Value::Array values) const;
  void fail(Error error) const;
  bool hasReplied() const;

private:
  struct State;
  void send(Expected<Value::Array> reply) const;

  std::shared_ptr<State> state_;
};

}  // namespace tessivane
