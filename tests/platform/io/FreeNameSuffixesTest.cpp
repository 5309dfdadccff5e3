// FreeNameSuffixes: a search for a free numbered name goes on where the last one for that name
// stopped, and starts at 0 again once 0 is free.
#include "platform/io/FreeNameSuffixes.h"

#include <gtest/gtest.h>

#include <set>

namespace tessivane {
namespace {

struct TakenSuffixNumbers {
  std::set<long> taken;
  int tests = 0;
  FreeNameSuffixes::IsFree isFree() {
    return [this](long number) {
      ++tests;
      return !taken.contains(number);
    };
  }
  // Takes the number a search answers, as the caller that makes the item does.
  std::optional<long> take(FreeNameSuffixes& suffixes, const std::string& name, long limit = 10'000) {
    std::optional<long> number = suffixes.firstFree(name, limit, isFree());
    if (number) taken.insert(*number);
    return number;
  }
};

TEST(FreeNameSuffixes, ASearchGoesOnWhereTheLastOneStopped) {
  FreeNameSuffixes suffixes;
  TakenSuffixNumbers folder;
  for (long expected = 0; expected < 2000; ++expected) ASSERT_EQ(folder.take(suffixes, "a/b"), expected);
  EXPECT_LT(folder.tests, 3 * 2000) << "each search tests a few numbers, not every taken one";

  TakenSuffixNumbers other;
  EXPECT_EQ(other.take(suffixes, "a/c"), 0) << "each name has its own place";
}

TEST(FreeNameSuffixes, FreedNumbersAreFoundAgain) {
  FreeNameSuffixes suffixes;
  TakenSuffixNumbers folder;
  for (int i = 0; i < 5; ++i) folder.take(suffixes, "b");
  folder.taken.clear();  // the folder was emptied
  EXPECT_EQ(folder.take(suffixes, "b"), 0);
  EXPECT_EQ(folder.take(suffixes, "b"), 1);

  folder.taken = {0, 1, 3, 4};  // the search stopped at 2, which is taken now; 2 was freed below it
  folder.taken.insert(2);
  folder.taken.erase(1);
  EXPECT_EQ(folder.take(suffixes, "b", 5), 1) << "numbers behind the place are searched when none after it is free";
  EXPECT_EQ(folder.take(suffixes, "b", 5), std::nullopt) << "every number below the limit is taken";
}

}  // namespace
}  // namespace tessivane
