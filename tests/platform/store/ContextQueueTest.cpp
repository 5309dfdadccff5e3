// Context queues: serial private queues, re-entrant performAndWait, and a main thread that never
// deadlocks waiting for a worker that calls back into the main context.
#include "platform/store/ManagedObjectContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ops/MainQueue.h"

namespace tessivane {
namespace {

using ConcurrencyType = ManagedObjectContext::ConcurrencyType;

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

TEST(ContextQueueTest, MainContextWithoutAMainThreadRefusesToWait) {
  MainQueue unbound;
  ManagedObjectContext mainContext(ConcurrencyType::mainQueue, &unbound);
  ManagedObjectContext worker(ConcurrencyType::privateQueue, &unbound);
  Expected<void> inner;
  ASSERT_TRUE(worker.performAndWait([&] { inner = mainContext.performAndWait([] {}); }).has_value());
  EXPECT_FALSE(inner.has_value());
}

}  // namespace
}  // namespace tessivane
