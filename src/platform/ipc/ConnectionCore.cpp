// ConnectionCore - the working part of a ServiceConnection.
#include "platform/ipc/ConnectionCore.h"

#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include <fmt/core.h>

#include "platform/core/CborBounds.h"
#include "platform/core/Fatal.h"
#include "platform/core/Log.h"
#include "platform/core/PeerText.h"
#include "platform/ipc/ConnectionError.h"
#include "platform/ipc/FrameReader.h"
#include "platform/ipc/ReplyBlock.h"

namespace tessivane {
namespace {

// Runs one service connection over a socket, from the frames read to the handlers called. A
// detached reader thread, started by resume(), checks and decodes frames; it matches replies to
// pending_ and queues calls and one-way messages on dispatch_. Outgoing messages go through
// writeMessage() on the thread that sends them. state_ only moves forward under mutex_, and
// whichever of invalidate() and peerLost() moves it to invalidated runs finish(), which fails the
// pending calls and queues the last handlers.
constexpr std::string_view connectionLogCategory = "ipc";
// Also a marker: readLoop() starts with this reason and replaces it on a read error, and
// peerLost() compares against it to log a normal end as info instead of a warning.
constexpr std::string_view cleanEndReason = "the peer closed the connection";

// Keeps the cause's message but replaces its code, so the receiver sees a refusal whatever check
// failed.
Error refusal(const Error& cause) { return connectionError(ConnectionErrorCode::refused, cause.message()); }

}  // namespace

// dispatch_ is started after construction because it is handed the core as a shared pointer, and
// none exists while the constructor still runs.
std::shared_ptr<ConnectionCore> ConnectionCore::make(int descriptor, ConnectionConfiguration configuration) {
  std::shared_ptr<ConnectionCore> core(new ConnectionCore(descriptor, std::move(configuration)));
  core->dispatch_.start(core);
  return core;
}

// limits_, writer_ and dispatch_ read configuration_ and not the parameter, which has been moved
// from by then. Members are initialised in declaration order, so configuration_ has to stay
// declared ahead of them. Depth and element limits are the decoder's defaults; both byte limits
// come from the configuration.
ConnectionCore::ConnectionCore(int descriptor, ConnectionConfiguration configuration)
    : descriptor_(descriptor),
      configuration_(std::move(configuration)),
      limits_{configuration_.maxMessageBytes, DecodeLimits{}.maxDepth, DecodeLimits{}.maxElements,
              configuration_.maxDecodedMessageBytes},
      writer_(descriptor, configuration_.maxMessageBytes),
      dispatch_(configuration_.dispatchQueueCapacity, configuration_.dispatchQueueBytes) {
  // 4,294,967,295 bytes is still accepted; one more could not be written as a 32-bit length.
  if (configuration_.maxMessageBytes > 0xFFFFFFFFu) fatalError("A message cap must fit a 32-bit frame length");
}

// The descriptor is closed here and merely shut down elsewhere. The reader thread holds a shared
// pointer to the core, so the number cannot be closed and reused by another file while that thread
// still reads from it.
ConnectionCore::~ConnectionCore() { ::close(descriptor_); }

void ConnectionCore::watchProcess(pid_t child) {
  // The watch lives as long as the child does. A shared pointer in its callback would keep the
  // core alive until the child ends, even after everyone else has let go of the connection.
  std::weak_ptr<ConnectionCore> weak = weak_from_this();
  process_ = ChildProcessWatch::start(child, [weak] {
    if (auto core = weak.lock()) core->peerLost("the service process ended");
  });
}

std::optional<pid_t> ConnectionCore::processIdentifier() const {
  if (!process_) return std::nullopt;
  return process_->processIdentifier();
}

std::optional<int> ConnectionCore::waitForProcessExit(std::chrono::milliseconds timeout) {
  // None has two meanings here: no process is watched, or it still runs after the timeout.
  if (!process_) return std::nullopt;
  return process_->waitForExit(timeout);
}

void ConnectionCore::setInterruptionHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  // Once the state is invalidated, finish() takes the handlers out, so one stored later would
  // never run and would only hold on to what it captures. One stored before that is still picked
  // up, because both sides use mutex_.
  if (state_ != State::invalidated) interruptionHandler_ = std::move(handler);
}

