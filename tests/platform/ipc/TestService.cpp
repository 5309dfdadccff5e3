// The service the connection tests launch: it answers TestServiceProtocol and calls back the
// manager the tests export. Started with "--post <folder> <name>" it posts one distributed
// notification instead and exits.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include <fmt/core.h>

#include "platform/core/Log.h"
#include "platform/ipc/DistributedNotificationCenter.h"
#include "platform/ipc/ServiceConnection.h"
#include "TestProtocol.h"

namespace tessivane::testing {
namespace {

// Work that outlives its call; the service ends only when all of it has finished.
class WorkTracker {
public:
  // Counts the work before its thread exists, so a waitUntilIdle() called right after start()
  // cannot find zero and return while the thread is still starting.
  template <typename Work>
  void start(Work work) {
    {
      std::lock_guard lock(mutex_);
      ++running_;
    }
    // The detached thread keeps a bare pointer to the tracker, which therefore has to outlive the
    // work.
    std::thread([this, work = std::move(work)]() mutable {
      work();
      // Held through notify_all(), so the waiter cannot wake, see zero and let the tracker be
      // destroyed while the condition variable is still in use.
      std::lock_guard lock(mutex_);
      --running_;
      finished_.notify_all();
    }).detach();
  }

  // Returns at once when nothing runs, otherwise at zero or at the timeout; the caller is not told
  // which.
  void waitUntilIdle(std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    finished_.wait_for(lock, timeout, [&] { return running_ == 0; });
  }

private:
  std::mutex mutex_;
  std::condition_variable finished_;
  int running_ = 0;
};

struct Service {
  WorkTracker work;
  std::atomic<bool> cancelRequested{false};
  // Empty until serve() stores the accepted connection, so askManager() locks it and fails the
  // reply when that yields null.
  std::weak_ptr<ServiceConnection> connection;
};

void countUntilCancelled(Service& service, const ReplyBlock& reply) {
  // Cleared before the thread starts: a cancel left from an earlier call must not end this count,
  // and clearing it inside the thread could wipe out a cancel that had just arrived.
  service.cancelRequested = false;
  service.work.start([&service, reply] {
    // Ends the count after 120 seconds if no cancel comes, well within the 180 seconds serve()
    // waits for running work.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::int64_t count = 0;
    while (!service.cancelRequested && std::chrono::steady_clock::now() < deadline) {
      ++count;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The boolean tells the caller whether a cancel was requested or only the deadline ended the
    // loop.
    reply({Value(service.cancelRequested.load()), Value(count)});
  });
}

void sendProgress(Service& service, std::int64_t threads, std::int64_t perThread, const ReplyBlock& reply) {
  service.work.start([&service, threads, perThread, reply] {
    ProgressSender sender(service.connection, testProgressMethods(), testProgressRules());
    sender.open();
    std::vector<std::thread> senders;
    for (std::int64_t thread = 0; thread < threads; ++thread) {
      // The loop variable is captured by value because it changes while the threads run; the
      // sender is shared by reference, so all threads update the same one.
      senders.emplace_back([&sender, thread, perThread] {
        for (std::int64_t step = 0; step < perThread; ++step) {
          sender.update({{"step", 1}, {"message", fmt::format("thread {} step {}", thread, step)}});
        }
      });
    }
    // Joining first means every update() has returned before close() is called. With 2 threads and
    // 3 steps each, six updates carry step 1, so the steps sum to 6 in whatever order they
    // interleave.
    for (std::thread& sending : senders) sending.join();
    sender.close();
    // Sent last, so the caller's reply comes only after close() has been called.
    reply({});
  });
}

void askManager(Service& service, const Value::Array& arguments, const ReplyBlock& reply) {
  auto connection = service.connection.lock();
  if (!connection) return reply.fail(Error::internal("no connection"));
  // The reply block is copied into the callback because it is needed when the manager answers; a
  // failure there becomes the failure of the original call.
  connection->call("decorate", {arguments[0]}, [reply](Expected<Value::Array> answer) {
    if (!answer) return reply.fail(answer.error());
    reply(std::move(*answer));
  });
}

std::shared_ptr<ExportedObject> exportedObject(Service& service) {
  auto object = std::make_shared<ExportedObject>(testServiceInterface());
  object->setCallHandler("echo", [](Value::Array arguments, ReplyBlock reply) { reply(std::move(arguments)); });
  object->setCallHandler("askManager", [&service](Value::Array arguments, ReplyBlock reply) {
    askManager(service, arguments, reply);
  });
  object->setCallHandler("replyLater", [&service](Value::Array arguments, ReplyBlock reply) {
    std::int64_t milliseconds = *arguments[0].integerValue();
    // Sleeps on a tracked thread so that the handler itself returns immediately.
    service.work.start([milliseconds, reply] {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      reply({Value("late")});
    });
  });
  object->setCallHandler("countUntilCancelled",
                         [&service](Value::Array, ReplyBlock reply) { countUntilCancelled(service, reply); });
  // Only sets the flag; the counting thread notices it on its next turn, about a millisecond
  // later.
  object->setOneWayHandler("cancel", [&service](Value::Array) { service.cancelRequested = true; });
  object->setCallHandler("sendProgress", [&service](Value::Array arguments, ReplyBlock reply) {
    sendProgress(service, *arguments[0].integerValue(), *arguments[1].integerValue(), reply);
  });
  // Answers with an integer where the interface declares a string, which gives the reply check
  // something to refuse.
  object->setCallHandler("wrongReply", [](Value::Array, ReplyBlock reply) { reply({Value(42)}); });
  // Lets the reply block go without calling it, so the caller's side has to cope with a call that
  // is never answered.
  object->setCallHandler("forgetReply", [](Value::Array, ReplyBlock) {});
  return object;
}

int serve() {
  Service service;
  Expected<std::shared_ptr<ServiceConnection>> connection =
      ServiceConnection::acceptInherited({exportedObject(service), testManagerInterface()});
  if (!connection) {
    logError("test-service", connection.error().message());
    return 1;
  }
  // Stored before resume(), so handlers that run from then on find the connection.
  service.connection = *connection;
  (*connection)->resume();
  (*connection)->waitUntilInvalidated();
  // The work refers to the Service on this stack, so returning earlier would destroy state it
  // still uses.
  service.work.waitUntilIdle(std::chrono::seconds(180));
  return 0;
}

int post(const char* folder, const char* name) {
  DistributedNotificationCenter center(folder);
  Expected<std::size_t> posted = center.post({name, "TestService", {{"from", Value(std::int64_t{::getpid()})}}});
  if (!posted) logError("test-service", posted.error().message());
  return posted ? 0 : 1;
}

}  // namespace
}  // namespace tessivane::testing

int main(int argc, char** argv) {
  // Four arguments are the program name, the flag, the folder and the name; any other command line
  // starts the service.
  if (argc == 4 && std::strcmp(argv[1], "--post") == 0) return tessivane::testing::post(argv[2], argv[3]);
  return tessivane::testing::serve();
}
