// Tests of service connections against the test service running in its own process.
#include "platform/ipc/ServiceConnection.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "TestProtocol.h"
#include "platform/ipc/ConnectionSet.h"
#include "platform/ipc/ProgressCoalescer.h"
#include "platform/ipc/SerialDispatchQueue.h"

namespace tessivane::testing {
namespace {

using namespace std::chrono_literals;

// What the manager exported to the service saw of a progress stream.
struct ProgressRecord {
  // Guards kinds, steps and lastMessage, which the receiver's thread writes and the test thread
  // reads.
  std::mutex mutex;
  // One entry for each delivered event, so updates merged into one count once. Its size shows how
  // much was coalesced.
  std::vector<ProgressEvent::Kind> kinds;
  std::int64_t steps = 0;
  std::string lastMessage;
  // Set by the close event. A promise takes one value only, so a test may run one progress stream
  // per fixture.
  std::promise<void> closed;
};

// Launches the test service and exports a manager to it. Progress messages from the service go
// from the manager's handlers to the coalescer, which posts deliveries to slowReceiver_, where
// recordProgress fills record_. Tests call launch, set any handlers, then resume the connection.
class ServiceConnectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The queue runs before the coalescer exists, so the coalescer never posts to a queue that has
    // not started.
    slowReceiver_.start();
    progress_ = ProgressCoalescer::make(
        testProgressRules(), [this](std::function<void()> task) { slowReceiver_.post(std::move(task)); },
        [this](const ProgressEvent& event) { recordProgress(event); });
  }

  void TearDown() override {
    // Invalidated first, to stop new progress at its source before the queue closes. The pointer
    // is null when a test never launched or the launch failed.
    if (connection_) connection_->invalidate();
    slowReceiver_.close();
    // After the join no delivery can touch record_ or the other members, which are destroyed next.
    slowReceiver_.join();
  }

  // The handlers keep a plain pointer to the fixture. The progress handlers only pass events to
  // the coalescer and return, so the slow receiver does not hold up the connection.
  std::shared_ptr<ExportedObject> manager() {
    auto object = std::make_shared<ExportedObject>(testManagerInterface());
    object->setCallHandler("decorate", [](Value::Array arguments, ReplyBlock reply) {
      reply({Value("[" + *arguments[0].stringValue() + "]")});
    });
    object->setOneWayHandler("openProgress", [this](Value::Array) { progress_->add({ProgressEvent::Kind::open, {}}); });
    object->setOneWayHandler("updateProgress", [this](Value::Array arguments) {
      progress_->add({ProgressEvent::Kind::update, *arguments[0].dictionaryValue()});
    });
    object->setOneWayHandler("closeProgress",
                             [this](Value::Array) { progress_->add({ProgressEvent::Kind::close, {}}); });
    return object;
  }

  // Stands in for a user interface that shows progress more slowly than it arrives.
  void recordProgress(const ProgressEvent& event) {
    std::this_thread::sleep_for(50us);
    std::lock_guard lock(record_.mutex);
    record_.kinds.push_back(event.kind);
    // Opens and closes carry no step, and an update may lack one. The sum stays right across
    // merging only if merged steps were added together.
    if (const Value* step = event.values.count("step") ? &event.values.at("step") : nullptr) {
      record_.steps += *step->integerValue();
    }
    if (event.values.count("message")) record_.lastMessage = *event.values.at("message").stringValue();
    // Comes last and under the lock: a test that wakes on it and then takes the mutex sees the
    // complete record, including the close itself.
    if (event.kind == ProgressEvent::Kind::close) record_.closed.set_value();
  }

  // Leaves the connection not yet resumed, so that a test can set its handlers first. Returns null
  // after recording the failure, which ends a test that asserts on the result.
  std::shared_ptr<ServiceConnection> launch() {
    Expected<std::shared_ptr<ServiceConnection>> connection = ServiceConnection::launch(
        {std::string(testServiceExecutable), TESSIVANE_IPC_TEST_SERVICE_DIR}, {manager(), testServiceInterface()});
    EXPECT_TRUE(connection.has_value()) << connection.error().message();
    if (!connection) return nullptr;
    connection_ = *connection;
    return connection_;
  }