void ConnectionCore::setInvalidationHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  if (state_ != State::invalidated) invalidationHandler_ = std::move(handler);
}

void ConnectionCore::resume() {
  {
    std::lock_guard lock(mutex_);
    // A second resume() would start a second reader on the same stream, and one after invalidation
    // would read a socket already shut down; both return here.
    if (state_ != State::suspended) return;
    state_ = State::running;
  }
  // Detached: it holds the core and ends at the end of the stream, which invalidate() forces.
  std::thread([self = shared_from_this()] { self->readLoop(); }).detach();
}

bool ConnectionCore::isValid() const {
  std::lock_guard lock(mutex_);
  return state_ != State::invalidated;
}

bool ConnectionCore::waitUntilInvalidated(std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock lock(mutex_);
  // Waits for the last task queued by finish(), not for the state: isValid() can already be false
  // while the invalidation handler is still to run.
  auto done = [&] { return handlersDone_; };
  if (!timeout) {
    invalidationDone_.wait(lock, done);
    return true;
  }
  return invalidationDone_.wait_for(lock, *timeout, done);
}

// The check and the change of state_ happen under one lock, so of several callers, here or in
// peerLost(), one goes on. The lock is given up before finish(), which takes mutex_ itself.
void ConnectionCore::invalidate() {
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::invalidated) return;
    state_ = State::invalidated;
  }
  // Makes deliver() drop messages that were queued but not yet handled. peerLost() leaves it
  // unset, so what the peer sent before it went is not turned away there.
  deliveryStopped_ = true;
  ::shutdown(descriptor_, SHUT_RDWR);
  // False leaves the interruption handler out; the invalidation handler runs either way.
  finish(connectionError(ConnectionErrorCode::invalidated, "The connection was invalidated"), false);
}

// The reader thread, the process watch and a failed write can all report the same loss. The first
// one sets the reason that pending calls get; the others return at the state check.
void ConnectionCore::peerLost(std::string_view reason) {
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::invalidated) return;
    state_ = State::invalidated;
  }
  // The peer closing its end is how a connection normally ends for a service.
  logLine(reason == cleanEndReason ? LogLevel::info : LogLevel::warning, connectionLogCategory,
          fmt::format("Connection to {} ended: {}", configuration_.remoteInterface.name(), reason));
  ::shutdown(descriptor_, SHUT_RDWR);
  finish(connectionError(ConnectionErrorCode::interrupted,
                         fmt::format("The connection to {} was interrupted: {}", configuration_.remoteInterface.name(),
                                     reason)),
         true);
}

// Runs once, on the way to invalidated.
void ConnectionCore::finish(const Error& reason, bool interrupted) {
  // These tasks run in the order they are added: failed replies, then interruption, then
  // invalidation, then the release of the exported object. Replies with an executor are handed to
  // it at once and take no part in this order.
  std::vector<SerialDispatchQueue::Task> lastTasks;
  for (PendingReply& reply : pending_.close(reason)) {
    auto task = [handler = std::move(reply.handler), reason] { handler(unexpected(reason)); };
    if (reply.executor) {
      reply.executor(std::move(task));
    } else {
      lastTasks.emplace_back(std::move(task));
    }
  }
  std::function<void()> interruption;
  std::function<void()> invalidation;
  {
    // The handlers are moved out under the lock but queued without it, and the core no longer
    // holds what they capture.
    std::lock_guard lock(mutex_);
    interruption = std::move(interruptionHandler_);
    invalidation = std::move(invalidationHandler_);
  }
  if (interrupted && interruption) lastTasks.emplace_back(std::move(interruption));
  if (invalidation) lastTasks.emplace_back(std::move(invalidation));
  // The exported object (and whatever its handlers hold) is let go on the thread that used it.
  lastTasks.emplace_back([this] {
    // Reset before mutex_ is taken, so a destructor that calls back into the core, such as
    // isValid(), does not lock up. handlersDone_ follows, so a waiter returns after the core has
    // let go of the object.
    configuration_.exportedObject.reset();
    std::lock_guard lock(mutex_);
    handlersDone_ = true;
    invalidationDone_.notify_all();
  });
  dispatch_.close(std::move(lastTasks));
}

