// Tests of what a connection does with bad frames and peers, driven over a socket pair whose
// other end the test writes to byte by byte.
#include "platform/ipc/ServiceConnection.h"

#include <future>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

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

constexpr std::size_t cap = 1024;

InterfaceDescription echoInterface() {
  return InterfaceDescription("EchoProtocol", {
                                                  MethodDescription::call("echo", {ValueSchema::of({Value::Type::string})},
                                                                          {ValueSchema::of({Value::Type::string})}),
                                                  MethodDescription::call("twice", {ValueSchema::of({Value::Type::string})},
                                                                          {ValueSchema::of({Value::Type::string})}),
                                                  MethodDescription::oneWay("note", {ValueSchema::any()}),
                                              });
}

// A connection exporting "echo" on one end of a socket pair; the test is the raw peer.
class RawPeerTest : public ::testing::Test {
protected:
  void SetUp() override {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    peer_ = pair[1];
    auto exported = std::make_shared<ExportedObject>(echoInterface());
    exported->setCallHandler("echo", [](Value::Array arguments, ReplyBlock reply) { reply(std::move(arguments)); });
    exported->setCallHandler("twice", [](Value::Array arguments, ReplyBlock reply) {
      reply({Value(*arguments[0].stringValue() + *arguments[0].stringValue())});
    });
    exported->setOneWayHandler("note", [](Value::Array) {});
    ConnectionConfiguration configuration{exported, echoInterface(), cap, 16};
    Expected<std::shared_ptr<ServiceConnection>> adopted =
        ServiceConnection::adopt(pair[0], PeerRequirement::sameUser(), configuration);
    ASSERT_TRUE(adopted.has_value()) << adopted.error().message();
    connection_ = *adopted;
    connection_->resume();
  }
  void TearDown() override {
    if (connection_) connection_->invalidate();
    if (peer_ >= 0) ::close(peer_);
  }

  void writeRaw(const Data& bytes) { ASSERT_EQ(::write(peer_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void writeFrame(const Data& payload) {
    FrameWriter writer(peer_, 1 << 20);
    ASSERT_TRUE(writer.write(payload).has_value());
  }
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

Data cborOf(Value::Dictionary map) { return encodeCbor(Value(std::move(map))); }

TEST_F(RawPeerTest, BadFramesAreRefusedAndTheConnectionAnswersLaterCalls) {
  struct Case {
    const char* what;
    Data frame;
    bool answered;  // a refusal names the call, so it gets an error reply
  };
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

TEST_F(RawPeerTest, AnOversizedFrameIsSkippedWithoutBreakingTheStream) {
  Data header{0x00, 0x00, 0x10, 0x00};  // 4096 bytes, four times the cap
  writeRaw(header);
  writeRaw(Data(4096, 0xa5));
  writeFrame(ConnectionMessage::call(1, "echo", {Value("next")}).encode());
  ConnectionMessage reply = readMessage();
  EXPECT_EQ(reply.identifier, 1u);
  EXPECT_EQ(reply.values, Value::Array{Value("next")});
}

TEST_F(RawPeerTest, MessagesOverTheCapAreRefusedBeforeSending) {
  ReplyWaiter waiter;
  connection_->call("echo", {Value(std::string(2 * cap, 'x'))}, waiter.handler());
  Expected<Value::Array> reply = waiter.wait();
  ASSERT_FALSE(reply.has_value());
  EXPECT_TRUE(isConnectionError(reply.error(), ConnectionErrorCode::tooLarge)) << reply.error().message();

  // A reply over the cap reaches the caller as an error instead.
  writeFrame(ConnectionMessage::call(2, "twice", {Value(std::string(cap - 100, 'y'))}).encode());
  ConnectionMessage answer = readMessage();
  ASSERT_TRUE(answer.error.has_value());
  EXPECT_TRUE(isConnectionError(*answer.error, ConnectionErrorCode::tooLarge)) << answer.error->message();
}

TEST_F(RawPeerTest, AStreamEndingInsideAFrameInterruptsTheConnection) {
  ReplyWaiter waiter;
  connection_->call("echo", {Value("waiting")}, waiter.handler());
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
  writeFrame(ConnectionMessage::reply(call.identifier + 1, Value::Array{Value("not yours")}).encode());
  writeFrame(ConnectionMessage::reply(call.identifier, Value::Array{Value("pong")}).encode());

  Expected<Value::Array> reply = waiter.wait();
  ASSERT_TRUE(reply.has_value()) << reply.error().message();
  EXPECT_EQ(*reply, Value::Array{Value("pong")});
  EXPECT_TRUE(ranOnCallerQueue.get_future().get());
  callerQueue.close();
  callerQueue.join();
}

TEST(ConnectionSet, AConnectionHeldOnlyByTheSetLeavesItWhenThePeerGoes) {
  ConnectionSet openConnections;
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  {
    Expected<std::shared_ptr<ServiceConnection>> connection =
        ServiceConnection::adopt(pair[0], PeerRequirement::sameUser(), {nullptr, echoInterface()});
    ASSERT_TRUE(connection.has_value());
    openConnections.add(*connection);
    // The handler drops the last reference, on the connection's own dispatch thread.
    (*connection)->setInvalidationHandler(
        [&openConnections, raw = connection->get()] { openConnections.remove(raw); });
    (*connection)->resume();
  }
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
  const Case cases[] = {
      {"the same user", PeerRequirement::sameUser(), true},
      {"the same user and process", {::getuid(), ::getpid()}, true},
      {"another user", {::getuid() + 1, std::nullopt}, false},
      {"another process", {::getuid(), ::getpid() + 1}, false},
  };
  for (const Case& c : cases) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    Expected<std::shared_ptr<ServiceConnection>> connection =
        ServiceConnection::adopt(pair[0], c.requirement, {nullptr, echoInterface()});
    EXPECT_EQ(connection.has_value(), c.accepted) << c.what;
    ::close(pair[1]);
  }
}

TEST(ErrorValue, ErrorsSurviveTheTripAndMalformedOnesAreRefused) {
  Error error("Tessivane.Import", 173, "The file could not be read", {Error::io("disk")});
  Expected<Error> back = errorFromValue(errorToValue(error));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, error);
  EXPECT_FALSE(errorFromValue(Value(Value::Dictionary{{"domain", "x"}, {"code", 1.5}, {"message", "m"}})).has_value());
  EXPECT_FALSE(errorFromValue(Value("not an error")).has_value());
}

}  // namespace
}  // namespace tessivane::testing