  // Blocks the test thread until the reply or until patience runs out. The handler shares
  // ownership of the promise, so a reply that comes after the timeout still has somewhere to go.
  Expected<Value::Array> callAndWait(const std::string& method, Value::Array arguments) {
    ReplyWaiter waiter;
    connection_->call(method, std::move(arguments), waiter.handler());
    return waiter.wait();
  }

  SerialDispatchQueue slowReceiver_;
  std::shared_ptr<ProgressCoalescer> progress_;
  ProgressRecord record_;
  // Held by the fixture so that TearDown closes the connection even when a failed assertion leaves
  // the test early.
  std::shared_ptr<ServiceConnection> connection_;
};

TEST_F(ServiceConnectionTest, CallsGoBothWaysAndValuesArriveIntact) {
  ASSERT_TRUE(launch());
  connection_->resume();
  // Mixes the kinds of value, with the edges that are easily lost in transit: a negative integer,
  // text beyond ASCII, the bytes 0 and 255, a null inside a list and an empty dictionary.
  Value sample(Value::Dictionary{
      {"flag", true},
      {"count", std::int64_t{-7}},
      {"ratio", 0.25},
      {"name", "Probe ü"},
      {"bytes", Data{0, 1, 255}},
      {"when", Date{1.5e9}},
      {"list", Value::Array{Value(), Value(Value::Dictionary{})}},
  });
  Expected<Value::Array> echoed = callAndWait("echo", {sample});
  ASSERT_TRUE(echoed.has_value()) << echoed.error().message();
  EXPECT_EQ(*echoed, Value::Array{sample});

  // The service answers only after calling back the manager we export.
  Expected<Value::Array> decorated = callAndWait("askManager", {Value("peptide")});
  ASSERT_TRUE(decorated.has_value()) << decorated.error().message();
  EXPECT_EQ(*decorated, Value::Array{Value("[peptide]")});
}

TEST_F(ServiceConnectionTest, AReplyMayComeLaterFromAnotherThreadWhileOtherCallsAreAnswered) {
  ASSERT_TRUE(launch());
  connection_->resume();
  // One waiter takes one reply, so the two calls outstanding at once cannot satisfy each other.
  ReplyWaiter late;
  connection_->call("replyLater", {Value(300)}, late.handler());
  Expected<Value::Array> quick = callAndWait("echo", {Value(1)});
  ASSERT_TRUE(quick.has_value()) << quick.error().message();
  Expected<Value::Array> delayed = late.wait();
  ASSERT_TRUE(delayed.has_value()) << delayed.error().message();
  EXPECT_EQ(*delayed, Value::Array{Value("late")});
}

TEST_F(ServiceConnectionTest, CallsThatCannotBeAnsweredFailWithTheirReason) {
  struct Case {
    const char* what;
    std::string method;
    Error::Code platformCode;
    // Decides which check applies: when set, the error must be this connection error and
    // platformCode is ignored; when empty, platformCode must match.
    std::optional<ConnectionErrorCode> connectionCode;
  };
  const Case cases[] = {
      {"the service replies with the wrong type", "wrongReply", {}, ConnectionErrorCode::refused},
      {"the service drops the reply block", "forgetReply", {}, ConnectionErrorCode::noReply},
      {"the method is not in the service's interface", "noSuchMethod", Error::Code::invalidArgument, std::nullopt},
      {"a one-way method called with a reply", "cancel", Error::Code::invalidArgument, std::nullopt},
  };
  ASSERT_TRUE(launch());
  connection_->resume();
  for (const Case& c : cases) {
    Expected<Value::Array> reply = callAndWait(c.method, {});
    ASSERT_FALSE(reply.has_value()) << c.what;
    if (c.connectionCode) {
      EXPECT_TRUE(isConnectionError(reply.error(), *c.connectionCode)) << c.what << ": " << reply.error().message();
    } else {
      EXPECT_TRUE(reply.error().is(c.platformCode)) << c.what << ": " << reply.error().message();
    }
  }
  // The counterpart of the "cancel" case: echo has a reply, so sending it without a handler is
  // refused.
  EXPECT_FALSE(connection_->send("echo", {}).has_value()) << "a call sent as a one-way message";
  // None of the refused calls may cost the connection, so an ordinary call must still work.
  EXPECT_TRUE(callAndWait("echo", {Value("still here")}).has_value());
}

