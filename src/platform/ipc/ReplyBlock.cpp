// ReplyBlock - the reply block of one incoming call.
#include "platform/ipc/ReplyBlock.h"

#include <atomic>

#include <fmt/core.h>

#include "platform/core/Log.h"
#include "platform/ipc/ConnectionError.h"
#include "platform/ipc/ReplyTransport.h"

namespace tessivane {

// Makes sure one incoming call is answered once, however many copies of its reply block exist. The
// copies share this state, and send() claims the reply by setting the flag before it calls the
// transport. When the last copy goes with the flag unset, the destructor sends the noReply error
// on whichever thread dropped that copy. The weak transport pointer lets a block kept for long
// outlive the connection.
struct ReplyBlock::State {
  std::weak_ptr<ReplyTransport> transport;
  std::uint64_t callIdentifier = 0;
  std::string methodName;
  std::atomic<bool> replied{false};

  ~State() {
    if (replied.load()) return;
    logWarning("ipc", fmt::format("{} ended without a reply", methodName));
    if (auto target = transport.lock()) {
      target->sendReply(callIdentifier, unexpected(connectionError(ConnectionErrorCode::noReply,
                                                                   fmt::format("{} ended without a reply", methodName))));
    }
  }
};

ReplyBlock::ReplyBlock(std::weak_ptr<ReplyTransport> transport, std::uint64_t callIdentifier, std::string methodName)
    : state_(std::make_shared<State>()) {
  state_->transport = std::move(transport);
  state_->callIdentifier = callIdentifier;
  state_->methodName = std::move(methodName);
}

void ReplyBlock::operator()(Value::Array values) const { send(std::move(values)); }

void ReplyBlock::fail(Error error) const { send(unexpected(std::move(error))); }

bool ReplyBlock::hasReplied() const { return state_->replied.load(); }

void ReplyBlock::send(Expected<Value::Array> reply) const {
  // Setting and testing in one atomic step lets one of two threads replying together pass, while
  // the other finds true and is dropped.
  if (state_->replied.exchange(true)) {
    logWarning("ipc", fmt::format("{} replied more than once; the later reply is dropped", state_->methodName));
    return;
  }
  // The flag stays set even when the transport has gone, so the destructor does not report a
  // missing reply afterwards.
  if (auto target = state_->transport.lock()) target->sendReply(state_->callIdentifier, reply);
}

}  // namespace tessivane
