// Tests of what a connection does with bad frames and peers, driven over a socket pair whose
// other end the test writes to byte by byte.
#include "platform/ipc/ServiceConnection.h"

#include <future>
#include <mutex>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/ConnectionMessage.h"
#include "platform/ipc/ConnectionSet.h"
#include "platform/ipc/ErrorValue.h"
#include "platform/ipc/FrameReader.h"
#include "platform/ipc/FrameWriter.h"
#include "platform/ipc/SerialDispatchQueue.h"

namespace tessivane::testing {
namespace {

using ::testing::HasSubstr;

// Limits a whole message on the connections of RawPeerTest, so a text somewhat shorter than this
// already fills a frame once the other fields are added.
constexpr std::size_t cap = 1024;
// What a frame of "twice" may decode to, its arguments' and its reply's.
constexpr std::size_t twiceBound = 16 << 10;

// Serves as both the exported and the remote interface, so the tests can call in either direction
// with the same methods. Only "twice" has bounds of its own; a frame of "echo" or "note" falls
// under the connection's general limit for decoded messages.
InterfaceDescription echoInterface() {
  return InterfaceDescription("EchoProtocol", {
                                                  MethodDescription::call("echo", {ValueSchema::of({Value::Type::string})},
                                                                          {ValueSchema::of({Value::Type::string})}),
                                                  MethodDescription::call("twice", {ValueSchema::of({Value::Type::string})},
                                                                          {ValueSchema::of({Value::Type::string})})
                                                      .bounded(twiceBound, twiceBound),
                                                  MethodDescription::oneWay("note", {ValueSchema::any()}),
                                              });
}

// A connection exporting "echo" on one end of a socket pair; the test is the raw peer.
class RawPeerTest : public ::testing::Test {
protected:
  // SetUp() calls this after the fixture is fully constructed, so an override in a derived fixture
  // takes effect and can set other limits.
  virtual ConnectionConfiguration configuration(std::shared_ptr<ExportedObject> exported) {
    return ConnectionConfiguration{exported, echoInterface(), cap, 16};
  }
  // Runs on the connection's dispatch thread for each "note".
  virtual void noted(Value::Array) {}

  // Gives pair[0] to the connection and keeps pair[1] as the raw peer. The handlers are set before
  // resume(), so that no frame can arrive while a method has none. Both ends belong to this
  // process, which is why the same-user requirement is met.
  void SetUp() override {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    peer_ = pair[1];
    auto exported = std::make_shared<ExportedObject>(echoInterface());
    exported->setCallHandler("echo", [](Value::Array arguments, ReplyBlock reply) { reply(std::move(arguments)); });
    exported->setCallHandler("twice", [](Value::Array arguments, ReplyBlock reply) {
      reply({Value(*arguments[0].stringValue() + *arguments[0].stringValue())});
    });
    exported->setOneWayHandler("note", [this](Value::Array arguments) { noted(std::move(arguments)); });
    ConnectionConfiguration configuration = this->configuration(exported);
    Expected<std::shared_ptr<ServiceConnection>> adopted =
        ServiceConnection::adopt(pair[0], PeerRequirement::sameUser(), configuration);
    ASSERT_TRUE(adopted.has_value()) << adopted.error().message();
    connection_ = *adopted;
    connection_->resume();
  }
  // Runs even when SetUp() failed halfway, hence the checks: connection_ is null if the adoption
  // failed, and peer_ is still -1 if no socket pair was made.
  void TearDown() override {
    if (connection_) connection_->invalidate();
    if (peer_ >= 0) ::close(peer_);
  }

