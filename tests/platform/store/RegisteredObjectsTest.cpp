// RegisteredObjects: entries are found by entity and key through growth and removals anywhere in
// a run of colliding entries.
#include "platform/store/RegisteredObjects.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/store/ManagedObject.h"

namespace tessivane {
namespace {

// Distinct addresses stand for root entities; nothing is dereferenced.
std::array<char, 2> rootStorage;
const EntityDescription* rootAt(int i) { return reinterpret_cast<const EntityDescription*>(&rootStorage[i]); }

RegisteredObjects::Key keyOf(int i) { return {rootAt(i % 2), 1000 + i / 2}; }

// Entries without an object are enough to follow the table: take(key, nullptr) removes one.
TEST(RegisteredObjects, FindsEveryEntryAfterGrowthAndRemovals) {
  constexpr int count = 5000;
  RegisteredObjects registered;
  for (int i = 0; i < count; ++i) ASSERT_TRUE(registered.tryEmplace(keyOf(i)).second) << i;
  EXPECT_EQ(registered.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; i += 3) registered.take(keyOf(i), nullptr);
  EXPECT_EQ(registered.size(), static_cast<std::size_t>(count - (count + 2) / 3));
  for (int i = 0; i < count; ++i) {
    auto [entry, isNew] = registered.tryEmplace(keyOf(i));
    EXPECT_EQ(isNew, i % 3 == 0) << i;
    EXPECT_EQ(entry->key, keyOf(i));
  }
  EXPECT_EQ(registered.size(), static_cast<std::size_t>(count));
  std::size_t walked = 0;
  for (const RegisteredObjects::Entry& entry : registered) walked += entry.key.root != nullptr ? 1 : 0;
  EXPECT_EQ(walked, static_cast<std::size_t>(count));
  registered.clear();
  EXPECT_TRUE(registered.empty());
  EXPECT_TRUE(registered.tryEmplace(keyOf(7)).second);
  EXPECT_EQ(registered.find({rootAt(0), 1000}), nullptr);
}

// The larger count makes a table of megabytes, which lies in memory of its own (HugePageMemory.h).
// A table made on a helper thread is taken at the next growth: the entries move into it, and a
// reservation smaller than the table (nothing to make) changes nothing.
TEST(RegisteredObjects, KeepsItsEntriesWhenMadeLargerAhead) {
  const std::array<void (RegisteredObjects::*)(std::size_t), 2> reservations{&RegisteredObjects::reserve,
                                                                             &RegisteredObjects::reserveAhead};
  for (const auto reserve : reservations) {
    for (const int count : {3000, 200000}) {
      SCOPED_TRACE(::testing::Message() << count << (reserve == &RegisteredObjects::reserve ? " now" : " ahead"));
      RegisteredObjects registered;
      (registered.*reserve)(0);
      for (int i = 0; i < 100; ++i) ASSERT_TRUE(registered.tryEmplace(keyOf(i)).second) << i;
      (registered.*reserve)(50);  // smaller than it is: nothing changes
      (registered.*reserve)(static_cast<std::size_t>(count));
      for (int i = 100; i < count; ++i) ASSERT_TRUE(registered.tryEmplace(keyOf(i)).second) << i;
      EXPECT_EQ(registered.size(), static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) ASSERT_FALSE(registered.tryEmplace(keyOf(i)).second) << i;
      EXPECT_EQ(registered.size(), static_cast<std::size_t>(count));
    }
  }
}

}  // namespace
}  // namespace tessivane