Expected<const MethodDescription*> ConnectionCore::remoteMethod(std::string_view methodName, bool oneWay) const {
  const InterfaceDescription& remote = configuration_.remoteInterface;
  const MethodDescription* method = remote.method(methodName);
  if (method == nullptr) {
    return unexpected(Error::invalidArgument(fmt::format("{} has no method {}", remote.name(), methodName)));
  }
  // The caller's kind must match the description: call() on a one-way method would wait for a
  // reply that is never sent. The mismatch is an error before anything is encoded.
  if (method->isOneWay() != oneWay) {
    return unexpected(Error::invalidArgument(
        fmt::format("{}.{} is {}", remote.name(), methodName, method->isOneWay() ? "one way" : "a call with a reply")));
  }
  return method;
}

// Hands a reply over by the caller's executor when there is one, otherwise by the dispatch thread,
// so that the handler does not normally run inside call() itself.
void ConnectionCore::completeLater(ReplyHandler handler, const ReplyExecutor& executor, Expected<Value::Array> reply) {
  auto task = [handler = std::move(handler), reply = std::move(reply)]() mutable { handler(std::move(reply)); };
  if (executor) {
    executor(std::move(task));
  } else if (!dispatch_.post(task)) {
    task();  // the dispatch thread has ended: answer on the caller's thread
  }
}

// Failures are not returned: an unknown method, a refused registration or a failed write reaches
// the handler the same way a reply does.
void ConnectionCore::call(std::string_view methodName, Value::Array arguments, ReplyHandler handler,
                          ReplyExecutor executor) {
  Expected<const MethodDescription*> method = remoteMethod(methodName, false);
  if (!method) return completeLater(std::move(handler), executor, unexpected(method.error()));
  // Registered before the frame is written, since the reader thread may see the reply before the
  // write returns. Handler and executor are copied, so they are still there for the error path
  // when add() fails.
  Expected<std::uint64_t> identifier = pending_.add(PendingReply{**method, handler, executor});
  if (!identifier) return completeLater(std::move(handler), executor, unexpected(identifier.error()));

  Data frame = ConnectionMessage::call(*identifier, std::string(methodName), std::move(arguments)).encode();
  Expected<void> written = writeMessage(frame);
  if (written) return;
  // Whoever takes the entry answers it. When the reader or finish() got there first, take() is
  // empty and the handler is not run a second time.
  if (std::optional<PendingReply> taken = pending_.take(*identifier)) {
    completeLater(std::move(taken->handler), taken->executor, unexpected(written.error()));
  }
  // A message that is too large fails this call alone; an interrupted write means the stream is
  // gone and ends the whole connection.
  if (isConnectionError(written.error(), ConnectionErrorCode::interrupted)) peerLost(written.error().message());
}

Expected<void> ConnectionCore::send(std::string_view methodName, Value::Array arguments) {
  Expected<const MethodDescription*> method = remoteMethod(methodName, true);
  if (!method) return unexpected(method.error());
  // The connection can still end right after this check; the write then reports it. Success means
  // that the frame was written, not that the peer handled it.
  if (!isValid()) return unexpected(connectionError(ConnectionErrorCode::invalidated, "The connection is closed"));
  Expected<void> written =
      writeMessage(ConnectionMessage::oneWay(std::string(methodName), std::move(arguments)).encode());
  if (!written && isConnectionError(written.error(), ConnectionErrorCode::interrupted)) {
    peerLost(written.error().message());
  }
  return written;
}

