// The caches contexts of a slice: what the slice saves reaches the store through the root without
// the root registering it, whether handed on while writes are under way or left to finish().
#include "operations/markers/SliceCacheWrites.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/ManagedCachedData.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

class SliceCacheWritesTest : public testing::RunStoreTest {
protected:
  // Inserts count caches in the slice's context, saves and resets it.
  static void saveCaches(SliceCacheWrites& writes, int count) {
    ManagedObjectContext& slice = writes.slice();
    ASSERT_TRUE(slice.performAndWait([&] {
      for (int i = 0; i < count; ++i) {
        Expected<ManagedCachedData*> cache = slice.insertNewObject<ManagedCachedData>(ManagedCachedData::entityName);
        ASSERT_TRUE(cache.has_value());
        (*cache)->setContent(Data{static_cast<std::uint8_t>(i)});
      }
      Expected<void> saved = slice.save();
      EXPECT_TRUE(saved.has_value()) << saved.error().description();
      slice.reset();
    }).has_value());
  }
};

// More hand-ons than writes may be under way, so that the slice waits for the oldest, and a last
// batch that only finish() writes. The slice runs beside the main thread, which serves the root.
TEST_F(SliceCacheWritesTest, EveryCacheSavedReachesTheStoreWithoutTheRootRegisteringIt) {
  constexpr int handOns = 2 * static_cast<int>(SliceCacheWrites::maximumWritesUnderWay) + 1;
  constexpr int cachesPerBatch = 4;
  std::atomic<bool> ended = false;
  std::thread slice([&] {
    SliceCacheWrites writes(context(), "SliceCacheWritesTest");
    for (int batch = 0; batch < handOns; ++batch) {
      saveCaches(writes, cachesPerBatch);
      writes.handOn();
    }
    saveCaches(writes, cachesPerBatch);
    writes.finish();
    ended = true;
  });
  const bool finished = MainQueue::shared().runUntil([&] { return ended.load(); }, 60s);
  slice.join();
  ASSERT_TRUE(finished);

  Expected<std::size_t> stored = context().countForFetchRequest(ManagedCachedData::fetchRequest());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, static_cast<std::size_t>((handOns + 1) * cachesPerBatch));
  EXPECT_FALSE(context().hasChanges());
  for (ManagedObject* object : context().registeredObjects())
    EXPECT_EQ(dynamic_cast<ManagedCachedData*>(object), nullptr);
}

}  // namespace
}  // namespace tessivane
