// ToManyMembers: members keep the order they joined in through removals anywhere, and are found,
// added and removed by identity.
#include "platform/store/ToManyMembers.h"

#include <gtest/gtest.h>

#include <array>

namespace tessivane {
namespace {

// Distinct addresses stand for members; nothing is dereferenced.
std::array<char, 6> toManyTestStorage;
ManagedObject* memberAt(int i) { return reinterpret_cast<ManagedObject*>(&toManyTestStorage[i]); }

TEST(ToManyMembers, KeepTheirOrderThroughRemovalsAndInsertions) {
  ToManyMembers members(ObjectList{memberAt(0), memberAt(1), memberAt(2), memberAt(3), memberAt(1)});
  EXPECT_EQ(members.size(), 4u) << "a member named twice counts once";
  EXPECT_TRUE(members.erase(memberAt(1)));
  EXPECT_FALSE(members.erase(memberAt(1)));
  EXPECT_FALSE(members.contains(memberAt(1)));
  EXPECT_TRUE(members.erase(memberAt(3)));
  EXPECT_TRUE(members.insert(memberAt(4)));
  EXPECT_FALSE(members.insert(memberAt(0)));
  EXPECT_TRUE(members.insert(memberAt(1)));
  EXPECT_EQ(members.list(), (ObjectList{memberAt(0), memberAt(2), memberAt(4), memberAt(1)}));
  EXPECT_TRUE(members.erase(memberAt(0)));
  EXPECT_TRUE(members.erase(memberAt(4)));
  EXPECT_EQ(members.list(), (ObjectList{memberAt(2), memberAt(1)}));
  EXPECT_TRUE(members.erase(memberAt(2)));
  EXPECT_TRUE(members.erase(memberAt(1)));
  EXPECT_TRUE(members.list().empty());
  EXPECT_EQ(members.size(), 0u);
}

}  // namespace
}  // namespace tessivane