void ConnectionCore::sendReply(std::uint64_t callIdentifier, const Expected<Value::Array>& reply) {
  Data frame = ConnectionMessage::reply(callIdentifier, reply).encode();
  Expected<void> written = writeMessage(frame);
  // The peer's call would otherwise stay unanswered, so a short error takes the place of the
  // oversized reply. Other failures are only logged, as the stream offers no other way to tell the
  // peer.
  if (!written && isConnectionError(written.error(), ConnectionErrorCode::tooLarge)) {
    logError(connectionLogCategory, written.error().message());
    written = writeMessage(ConnectionMessage::reply(callIdentifier, unexpected(written.error())).encode());
  }
  if (!written) logInfo(connectionLogCategory, fmt::format("A reply was not delivered: {}", written.error().message()));
}

// The peer refuses what would decode beyond the same bound, without knowing which call it was:
// such a message fails here instead, before it is sent.
Expected<void> ConnectionCore::writeMessage(const Data& frame) {
  // This bounds decoded memory, while writer_ has the cap on frame size; a frame can pass one and
  // fail the other. Each failure of the estimate becomes tooLarge, the code sendReply() tests for
  // and one that does not make call() or send() end the connection.
  Expected<std::size_t> decodedBytes = estimateDecodedCborBytes(frame, limits_);
  if (!decodedBytes) {
    return unexpected(connectionError(ConnectionErrorCode::tooLarge,
                                      fmt::format("A message cannot be sent: {}", decodedBytes.error().message())));
  }
  return writer_.write(frame);
}

void ConnectionCore::readLoop() {
  FrameReader reader(descriptor_, configuration_.maxMessageBytes);
  std::string reason(cleanEndReason);
  while (true) {
    Expected<FrameReader::Result> frame = reader.next();
    if (!frame) {
      reason = frame.error().message();
      break;
    }
    if (frame->outcome == FrameReader::Outcome::endOfStream) break;
    if (frame->outcome == FrameReader::Outcome::oversized) {
      logError(connectionLogCategory, fmt::format("Refused a message of {} bytes from {} (the limit is {} bytes)", frame->length,
                                        configuration_.remoteInterface.name(), configuration_.maxMessageBytes));
      // An oversized frame costs the peer that message, not the connection; a read error or the
      // end of the stream leaves the loop.
      continue;
    }
    // May block until the dispatch queue has room, and nothing more is read from the socket
    // meanwhile.
    handleFrame(std::move(frame->payload));
  }
  // After invalidate() has shut the socket down this finds the state already changed and does
  // nothing.
  peerLost(reason);
}

