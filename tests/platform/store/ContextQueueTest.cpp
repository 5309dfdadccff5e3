// Context queues: serial private queues, re-entrant performAndWait, and a main thread that never
// deadlocks waiting for a worker that calls back into the main context.
#include "platform/store/ManagedObjectContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/ops/BlockOperation.h"
#include "platform/ops/Gate.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/ops/ThreadDictionary.h"
#include "platform/ops/WorkerThreads.h"

namespace tessivane {
namespace {

using ConcurrencyType = ManagedObjectContext::ConcurrencyType;
using testing::Gate;
using testing::patience;

TEST(ContextQueueTest, PrivateBlocksRunOneAtATimeInOrderOffTheCallingThread) {
  ManagedObjectContext context(ConcurrencyType::privateQueue);
  std::vector<int> order;
  std::atomic<int> running = 0;
  std::atomic<bool> overlapped = false;
  for (int i = 0; i < 20; ++i)
    context.perform([&, i] {
      if (running.fetch_add(1) != 0) overlapped = true;
      EXPECT_NE(std::this_thread::get_id(), std::thread::id());
      order.push_back(i);
      running.fetch_sub(1);
    });
  std::thread::id blockThread;
  ASSERT_TRUE(context.performAndWait([&] { blockThread = std::this_thread::get_id(); }).has_value());
  EXPECT_NE(blockThread, std::this_thread::get_id());
  EXPECT_FALSE(overlapped);
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
}

TEST(ContextQueueTest, PerformAndWaitIsReentrantOnItsOwnQueueAndAcrossContexts) {
  ManagedObjectContext outer(ConcurrencyType::privateQueue);
  ManagedObjectContext inner(ConcurrencyType::privateQueue);
  int depth = 0;
  ASSERT_TRUE(outer.performAndWait([&] {
    EXPECT_TRUE(outer.performAndWait([&] {
      ++depth;
      EXPECT_TRUE(inner.performAndWait([&] {
        ++depth;
        EXPECT_TRUE(inner.performAndWait([&] { ++depth; }).has_value());
      }).has_value());
      EXPECT_TRUE(outer.performAndWait([&] { ++depth; }).has_value());  // back on outer's thread, inline
    }).has_value());
  }).has_value());
  EXPECT_EQ(depth, 4);
}

// The main thread waits for a worker block that itself waits for the main context: the main thread
// keeps running its queue meanwhile, so both finish.
TEST(ContextQueueTest, MainThreadWaitingForAWorkerRunsTheWorkersMainContextBlocks) {
  MainQueue mainQueue;
  mainQueue.bindToCurrentThread();
  ManagedObjectContext mainContext(ConcurrencyType::mainQueue, &mainQueue);
  ManagedObjectContext worker(ConcurrencyType::privateQueue, &mainQueue);
  bool ranOnMain = false;
  ASSERT_TRUE(worker.performAndWait([&] {
    EXPECT_TRUE(mainContext.performAndWait([&] { ranOnMain = mainQueue.isMainThread(); }).has_value());
  }).has_value());
  EXPECT_TRUE(ranOnMain);

  bool asyncRan = false;
  mainContext.perform([&] { asyncRan = true; });
  EXPECT_TRUE(mainQueue.runUntil([&] { return asyncRan; }, std::chrono::seconds(30)));
}

// A block that waits (here for another context) lets its worker take other work; the next block of
// its queue must not run beside it on another thread. It runs inside the wait, on the waiting
// block's thread, and the wait ends only once it has run.
TEST(ContextQueueTest, TheNextBlockRunsInsideTheWaitOfTheRunningBlockNeverBesideIt) {
  ManagedObjectContext context(ConcurrencyType::privateQueue);
  ManagedObjectContext other(ConcurrencyType::privateQueue);
  Gate firstIsWaiting;
  Gate secondRan;
  std::atomic<bool> firstRunning = false;
  std::thread::id firstThread;
  std::thread::id secondThread;
  bool secondSawFirstRunning = false;
  context.perform([&] {
    firstThread = std::this_thread::get_id();
    firstRunning = true;
    EXPECT_TRUE(other.performAndWait([&] {
      firstIsWaiting.open();
      EXPECT_TRUE(secondRan.pass());
    }).has_value());
    firstRunning = false;
  });
  ASSERT_TRUE(firstIsWaiting.pass());
  context.perform([&] {
    secondThread = std::this_thread::get_id();
    secondSawFirstRunning = firstRunning;
    secondRan.open();
  });
  ASSERT_TRUE(context.performAndWait([] {}).has_value());
  EXPECT_TRUE(secondSawFirstRunning);
  EXPECT_EQ(secondThread, firstThread) << "two blocks of one queue ran at once on two threads";
}

// The chunked reads: a block of the parent waits for a child, whose fault asks the parent back.
TEST(ContextQueueTest, AParentBlockWaitingForAChildServesTheChildsRequests) {
  ManagedObjectContext parent(ConcurrencyType::privateQueue);
  ManagedObjectContext child(ConcurrencyType::privateQueue);
  int answered = 0;
  ASSERT_TRUE(parent.performAndWait([&] {
    EXPECT_TRUE(child.performAndWait([&] {
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(parent.performAndWait([&] { ++answered; }).has_value());
    }).has_value());
  }).has_value());
  EXPECT_EQ(answered, 3);
}

TEST(ContextQueueTest, ABlockThatThrowsEndsAloneAndItsWaiterAndTheQueueGoOn) {
  ManagedObjectContext context(ConcurrencyType::privateQueue);
  context.perform([] { throw std::runtime_error("thrown by a test block"); });
  EXPECT_TRUE(context.performAndWait([] { throw std::runtime_error("thrown by a waited block"); }).has_value());
  bool ranAfter = false;
  ASSERT_TRUE(context.performAndWait([&] { ranAfter = true; }).has_value());
  EXPECT_TRUE(ranAfter);
}

// An operation on a worker performs and waits on the main context while the main thread waits for
// the operation, or for its whole queue: the main thread runs the main queue meanwhile.
TEST(ContextQueueTest, MainThreadWaitingForAnOperationThatWaitsForTheMainContextFinishes) {
  MainQueue mainQueue;
  mainQueue.bindToCurrentThread();
  ManagedObjectContext mainContext(ConcurrencyType::mainQueue, &mainQueue);
  OperationQueue workers;
  int mainContextBlocks = 0;
  auto touchMainContext = [&] {
    EXPECT_TRUE(mainContext.performAndWait([&] { ++mainContextBlocks; }).has_value());
  };
  auto single = std::make_shared<BlockOperation>(touchMainContext);
  ASSERT_TRUE(workers.addOperation(single));
  ASSERT_TRUE(single->waitUntilFinished(patience).has_value());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(workers.addOperation(std::make_shared<BlockOperation>(touchMainContext)));
  ASSERT_TRUE(workers.waitUntilAllOperationsAreFinished(patience).has_value());
  EXPECT_EQ(mainContextBlocks, 4);
}

TEST(ContextQueueTest, MainContextWithoutAMainThreadRefusesToWait) {
  MainQueue unbound;
  ManagedObjectContext mainContext(ConcurrencyType::mainQueue, &unbound);
  ManagedObjectContext worker(ConcurrencyType::privateQueue, &unbound);
  Expected<void> inner;
  ASSERT_TRUE(worker.performAndWait([&] { inner = mainContext.performAndWait([] {}); }).has_value());
  EXPECT_FALSE(inner.has_value());
}

// A waited block of an idle private queue runs on the calling thread when that serves no queue (a
// worker's); behind a running block it waits for its turn. Either way the caller gets the block's
// result.
TEST(ContextQueueTest, PerformAndWaitBorrowsAWorkersThreadWhenIdleAndAnswersTheBlocksResult) {
  ManagedObjectContext context(ConcurrencyType::privateQueue);
  std::thread::id blockThread;
  std::thread::id workerThread;
  Expected<int> answer = 0;
  bool blockSawTheWorkersValue = true;
  bool workerKeptItsValue = false;
  std::thread worker([&] {
    workerThread = std::this_thread::get_id();
    ThreadDictionary::setValue("managedObjectContext", std::string("the worker's"));
    answer = context.performAndWait([&] {
      blockThread = std::this_thread::get_id();
      blockSawTheWorkersValue = ThreadDictionary::value<std::string>("managedObjectContext") != nullptr;
      ThreadDictionary::setValue("managedObjectContext", std::string("the block's"));
      return 42;
    });
    const std::string* kept = ThreadDictionary::value<std::string>("managedObjectContext");
    workerKeptItsValue = kept != nullptr && *kept == "the worker's";
  });
  worker.join();
  EXPECT_EQ(blockThread, workerThread);
  EXPECT_EQ(answer.value_or(0), 42);
  EXPECT_FALSE(blockSawTheWorkersValue);
  EXPECT_TRUE(workerKeptItsValue);

  Expected<std::string> failed =
      context.performAndWait([]() -> Expected<std::string> { return unexpected(Error::invalidArgument("no name")); });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "no name");
  Expected<int> thrown = context.performAndWait([]() -> int { throw std::runtime_error("thrown before a result"); });
  EXPECT_FALSE(thrown.has_value());

