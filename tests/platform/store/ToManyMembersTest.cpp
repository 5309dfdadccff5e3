// ToManyMembers: members keep the order they joined in through removals anywhere, and are found,
// added and removed by identity.
#include "platform/store/ToManyMembers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tessivane {
namespace {

// Distinct addresses stand for members; nothing is dereferenced.
std::array<char, 64> toManyTestStorage;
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

// A few members are searched in the list, more are indexed: both answer alike across the switch.
TEST(ToManyMembers, KeepTheirOrderAsTheyGrowPastTheListSearchAndShrinkAgain) {
  for (const bool assigned : {false, true}) {
    ObjectList all;
    for (int i = 0; i < 40; ++i) all.push_back(memberAt(i));
    ToManyMembers members;
    if (assigned)
      members.assign(all);
    else
      for (ManagedObject* member : all) EXPECT_TRUE(members.insert(member));
    EXPECT_FALSE(members.insert(memberAt(17))) << assigned;
    ObjectList kept;
    for (int i = 0; i < 40; ++i) {
      if (i % 3 == 0)
        EXPECT_TRUE(members.erase(memberAt(i))) << assigned << " " << i;
      else
        kept.push_back(memberAt(i));
    }
    EXPECT_EQ(members.size(), kept.size()) << assigned;
    EXPECT_FALSE(members.contains(memberAt(3))) << assigned;
    EXPECT_TRUE(members.contains(memberAt(4))) << assigned;
    EXPECT_EQ(members.list(), kept) << assigned;
    for (ManagedObject* member : kept) EXPECT_TRUE(members.erase(member)) << assigned;
    EXPECT_TRUE(members.insert(memberAt(50))) << assigned;
    EXPECT_EQ(members.list(), ObjectList{memberAt(50)}) << assigned;
  }
}

// Members appended without a lookup (new objects joining) are found by the next lookup, also when
// appends, holes and insertions alternate past the switch to the index.
TEST(ToManyMembers, AppendedMembersAreFoundAfterRemovalsAndFurtherAppends) {
  ToManyMembers members;
  ObjectList expected;
  for (int i = 0; i < 20; ++i) {
    members.append(memberAt(i));
    expected.push_back(memberAt(i));
  }
  EXPECT_TRUE(members.contains(memberAt(19)));
  EXPECT_FALSE(members.insert(memberAt(5)));
  EXPECT_TRUE(members.erase(memberAt(7)));
  std::erase(expected, memberAt(7));
  for (int i = 20; i < 30; ++i) {
    members.append(memberAt(i));
    expected.push_back(memberAt(i));
  }
  EXPECT_TRUE(members.erase(memberAt(25)));
  std::erase(expected, memberAt(25));
  EXPECT_EQ(members.list(), expected) << "the hole closed";
  members.append(memberAt(30));
  expected.push_back(memberAt(30));
  EXPECT_FALSE(members.insert(memberAt(30)));
  EXPECT_FALSE(members.insert(memberAt(26)));
  EXPECT_TRUE(members.insert(memberAt(7)));
  expected.push_back(memberAt(7));
  EXPECT_TRUE(members.erase(memberAt(30)));
  std::erase(expected, memberAt(30));
  EXPECT_FALSE(members.contains(memberAt(25)));
  EXPECT_TRUE(members.contains(memberAt(29)));
  EXPECT_EQ(members.list(), expected);
  EXPECT_EQ(members.size(), expected.size());
}

}  // namespace
}  // namespace tessivane