// A frame is judged by what its header says before any of its values is decoded: a call or
// one-way message of no method this side exports is refused, a reply to no pending call dropped,
// and each is bounded by its kind: by what its method's arguments, or its call's reply, can hold.
// True when the frame was handled so (refused, answered or dropped).
bool ConnectionCore::refusedBeforeDecoding(std::span<const std::uint8_t> payload) {
  Expected<std::size_t> estimated = estimateDecodedCborBytes(payload, limits_);
  if (!estimated) return false;  // the decoding refuses it, and says why
  const ConnectionMessageHeader header = peekConnectionMessageHeader(payload);
  // False passes the frame on to the full decoding, which can say what is wrong with it.
  if (!header.kind) return false;
  std::optional<std::size_t> bound;
  if (*header.kind == ConnectionMessage::Kind::reply) {
    if (!header.identifier) return false;
    // The outer optional is empty when no such call is pending, the inner one when the call is
    // pending but its reply has no bound of its own.
    std::optional<std::optional<std::size_t>> replyBound = pending_.replyBoundOf(*header.identifier);
    if (!replyBound) {
      logWarning(connectionLogCategory, fmt::format("Dropped a reply to no pending call (id {})", *header.identifier));
      return true;
    }
    bound = *replyBound;
  } else {
    // Covers one-way messages as well; refuseFrame() logs those and answers only a call.
    Expected<const MethodDescription*> method = resolveIncomingMethod(*header.kind, header.method);
    if (!method) {
      refuseFrame(header, refusal(method.error()), "Refused a call");
      return true;
    }
    bound = (*method)->maxDecodedArgumentBytes;
  }
  // The bound itself is allowed: with a bound of 1,000 bytes an estimate of 1,000 goes on to
  // decoding and 1,001 is refused. Without a bound only the connection's limits apply.
  if (!bound || *estimated <= *bound) return false;
  refuseFrame(header,
              connectionError(ConnectionErrorCode::tooLarge,
                              fmt::format("A message of {} would decode to more than {} bytes",
                                          header.method.empty() ? std::string("a reply") : quotedPeerText(header.method),
                                          *bound)),
              "Refused a message");
  return true;
}

// Logs the refusal of a frame and answers it where a call waits for the answer: the peer's call,
// or this side's call whose reply was refused.
void ConnectionCore::refuseFrame(const ConnectionMessageHeader& header, const Error& refused, std::string_view what) {
  logError(connectionLogCategory, fmt::format("{}: {}", what, refused.message()));
  // Without an identifier there is nobody to answer, so the log entry is all that remains.
  if (!header.identifier) return;
  if (header.kind == ConnectionMessage::Kind::call) sendReply(*header.identifier, unexpected(refused));
  if (header.kind == ConnectionMessage::Kind::reply)
    if (std::optional<PendingReply> pending = pending_.take(*header.identifier))
      completeLater(std::move(pending->handler), pending->executor, unexpected(refused));
}

void ConnectionCore::handleFrame(Data payload) {
  // Comes before the decoding so that a frame refused by its header or estimate never has its
  // values built in memory.
  if (refusedBeforeDecoding(payload)) return;
  DecodedMessage decoded = decodeConnectionMessage(payload, limits_);
  payload = Data();  // not held while waiting for room below
  if (!decoded.message) {
    logError(connectionLogCategory, fmt::format("Refused a malformed message: {}", decoded.message.error().message()));
    // Set when the malformed message could still be recognised as a call; answering it keeps the
    // peer from waiting.
    if (decoded.callIdentifier) sendReply(*decoded.callIdentifier, unexpected(refusal(decoded.message.error())));
    return;
  }
  // Replies do not wait for room in the dispatch queue; completeLater() passes them on by executor
  // or post().
  if (decoded.message->kind == ConnectionMessage::Kind::reply) return handleReply(std::move(*decoded.message));
  // The queued task holds the core, so it outlives the wait in the queue. The message is charged
  // at its decoded size, not its size on the wire.
  auto self = shared_from_this();
  dispatch_.postWaitingForRoom(
      [self, message = std::move(*decoded.message)]() mutable { self->deliver(std::move(message)); },
      decoded.decodedBytes);
}

void ConnectionCore::handleReply(ConnectionMessage message) {
  // Taking removes the entry, so a second reply with the same identifier is dropped below, as is
  // one that comes after the call was failed.
  std::optional<PendingReply> pending = pending_.take(message.identifier);
  if (!pending) {
    logWarning(connectionLogCategory, fmt::format("Dropped a reply to no pending call (id {})", message.identifier));
    return;
  }
  if (message.error) return completeLater(std::move(pending->handler), pending->executor, unexpected(*message.error));
  // Checked against the method stored when the call was made, so the handler gets values that fit
  // the reply schema, or a refusal.
  Expected<void> checked = InterfaceDescription::checkReply(pending->method, message.values);
  if (!checked) {
    logError(connectionLogCategory, fmt::format("Refused a reply: {}", checked.error().message()));
    return completeLater(std::move(pending->handler), pending->executor, unexpected(refusal(checked.error())));
  }
  completeLater(std::move(pending->handler), pending->executor, std::move(message.values));
}