TEST_F(ServiceConnectionTest, ACancellationReachesTheServiceDuringALongCall) {
  ASSERT_TRUE(launch());
  connection_->resume();
  ReplyWaiter counting;
  connection_->call("countUntilCancelled", {}, counting.handler());
  // Sent while the long call is still unanswered, so the service has to take in messages during a
  // call.
  ASSERT_TRUE(connection_->send("cancel").has_value());
  Expected<Value::Array> reply = counting.wait();
  ASSERT_TRUE(reply.has_value()) << reply.error().message();
  // The first element of the reply tells whether the count was cancelled; a reply alone would also
  // come when the deadline ends it.
  EXPECT_EQ((*reply)[0], Value(true)) << "the call ended by its deadline, not by the cancellation";
}

TEST_F(ServiceConnectionTest, APeerKilledMidCallFailsThePendingReplyAndRunsTheHandlersOnce) {
  ConnectionSet openConnections;
  ASSERT_TRUE(launch());
  std::atomic<int> interruptions{0};
  std::vector<std::string> order;
  std::mutex orderMutex;
  openConnections.add(connection_);
  connection_->setInterruptionHandler([&] {
    ++interruptions;
    std::lock_guard lock(orderMutex);
    order.push_back("interrupted");
  });
  // Captures the raw pointer because the connection stores this handler: a shared pointer in it
  // would make the connection keep itself alive.
  connection_->setInvalidationHandler([&, raw = connection_.get()] {
    {
      std::lock_guard lock(orderMutex);
      order.push_back("invalidated");
    }
    // Removed after the order is recorded, so once the set is empty the "invalidated" entry is
    // certain to be there.
    openConnections.remove(raw);
  });
  // Resumed only now, with both handlers in place, so that no event can slip by before them.
  connection_->resume();

  ReplyWaiter counting;
  connection_->call("countUntilCancelled", {}, counting.handler());
  ASSERT_TRUE(callAndWait("echo", {Value(0)}).has_value());  // the long call is running by now
  ASSERT_EQ(::kill(*connection_->processIdentifier(), SIGKILL), 0);

  Expected<Value::Array> reply = counting.wait();
  ASSERT_FALSE(reply.has_value());
  EXPECT_TRUE(isConnectionError(reply.error(), ConnectionErrorCode::interrupted)) << reply.error().message();
  EXPECT_TRUE(openConnections.waitUntilEmpty(patience));
  // The handlers refer to locals of this test, so it waits for the invalidation to finish before
  // it goes on to compare them.
  EXPECT_TRUE(connection_->waitUntilInvalidated(patience));
  EXPECT_EQ(interruptions.load(), 1);
  {
    std::lock_guard lock(orderMutex);
    EXPECT_EQ(order, (std::vector<std::string>{"interrupted", "invalidated"}));
  }
  std::optional<int> status = connection_->waitForProcessExit(patience);
  ASSERT_TRUE(status.has_value());
  // Ended by a signal, not by an exit of its own, which confirms that the kill took effect.
  EXPECT_TRUE(WIFSIGNALED(*status));

  // A call on the dead connection still gets its one reply.
  Expected<Value::Array> afterwards = callAndWait("echo", {Value(0)});
  ASSERT_FALSE(afterwards.has_value());
  EXPECT_TRUE(isConnectionError(afterwards.error(), ConnectionErrorCode::interrupted)) << afterwards.error().message();
}

