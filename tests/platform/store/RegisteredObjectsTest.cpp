// RegisteredObjects: entries are found by entity and key, whether their keys came in order (the
// runs) or not (the table), through growth and removals anywhere in a run of colliding entries, and
// a key lies in one place only where the two meet.
#include "platform/store/RegisteredObjects.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <vector>

#include "platform/store/ManagedObject.h"

namespace tessivane {
namespace {

// Distinct addresses stand for root entities; nothing is dereferenced.
std::array<char, 2> rootStorage;
const EntityDescription* rootAt(int i) { return reinterpret_cast<const EntityDescription*>(&rootStorage[i]); }

using KeyOrder = std::function<RegisteredObjects::Key(int)>;

// The i-th key registered: two entities' keys interleaved, in key order, scattered, or in order with
// jumps past a run's reach and keys from before it.
const std::array<std::pair<const char*, KeyOrder>, 3> keyOrders{{
    {"in order", [](int i) { return RegisteredObjects::Key{rootAt(i % 2), 1000 + i / 2}; }},
    {"scattered", [](int i) { return RegisteredObjects::Key{rootAt(i % 2), 1000 + (i / 2) * 7919 % 2500}; }},
    {"jumps and keys before",
     [](int i) {
       const int n = i / 2;
       return RegisteredObjects::Key{rootAt(i % 2), n % 97 == 96 ? 500 - n : 1000 + n + (n / 200) * 100};
     }},
}};

// Entries without an object are enough to follow the table: take(key, nullptr) removes one.
TEST(RegisteredObjects, FindsEveryEntryAfterGrowthAndRemovals) {
  constexpr int count = 5000;
  for (const auto& [name, keyOf] : keyOrders) {
    SCOPED_TRACE(name);
    RegisteredObjects registered;
    for (int i = 0; i < count; ++i) ASSERT_TRUE(registered.tryEmplace(keyOf(i)).second) << i;
    EXPECT_EQ(registered.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; i += 3) EXPECT_EQ(registered.take(keyOf(i), nullptr), nullptr);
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
    EXPECT_EQ(registered.begin(), registered.end());
    EXPECT_TRUE(registered.tryEmplace(keyOf(7)).second);
    EXPECT_FALSE(registered.tryEmplace(keyOf(7)).second);
  }
}

// A key put in the table above the end of its entity's run is not covered by the run as it grows:
// asked for again it is found in the table, not made a second time.
TEST(RegisteredObjects, KeepsAKeyInOnePlaceWhereTableAndRunMeet) {
  RegisteredObjects registered;
  auto key = [](std::int64_t primaryKey) { return RegisteredObjects::Key{rootAt(0), primaryKey}; };
  for (std::int64_t k = 1000; k < 1010; ++k) ASSERT_TRUE(registered.tryEmplace(key(k)).second) << k;
  ASSERT_TRUE(registered.tryEmplace(key(1012)).second);  // past the run's end, within its reach
  ASSERT_TRUE(registered.tryEmplace(key(5000)).second);  // far past it: the table
  ASSERT_TRUE(registered.tryEmplace(key(1010)).second);  // in the gap left before 1012
  for (std::int64_t k = 1013; k < 6000; ++k) EXPECT_EQ(registered.tryEmplace(key(k)).second, k != 5000) << k;
  EXPECT_EQ(registered.size(), std::size_t{4999});  // 1000..5999 but 1011
  EXPECT_TRUE(registered.tryEmplace(key(1011)).second);
  std::size_t walked = 0;
  for (const RegisteredObjects::Entry& entry : registered) walked += entry.key == key(5000) ? 1 : 0;
  EXPECT_EQ(walked, 1u);
  EXPECT_EQ(registered.size(), std::size_t{5000});
}

// Room made in the runs ahead, shared as their entries are, changes none of them.
TEST(RegisteredObjects, KeepsItsEntriesWhenTheRunsAreMadeLargerAhead) {
  const KeyOrder& keyOf = keyOrders[0].second;
  constexpr int count = 200000;
  RegisteredObjects registered;
  registered.reserveInRuns(count);  // no runs yet: nothing to share
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(registered.tryEmplace(keyOf(i)).second) << i;
  registered.reserveInRuns(count);
  for (int i = 100; i < count; ++i) ASSERT_TRUE(registered.tryEmplace(keyOf(i)).second) << i;
  EXPECT_EQ(registered.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) ASSERT_FALSE(registered.tryEmplace(keyOf(i)).second) << i;
  EXPECT_EQ(registered.size(), static_cast<std::size_t>(count));
}

// Keys at both ends of their range, in several orders: a run that starts at one end is asked about
// keys at the other, whose distance from it no signed key holds.
TEST(RegisteredObjects, KeysAtTheLimitsOfTheirRange) {
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
  const std::vector<std::vector<std::int64_t>> orders{
      {lowest, highest},
      {highest, lowest},
      {lowest, lowest + 1, highest - 1, highest, -1, 0, 1},
      {highest - 40, highest - 5, highest, lowest, lowest + 31},
      {-1, highest, lowest, 0},
  };
  for (const std::vector<std::int64_t>& order : orders) {
    SCOPED_TRACE(::testing::PrintToString(order));
    RegisteredObjects registered;
    auto key = [](std::int64_t primaryKey) { return RegisteredObjects::Key{rootAt(0), primaryKey}; };
    for (std::int64_t k : order) ASSERT_TRUE(registered.tryEmplace(key(k)).second) << k;
    for (std::int64_t k : order) {
      auto [entry, isNew] = registered.tryEmplace(key(k));
      EXPECT_FALSE(isNew) << k;
      EXPECT_EQ(entry->key, key(k));
    }
    EXPECT_EQ(registered.size(), order.size());
    for (std::int64_t k : order) EXPECT_EQ(registered.take(key(k), nullptr), nullptr);
    EXPECT_EQ(registered.find(key(highest)), nullptr);
  }
}

}  // namespace
}  // namespace tessivane