void ConnectionCore::deliver(ConnectionMessage message) {
  // Looked at when the message's turn comes, not when it is queued, so invalidate() also stops
  // messages already waiting.
  if (deliveryStopped_) return;
  if (message.kind == ConnectionMessage::Kind::call) {
    deliverCall(std::move(message));
  } else {
    deliverOneWay(std::move(message));
  }
}

// Runs twice for a message: on the header before decoding, and again from resolveIncoming() on the
// decoded message. The name is quoted in errors as long as it is the peer's text; the last error
// uses the name from this side's own description.
Expected<const MethodDescription*> ConnectionCore::resolveIncomingMethod(ConnectionMessage::Kind kind,
                                                                         const std::string& name) const {
  if (!configuration_.exportedObject) {
    return unexpected(Error::unsupported(fmt::format("Nothing is exported to answer {}", quotedPeerText(name))));
  }
  const InterfaceDescription& exported = configuration_.exportedObject->interface();
  const MethodDescription* method = exported.method(name);
  if (method == nullptr) {
    return unexpected(Error::unsupported(fmt::format("{} has no method {}", exported.name(), quotedPeerText(name))));
  }
  bool oneWay = kind == ConnectionMessage::Kind::oneWay;
  if (method->isOneWay() != oneWay) {
    return unexpected(Error::malformedInput(
        fmt::format("{}.{} was sent {}", exported.name(), method->name, oneWay ? "one way" : "with a reply block")));
  }
  return method;
}

// Adds the argument check, which needs decoded values; a handler is therefore called only with
// arguments that fit its method's schema.
Expected<const MethodDescription*> ConnectionCore::resolveIncoming(const ConnectionMessage& message) const {
  Expected<const MethodDescription*> method = resolveIncomingMethod(message.kind, message.method);
  if (!method) return method;
  Expected<void> checked = InterfaceDescription::checkArguments(**method, message.values);
  if (!checked) return unexpected(checked.error());
  return method;
}

void ConnectionCore::deliverCall(ConnectionMessage message) {
  Expected<const MethodDescription*> method = resolveIncoming(message);
  const ExportedObject::CallHandler* handler =
      method ? configuration_.exportedObject->callHandler(message.method) : nullptr;
  // A method can be described by the interface and still have no handler. Turning that into an
  // error lets the branch below log and answer both cases.
  if (method && handler == nullptr) {
    method = unexpected(Error::unsupported(fmt::format("{} is not implemented", (*method)->name)));
  }
  if (!method) {
    logError(connectionLogCategory, fmt::format("Refused a call: {}", method.error().message()));
    // Returns before the handler is used. An accepted call gets a ReplyBlock holding only a weak
    // pointer, so a handler that keeps the block for a late answer does not keep the connection
    // alive.
    sendReply(message.identifier, unexpected(refusal(method.error())));
    return;
  }
  (*handler)(std::move(message.values), ReplyBlock(weak_from_this(), message.identifier, message.method));
}

// Follows deliverCall(), except that the peer waits for no answer: each refusal ends in the log.
void ConnectionCore::deliverOneWay(ConnectionMessage message) {
  Expected<const MethodDescription*> method = resolveIncoming(message);
  const ExportedObject::OneWayHandler* handler =
      method ? configuration_.exportedObject->oneWayHandler(message.method) : nullptr;
  if (!method) {
    logError(connectionLogCategory, fmt::format("Refused a message: {}", method.error().message()));
    return;
  }
  if (handler == nullptr) {
    logError(connectionLogCategory, fmt::format("Refused a message: {} is not implemented", (*method)->name));
    return;
  }
  (*handler)(std::move(message.values));
}

}  // namespace tessivane