TEST_F(ServiceConnectionTest, TheServiceFinishesItsWorkAndExitsWhenTheConnectionCloses) {
  ASSERT_TRUE(launch());
  connection_->resume();
  ReplyWaiter late;
  connection_->call("replyLater", {Value(200)}, late.handler());
  ASSERT_TRUE(callAndWait("echo", {Value(0)}).has_value());  // the delayed work has started
  // Closes from this side while the reply to replyLater is still due. The service keeps running
  // until that work is done.
  connection_->invalidate();

  Expected<Value::Array> reply = late.wait();
  ASSERT_FALSE(reply.has_value());
  // invalidated, not interrupted: the error tells a connection closed here from a peer that died.
  EXPECT_TRUE(isConnectionError(reply.error(), ConnectionErrorCode::invalidated)) << reply.error().message();
  std::optional<int> status = connection_->waitForProcessExit(patience);
  ASSERT_TRUE(status.has_value()) << "the service did not exit";
  // Status 0 after a normal exit shows that the service left by itself and was not killed.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

TEST_F(ServiceConnectionTest, ProgressFromEightThreadsArrivesInOrderAndCoalesced) {
  constexpr std::int64_t threads = 8;
  constexpr std::int64_t perThread = 12'500;
  ASSERT_TRUE(launch());
  connection_->resume();
  Expected<Value::Array> reply = callAndWait("sendProgress", {Value(threads), Value(perThread)});
  // The reply comes after the service has sent all its progress, though the slow receiver may
  // still be working through it.
  ASSERT_TRUE(reply.has_value()) << reply.error().message();
  // The close was written before the reply, so it is already with the coalescer.
  ASSERT_EQ(record_.closed.get_future().wait_for(patience), std::future_status::ready);

  std::lock_guard lock(record_.mutex);
  // 8 threads with 12,500 steps each make 100,000; a lost or doubled update would change the sum.
  EXPECT_EQ(record_.steps, threads * perThread);
  // An assertion, because front and back below need a list that is not empty.
  ASSERT_GE(record_.kinds.size(), 2u);
  EXPECT_EQ(record_.kinds.front(), ProgressEvent::Kind::open);
  EXPECT_EQ(record_.kinds.back(), ProgressEvent::Kind::close);
  EXPECT_LT(record_.kinds.size(), static_cast<std::size_t>(threads * perThread)) << "nothing was coalesced";
  // rfind from position 0 tests for a prefix. Which thread writes last is left open, so the rest
  // of the text is not compared.
  EXPECT_EQ(record_.lastMessage.rfind("thread ", 0), 0u);
}

TEST(ServiceLaunch, RefusesNamesOutsideTheServiceFolderAndMissingExecutables) {
  struct Case {
    const char* what;
    std::string name;
    Error::Code code;
  };
  const Case cases[] = {
      {"a path instead of a name", "../bin/sh", Error::Code::invalidArgument},
      {"the parent folder", "..", Error::Code::invalidArgument},
      {"an empty name", "", Error::Code::invalidArgument},
      {"no such executable", "tessivane-no-such-service", Error::Code::notFound},
  };
  for (const Case& c : cases) {
    Expected<std::shared_ptr<ServiceConnection>> connection =
        ServiceConnection::launch({c.name, TESSIVANE_IPC_TEST_SERVICE_DIR}, {nullptr, testServiceInterface()});
    ASSERT_FALSE(connection.has_value()) << c.what;
    // invalidArgument means that the name itself was turned down. The last name is well formed and
    // fails only because no such file exists, hence notFound.
    EXPECT_TRUE(connection.error().is(c.code)) << c.what << ": " << connection.error().message();
  }
}

}  // namespace
}  // namespace tessivane::testing