  Gate blockRuns;
  Gate mayEnd;
  std::atomic<bool> firstEnded = false;
  context.perform([&] {
    blockRuns.open();
    EXPECT_TRUE(mayEnd.pass());
    firstEnded = true;
  });
  ASSERT_TRUE(blockRuns.pass());
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    mayEnd.open();
  });
  Expected<bool> sawFirstEnded = false;
  std::thread waiter([&] { sawFirstEnded = context.performAndWait([&] { return firstEnded.load(); }); });
  waiter.join();
  opener.join();
  EXPECT_TRUE(sawFirstEnded.value_or(false)) << "the waited block ran beside the running one";
}

// Short-lived private contexts, each asked once or twice (a child asking its parent, the pattern of
// the chunked reads), start no thread of their own.
TEST(ContextQueueTest, ManyShortLivedPrivateContextsStartNoThreadEach) {
  const std::uint64_t startedBefore = WorkerThreads::threadsStartedInProcess();
  int answered = 0;
  for (int i = 0; i < 1000; ++i) {
    ManagedObjectContext parent(ConcurrencyType::privateQueue);
    ManagedObjectContext child(ConcurrencyType::privateQueue);
    ASSERT_TRUE(child.performAndWait([&] {
      EXPECT_TRUE(parent.performAndWait([&] { ++answered; }).has_value());
    }).has_value());
  }
  EXPECT_EQ(answered, 1000);
  EXPECT_LT(WorkerThreads::threadsStartedInProcess() - startedBefore, 10u);
}

}  // namespace
}  // namespace tessivane
