// PendingObjectRegistry: whatever order keys come and go in (runs of new keys, keys out of order,
// an object listed twice, runs cut in the middle, more runs than it keeps), it answers as a plain
// count per object would.
#include "platform/store/PendingObjectRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "platform/store/EntityDescription.h"

namespace tessivane {
namespace {

class PendingObjectRegistryModel : public ::testing::Test {
protected:
  using Key = std::pair<const EntityDescription*, std::int64_t>;

  void add(const EntityDescription& root, std::int64_t key) {
    registry.add(root, key);
    ++counts[{&root, key}];
  }
  void remove(const EntityDescription& root, std::int64_t key) {
    registry.remove(root, key);
    if (auto found = counts.find({&root, key}); found != counts.end() && --found->second == 0) counts.erase(found);
  }
  void expectAgrees(std::int64_t keysUpTo) const {
    for (const EntityDescription* root : {&first, &second}) {
      bool any = false;
      for (std::int64_t key = 0; key <= keysUpTo + 1; ++key) {
        const bool held = counts.contains({root, key});
        any = any || held;
        ASSERT_EQ(registry.holds(*root, key), held) << root->name() << " key " << key;
      }
      ASSERT_EQ(registry.holdsAnyOf(*root), any) << root->name();
    }
    ASSERT_EQ(registry.empty(), counts.empty());
  }

  EntityDescription first{"First"};
  EntityDescription second{"Second"};
  PendingObjectRegistry registry;
  std::map<Key, int> counts;
};

TEST_F(PendingObjectRegistryModel, RunsOfKeysCutAndListedTwice) {
  for (std::int64_t key = 1; key <= 100; ++key) add(first, key);
  add(first, 50);   // listed twice (inserted and deleted)
  add(first, 300);  // a new run above the first
  add(first, 20);   // below the last run: counted on its own
  add(second, 7);
  expectAgrees(310);
  for (std::int64_t key : {50, 50, 1, 100, 60, 61, 20, 300, 7}) remove(key == 7 ? second : first, key);
  expectAgrees(310);
  remove(first, 5000);  // never added: nothing changes
  expectAgrees(310);
  for (std::int64_t key = 1; key <= 100; ++key) remove(first, key);
  expectAgrees(310);
  EXPECT_TRUE(registry.empty());
}

// Keys scattered widely make more runs than the registry keeps; they move into single entries and
// keep their counts, and an emptied tree takes runs again.
TEST_F(PendingObjectRegistryModel, ScatteredKeysAndManyCuts) {
  std::mt19937 random(7);
  std::vector<std::int64_t> listed;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 2000; ++i) {
      const EntityDescription& root = i % 3 == 0 ? second : first;
      const std::int64_t key = random() % 4 == 0 ? std::int64_t(random() % 3000) : std::int64_t(i + 1);
      add(root, key);
      listed.push_back(key * 2 + (&root == &second ? 1 : 0));
    }
    std::shuffle(listed.begin(), listed.end(), random);
    for (std::size_t i = 0; i < listed.size() / 2; ++i) remove(listed[i] % 2 == 1 ? second : first, listed[i] / 2);
    listed.erase(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(listed.size() / 2));
    expectAgrees(3000);
  }
  for (std::int64_t entry : listed) remove(entry % 2 == 1 ? second : first, entry / 2);
  expectAgrees(3000);
  for (std::int64_t key = 1; key <= 10; ++key) add(first, key);
  expectAgrees(3000);
  registry.clear();
  counts.clear();
  expectAgrees(3000);
}

}  // namespace
}  // namespace tessivane