  // Sends bytes without adding a length header, for streams that FrameWriter would not produce. It
  // expects a single write to take everything, so it suits only small amounts.
  void writeRaw(const Data& bytes) { ASSERT_EQ(::write(peer_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void writeFrame(const Data& payload) {
    // The writer's limit of 16 MiB is far above what the connections under test accept, so a frame
    // is refused by the connection and not by the test's own writer.
    FrameWriter writer(peer_, 16 << 20);
    ASSERT_TRUE(writer.write(payload).has_value());
  }
  // Makes a new reader for each message, which works only because a reader takes no bytes beyond
  // its frame: a second reply may already be waiting in the socket. A failure is recorded and
  // gives an empty message, since a function that returns a value cannot use ASSERT. Call it only
  // where an answer is due, or it waits for one that does not come.
  ConnectionMessage readMessage() {
    FrameReader reader(peer_, 1 << 20);
    Expected<FrameReader::Result> frame = reader.next();
    EXPECT_TRUE(frame.has_value() && frame->outcome == FrameReader::Outcome::frame);
    if (!frame) return {};
    DecodedMessage decoded = decodeConnectionMessage(frame->payload, {});
    EXPECT_TRUE(decoded.message.has_value());
    return decoded.message ? *decoded.message : ConnectionMessage{};
  }

  int peer_ = -1;
  std::shared_ptr<ServiceConnection> connection_;
};

// Builds messages field by field, so that a case can leave out a field or give it the wrong type.
Data cborOf(Value::Dictionary map) { return encodeCbor(Value(std::move(map))); }

TEST_F(RawPeerTest, BadFramesAreRefusedAndTheConnectionAnswersLaterCalls) {
  struct Case {
    const char* what;
    Data frame;
    bool answered;  // a refusal names the call, so it gets an error reply
  };
  // In CBOR, 0x81 opens an array of one item, so 600 of them nest 600 arrays. A case with answered
  // set to false must stay silent: an unexpected reply would shift every later read by one, and
  // the last read would then not find identifier 20.
  const Case cases[] = {
      {"not CBOR", Data{0xff, 0x00, 0x13}, false},
      {"CBOR that is not a map", encodeCbor(Value(3)), false},
      {"nesting deeper than the decoder allows", Data(600, 0x81), false},
      {"no kind", cborOf({{"id", 1}, {"method", "echo"}, {"values", Value::Array{}}}), false},
      {"a call without an id", cborOf({{"kind", "call"}, {"method", "echo"}, {"values", Value::Array{}}}), false},
      {"a call without values", cborOf({{"kind", "call"}, {"id", 11}, {"method", "echo"}}), true},
      {"an unknown method", ConnectionMessage::call(12, "format", {}).encode(), true},
      {"an argument of the wrong type", ConnectionMessage::call(13, "echo", {Value(5)}).encode(), true},
      {"too many arguments", ConnectionMessage::call(14, "echo", {Value("a"), Value("b")}).encode(), true},
      {"a one-way method called with a reply", ConnectionMessage::call(15, "note", {Value(1)}).encode(), true},
      {"a call sent one way", ConnectionMessage::oneWay("echo", {Value("a")}).encode(), false},
      {"a reply to no call", ConnectionMessage::reply(99, Value::Array{}).encode(), false},
      {"a reply with a malformed error", cborOf({{"kind", "reply"}, {"id", 98}, {"error", 1}}), false},
  };
  for (const Case& c : cases) {
    writeFrame(c.frame);
    if (!c.answered) continue;
    ConnectionMessage reply = readMessage();
    ASSERT_TRUE(reply.error.has_value()) << c.what;
    EXPECT_TRUE(isConnectionError(*reply.error, ConnectionErrorCode::refused)) << c.what << ": " << reply.error->message();
  }
  writeFrame(ConnectionMessage::call(20, "echo", {Value("after the bad frames")}).encode());
  ConnectionMessage reply = readMessage();
  EXPECT_EQ(reply.identifier, 20u);
  EXPECT_EQ(reply.values, Value::Array{Value("after the bad frames")});
  EXPECT_TRUE(connection_->isValid());
}

// A peer's method name reaches the log and the refusal cut short, with its control bytes escaped.
TEST_F(RawPeerTest, RefusalsQuoteAPeersMethodNameShortAndEscaped) {
  // The length is 10 + 800 + 29 = 839 bytes, which is the size the refusal must report. It stays
  // under the cap of 1024 with the other fields added, so the frame is refused for its method and
  // not for its size.
  std::string method = "\x1b]0;owned\x07" + std::string(800, 'm') + "\ntessivane[ipc] error: forged";
  ::testing::internal::CaptureStderr();
  writeFrame(ConnectionMessage::call(40, method, {Value("a")}).encode());
  writeFrame(ConnectionMessage::oneWay(method, {Value("a")}).encode());
  // The one-way message gets no reply when it is refused, so the answer to this later call is the
  // sign that both refusals have been handled and the captured log can be taken.
  writeFrame(ConnectionMessage::call(41, "echo", {Value("after")}).encode());
  ConnectionMessage refused = readMessage();
  ConnectionMessage answered = readMessage();
  std::string log = ::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(refused.error.has_value());
  EXPECT_THAT(refused.error->message(), HasSubstr("has no method \"\\x1b]0;owned\\x07mmm"));
  // The size given is that of the name as sent, not of the shortened or escaped text.
  EXPECT_THAT(refused.error->message(), HasSubstr("...\" (839 bytes)"));
  EXPECT_LT(refused.error->message().size(), 200u);
  EXPECT_EQ(answered.values, Value::Array{Value("after")});
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_EQ(log.find("\ntessivane[ipc] error: forged"), std::string::npos) << log;
  EXPECT_LT(log.size(), 1000u) << log;
}

TEST_F(RawPeerTest, AnOversizedFrameIsSkippedWithoutBreakingTheStream) {
  // The header is the payload's length in four bytes, the most significant first: 0x00001000 is
  // 4096.
  Data header{0x00, 0x00, 0x10, 0x00};  // 4096 bytes, four times the cap
  writeRaw(header);
  // The body must be sent in full. The connection skips as many bytes as the header announced, so
  // with fewer of them the start of the next frame would be swallowed as well.
  writeRaw(Data(4096, 0xa5));
  writeFrame(ConnectionMessage::call(1, "echo", {Value("next")}).encode());
  ConnectionMessage reply = readMessage();
  EXPECT_EQ(reply.identifier, 1u);
  EXPECT_EQ(reply.values, Value::Array{Value("next")});
}

TEST_F(RawPeerTest, MessagesOverTheCapAreRefusedBeforeSending) {
  ReplyWaiter waiter;
  // The text alone has 2048 bytes against a cap of 1024. The error comes through the reply
  // handler, as a peer's error would, and the test reads nothing from the socket for it.
  connection_->call("echo", {Value(std::string(2 * cap, 'x'))}, waiter.handler());
  Expected<Value::Array> reply = waiter.wait();
  ASSERT_FALSE(reply.has_value());
  EXPECT_TRUE(isConnectionError(reply.error(), ConnectionErrorCode::tooLarge)) << reply.error().message();

  // A reply over the cap reaches the caller as an error instead.
  writeFrame(ConnectionMessage::call(2, "twice", {Value(std::string(cap - 100, 'y'))}).encode());
  // The argument of 924 bytes fits under the cap with its other fields, but doubled it has 1848
  // and does not. Without an error in its place, the caller would wait for a reply that cannot be
  // sent.
  ConnectionMessage answer = readMessage();
  ASSERT_TRUE(answer.error.has_value());
  EXPECT_TRUE(isConnectionError(*answer.error, ConnectionErrorCode::tooLarge)) << answer.error->message();
}

TEST_F(RawPeerTest, AStreamEndingInsideAFrameInterruptsTheConnection) {
  ReplyWaiter waiter;
  connection_->call("echo", {Value("waiting")}, waiter.handler());
  // The header announces 0x40 = 64 bytes and only one follows. Closing just the writing side then
  // ends the stream inside the frame, with the call above still unanswered.
  writeRaw(Data{0x00, 0x00, 0x00, 0x40, 0xa1});
  ::shutdown(peer_, SHUT_WR);
  Expected<Value::Array> reply = waiter.wait();
  ASSERT_FALSE(reply.has_value());
  EXPECT_TRUE(isConnectionError(reply.error(), ConnectionErrorCode::interrupted)) << reply.error().message();
  EXPECT_TRUE(connection_->waitUntilInvalidated(patience));
}

TEST_F(RawPeerTest, RepliesRunWhereTheCallerAsksAndAnswerTheirOwnCall) {
  SerialDispatchQueue callerQueue;
  callerQueue.start();
  std::promise<bool> ranOnCallerQueue;
  ReplyWaiter waiter;
  ReplyHandler record = waiter.handler();
  // The last argument decides where the reply handler runs: it is given the handler as a task and
  // here posts it to callerQueue. The handler notes its thread before it passes the reply on, so
  // the promise is already set when the waiter returns.
  connection_->call(
      "echo", {Value("ping")},
      [&, record](Expected<Value::Array> reply) {
        ranOnCallerQueue.set_value(callerQueue.isCurrentThread());
        record(std::move(reply));
      },
      [&](std::function<void()> task) { callerQueue.post(std::move(task)); });

  ConnectionMessage call = readMessage();
  ASSERT_EQ(call.kind, ConnectionMessage::Kind::call);
  EXPECT_EQ(call.method, "echo");
  // No call waits under this identifier. The reply must be dropped without completing the pending
  // call, or the waiter would get "not yours".
  writeFrame(ConnectionMessage::reply(call.identifier + 1, Value::Array{Value("not yours")}).encode());
  writeFrame(ConnectionMessage::reply(call.identifier, Value::Array{Value("pong")}).encode());

  Expected<Value::Array> reply = waiter.wait();
  ASSERT_TRUE(reply.has_value()) << reply.error().message();
  EXPECT_EQ(*reply, Value::Array{Value("pong")});
  EXPECT_TRUE(ranOnCallerQueue.get_future().get());
  // The task refers to local variables that are destroyed before callerQueue is, so the queue's
  // thread has to be finished before the test returns.
  callerQueue.close();
  callerQueue.join();
}

// Frames of up to 1 MiB, decoded memory bounded by two of them and queued memory by one, and a
// "note" handler that the test holds busy.
class LargeFramePeerTest : public RawPeerTest {
protected:
  static constexpr std::size_t largeCap = 1 << 20;

  ConnectionConfiguration configuration(std::shared_ptr<ExportedObject> exported) override {
    return ConnectionConfiguration{.exportedObject = exported,
                                   .remoteInterface = echoInterface(),
                                   .maxMessageBytes = largeCap,
                                   .dispatchQueueBytes = largeCap,
                                   .maxDecodedMessageBytes = 2 * largeCap};
  }
  // Holds up the dispatch thread until release() is called; from then on the wait returns at once.
  // The lock is taken only after the wait, so notes() can be called while a handler is held.
  void noted(Value::Array arguments) override {
    handlerRuns_.wait();
    std::lock_guard lock(mutex_);
    notes_.push_back(arguments.at(0).dataValue()->size());
  }
  // Releases first, since a test that ended early may have left the dispatch thread waiting in
  // noted(), where it could not finish while the connection is taken down.
  void TearDown() override {
    release();
    RawPeerTest::TearDown();
  }
  // May be called more than once, by a test and again by TearDown(). Setting a promise a second
  // time throws, so the flag lets only the first call through.
  void release() {
    if (!released_) releaseHandler_.set_value();
    released_ = true;
  }
  std::vector<std::size_t> notes() {
    std::lock_guard lock(mutex_);
    return notes_;
  }

  // Must be declared before handlerRuns_, whose initializer takes the future from this promise;
  // members are initialized in the order of declaration.
  std::promise<void> releaseHandler_;
  std::shared_future<void> handlerRuns_ = releaseHandler_.get_future().share();
  bool released_ = false;
  // Guards notes_, which the dispatch thread fills and the test's thread reads.
  std::mutex mutex_;
  std::vector<std::size_t> notes_;
};

// 512 KiB of CBOR zeros are an array of 512 Ki values, some 28 MiB once decoded: refused both
// ways, like a frame over the cap. The refused frame names no call that could be answered.
TEST_F(LargeFramePeerTest, AFrameThatWouldDecodeFarBeyondItsSizeIsRefusedBeforeDecoding) {
  release();
  // In CBOR, 0x9A opens an array whose length follows in four bytes, here 0x00080000 = 524288
  // items. Each 0x00 byte added below is one item, the integer 0, so a single byte on the wire
  // becomes a whole Value in memory.
  Data zeros{0x9A, 0x00, 0x08, 0x00, 0x00};
  zeros.resize(zeros.size() + (512 << 10), 0x00);
  Data frame = cborOf({{"kind", "call"}, {"id", 50}, {"method", "echo"}, {"values", Value::Array{}}});
  ASSERT_EQ(frame.back(), 0x80);  // the empty array of values, last in the map, becomes the zeros
  frame.pop_back();
  frame.insert(frame.end(), zeros.begin(), zeros.end());
  // The frame has to stay under the cap of 1 MiB, or it would be refused for its own size and the
  // bound on decoded size would not be reached.
  ASSERT_LT(frame.size(), largeCap);

  ::testing::internal::CaptureStderr();
  writeFrame(frame);
  writeFrame(ConnectionMessage::call(51, "echo", {Value("still here")}).encode());
  ConnectionMessage reply = readMessage();
  EXPECT_EQ(reply.identifier, 51u);
  EXPECT_EQ(reply.values, Value::Array{Value("still here")});
  // The number is this fixture's maxDecodedMessageBytes, 2 * 1048576. The reply to call 51 has
  // been read by now, so the refused frame before it has been dealt with.
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("would decode to more than 2097152 bytes"));

  ReplyWaiter waiter;
  // The same array in the other direction: encoded it takes about 512 KiB and would pass the cap,
  // so the refusal rests on what the receiver would have to decode.
  connection_->call("echo", {Value(Value::Array(512 << 10, Value(0)))}, waiter.handler());
  Expected<Value::Array> refused = waiter.wait();
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(isConnectionError(refused.error(), ConnectionErrorCode::tooLarge)) << refused.error().message();
  EXPECT_THAT(refused.error().message(), HasSubstr("would decode to more than 2097152 bytes"));
}

// A frame is bounded by its kind before it is decoded: a call of "twice" beyond what its arguments
// may hold is refused (and answered so) while "echo" takes the same text, and a reply beyond what
// the reply of "twice" may hold fails that call.
TEST_F(LargeFramePeerTest, AFrameIsBoundedByWhatItsMethodCanHold) {
  release();
  // 64 KiB lies above the 16 KiB that "twice" may decode to and well below this fixture's limits
  // of 1 MiB for a frame and 2 MiB decoded. Only the method's own bound can therefore refuse it.
  const std::string text(64 << 10, 'x');
  ::testing::internal::CaptureStderr();
  writeFrame(ConnectionMessage::call(70, "twice", {Value(text)}).encode());
  ConnectionMessage refusal = readMessage();
  EXPECT_EQ(refusal.identifier, 70u);
  ASSERT_TRUE(refusal.error.has_value());
  EXPECT_THAT(refusal.error->message(), HasSubstr("would decode to more than 16384 bytes"));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("\"twice\" would decode to more than 16384 bytes"));
  writeFrame(ConnectionMessage::call(71, "echo", {Value(text)}).encode());
  EXPECT_EQ(readMessage().values, Value::Array{Value(text)});

  ReplyWaiter waiter;
  connection_->call("twice", {Value("short")}, waiter.handler());
  const ConnectionMessage call = readMessage();
  // A reply carries an identifier but no method name, so its bound has to be found through the
  // call that waits under that identifier.
  writeFrame(ConnectionMessage::reply(call.identifier, Value::Array{Value(text)}).encode());
  Expected<Value::Array> refused = waiter.wait();
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(isConnectionError(refused.error(), ConnectionErrorCode::tooLarge)) << refused.error().message();
}

// While the handler is busy, the connection stops reading once the messages it holds reach the
// byte bound (some sixteen of the 64 KiB notes), so the peer's writes stall long before all hundred
// are sent; released, the handler gets every one, in order.
TEST_F(LargeFramePeerTest, MessagesWaitingForABusyHandlerAreBoundedInBytes) {
  // Together the notes come to 100 * 64 KiB = 6.25 MiB against a queue of 1 MiB. The difference
  // has to be more than the socket's buffers can take, or the writer would finish without ever
  // stalling.
  constexpr int count = 100;
  constexpr std::size_t noteBytes = 64 << 10;
  std::vector<Data> frames;
  for (int i = 0; i < count; ++i)
    frames.push_back(ConnectionMessage::oneWay("note", {Value(Data(noteBytes, static_cast<std::uint8_t>(i)))}).encode());
  FrameWriter writer(peer_, largeCap);
  auto sendAll = std::async(std::launch::async, [&] {
    for (const Data& frame : frames)
      if (!writer.write(frame)) return false;
    return true;
  });
  // A timeout is the expected result, so a passing run spends the full two seconds here.
  EXPECT_EQ(sendAll.wait_for(std::chrono::seconds(2)), std::future_status::timeout)
      << "the connection read every frame while its handler was busy";
  release();
  ASSERT_EQ(sendAll.wait_for(patience), std::future_status::ready);
  EXPECT_TRUE(sendAll.get());
  // Sent only once sendAll has finished, since two writers on one socket could mix their bytes.
  // Its reply comes after the handlers of the notes queued before it, so notes() is complete when
  // it is read below.
  writeFrame(ConnectionMessage::call(60, "echo", {Value("after the notes")}).encode());
  EXPECT_EQ(readMessage().values, Value::Array{Value("after the notes")});
  EXPECT_EQ(notes(), std::vector<std::size_t>(count, noteBytes));
}

// Bytes count from the post until the task has run; a task of any size is taken when nothing is held.
TEST(SerialDispatchQueue, WaitsForRoomByTheBytesItsTasksHold) {
  // The second argument is the capacity in bytes. The first task counts 60 while it waits at the
  // gate, and the next adds 40, which fills the queue to exactly 100. One byte more has to wait
  // until the gate opens and the first task gives back its 60.
  SerialDispatchQueue queue(0, 100);
  queue.start();
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  ASSERT_TRUE(queue.postWaitingForRoom([opened] { opened.wait(); }, 60));
  ASSERT_TRUE(queue.postWaitingForRoom([] {}, 40));
  EXPECT_EQ(queue.heldBytes(), 100u);
  auto oneMore = std::async(std::launch::async, [&] { return queue.postWaitingForRoom([] {}, 1); });
  EXPECT_EQ(oneMore.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  gate.set_value();
  EXPECT_TRUE(oneMore.get());
  EXPECT_TRUE(queue.postWaitingForRoom([] {}, 500)) << "larger than the capacity, taken once nothing is held";
  queue.close();
  queue.join();
  // Checked after join(), when no task is left that could still hold bytes.
  EXPECT_EQ(queue.heldBytes(), 0u);
}

TEST(ConnectionSet, AConnectionHeldOnlyByTheSetLeavesItWhenThePeerGoes) {
  ConnectionSet openConnections;
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  {
    // The block drops the test's own reference at its end, so that the set holds the last one. The
    // handler captures a raw pointer, because a shared one stored in the connection would keep the
    // connection alive by itself.
    Expected<std::shared_ptr<ServiceConnection>> connection =
        ServiceConnection::adopt(pair[0], PeerRequirement::sameUser(), {nullptr, echoInterface()});
    ASSERT_TRUE(connection.has_value());
    openConnections.add(*connection);
    // The handler drops the last reference, on the connection's own dispatch thread.
    (*connection)->setInvalidationHandler(
        [&openConnections, raw = connection->get()] { openConnections.remove(raw); });
    (*connection)->resume();
  }
  // With the peer still open the connection must stay in the set, so this short wait is expected
  // to run out.
  EXPECT_FALSE(openConnections.waitUntilEmpty(std::chrono::milliseconds(10)));
  ::close(pair[1]);
  EXPECT_TRUE(openConnections.waitUntilEmpty(patience));
}

TEST(ConnectionPeer, OnlyThePeerThatMeetsTheRequirementIsAccepted) {
  struct Case {
    const char* what;
    PeerRequirement requirement;
    bool accepted;
  };
  // Each refused case is wrong in one field only, user or process, so each field is shown to count
  // by itself. The process is optional: std::nullopt leaves it open.
  const Case cases[] = {
      {"the same user", PeerRequirement::sameUser(), true},
      {"the same user and process", {::getuid(), ::getpid()}, true},
      {"another user", {::getuid() + 1, std::nullopt}, false},
      {"another process", {::getuid(), ::getpid() + 1}, false},
  };
  for (const Case& c : cases) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // The verdict comes from adopt() itself, so the connection needs no resume() and no message
    // has to be sent.
    Expected<std::shared_ptr<ServiceConnection>> connection =
        ServiceConnection::adopt(pair[0], c.requirement, {nullptr, echoInterface()});
    EXPECT_EQ(connection.has_value(), c.accepted) << c.what;
    ::close(pair[1]);
  }
}

TEST(ErrorValue, ErrorsSurviveTheTripAndMalformedOnesAreRefused) {
  // The last argument puts one error inside another, so the conversion has to cope with nesting as
  // well as with the plain fields.
  Error error("Tessivane.Import", 173, "The file could not be read", {Error::io("disk")});
  Expected<Error> back = errorFromValue(errorToValue(error));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, error);
  // Domain and message are well formed here, so the refusal is due to the code, which is not a
  // whole number.
  EXPECT_FALSE(errorFromValue(Value(Value::Dictionary{{"domain", "x"}, {"code", 1.5}, {"message", "m"}})).has_value());
  EXPECT_FALSE(errorFromValue(Value("not an error")).has_value());
}

}  // namespace
}  // namespace tessivane::testing
