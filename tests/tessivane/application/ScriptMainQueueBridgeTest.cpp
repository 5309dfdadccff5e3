// Requests that reach the script socket run on the main thread, one at a time, and their replies go
// back; once the bridge is closed a waiting request is answered by closing its connection, and its
// task, should it still run, does nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/observe/TaskScheduler.h"
#include "platform/ops/MainQueue.h"
#include "support/TemporaryFolder.h"
#include "tessivane-script/ScriptClientConnection.h"
#include "tessivane/application/ScriptMainQueueBridge.h"
#include "tessivane/application/ScriptSocketServer.h"

namespace tessivane {
namespace {

constexpr std::chrono::seconds failureDeadline{60};  // only reached when the test fails

// Keeps the tasks it is given, for the test to run; tells when one arrives.
class HeldTasks final : public TaskScheduler {
public:
  void scheduleSoon(Task task) override { hold(std::move(task)); }
  void scheduleWhenIdle(Task task) override { hold(std::move(task)); }
  bool waitForTask() {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, failureDeadline, [this] { return !tasks_.empty(); });
  }
  void runAll() {
    std::vector<Task> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (Task& task : tasks) task();
  }

private:
  void hold(Task task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    arrived_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Task> tasks_;
};

TEST(ScriptMainQueueBridge, RequestsRunOnTheMainThreadAndTheirRepliesGoBack) {
  testing::TemporaryFolder folder{"tessivane-bridge"};
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<Value> served;
  ScriptMainQueueBridge bridge(MainQueue::shared(), [&](const Value& request) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    served.push_back(request);
    return Value(Value::Dictionary{{"result", static_cast<std::int64_t>(served.size())}});
  });
  Expected<std::unique_ptr<ScriptSocketServer>> server =
      ScriptSocketServer::start(folder.path(), folder.path(), bridge.responder());
  ASSERT_TRUE(server.has_value());

  std::vector<Value> replies;
  std::atomic<bool> done = false;
  std::thread client([&] {
    Expected<std::unique_ptr<ScriptClientConnection>> connection =
        ScriptClientConnection::connect((*server)->socketPath());
    for (int n = 1; connection && n <= 2; ++n) {
      Expected<Value> reply = (*connection)->exchange(Value::Dictionary{{"n", n}});
      if (reply) replies.push_back(*reply);
    }
    done = true;
  });
  const bool finished = MainQueue::shared().runUntil([&] { return done.load(); }, failureDeadline);
  client.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(served, (std::vector<Value>{Value::Dictionary{{"n", 1}}, Value::Dictionary{{"n", 2}}}));
  EXPECT_EQ(replies, (std::vector<Value>{Value::Dictionary{{"result", 1}}, Value::Dictionary{{"result", 2}}}));
}

TEST(ScriptMainQueueBridge, ClosingAnswersAWaitingRequestByClosingItsConnection) {
  testing::TemporaryFolder folder{"tessivane-bridge"};
  HeldTasks mainQueue;
  int responses = 0;
  auto bridge = std::make_unique<ScriptMainQueueBridge>(mainQueue, [&](const Value&) {
    ++responses;
    return Value();
  });
  Expected<std::unique_ptr<ScriptSocketServer>> server =
      ScriptSocketServer::start(folder.path(), folder.path(), bridge->responder());
  ASSERT_TRUE(server.has_value());

  Expected<Value> reply = Value();
  std::thread client([&] {
    Expected<std::unique_ptr<ScriptClientConnection>> connection =
        ScriptClientConnection::connect((*server)->socketPath());
    reply = connection ? (*connection)->exchange(Value::Dictionary{{"n", 1}}) : unexpected(connection.error());
  });
  ASSERT_TRUE(mainQueue.waitForTask());
  bridge.reset();  // the application goes while the request waits for the main thread
  client.join();
  EXPECT_FALSE(reply.has_value());
  mainQueue.runAll();
  EXPECT_EQ(responses, 0);
  server->reset();
}

}  // namespace
}  // namespace tessivane
