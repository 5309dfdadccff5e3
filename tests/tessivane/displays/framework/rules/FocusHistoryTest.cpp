// The focus history keeps the three most recent non-empty entries and hands them back newest first.
#include <gtest/gtest.h>

#include <vector>

#include "tessivane/displays/framework/rules/FocusHistory.h"

namespace tessivane {
namespace {

using Entry = std::vector<int>;

TEST(FocusHistory, KeepsTheThreeMostRecentEntriesAndSkipsEmptyOnes) {
  FocusHistory<int> history;
  history.add({1});
  history.add({});
  history.add({2, 3});
  history.add({4});
  history.add({5});
  EXPECT_EQ(history.entries(), (std::vector<Entry>{{2, 3}, {4}, {5}}));
  EXPECT_EQ(history.take(), Entry{5});
  EXPECT_EQ(history.take(), Entry{4});
  EXPECT_EQ(history.take(), (Entry{2, 3}));
  EXPECT_EQ(history.take(), std::nullopt) << "the oldest went when the fourth came";
}

TEST(FocusHistory, ClearingEmptiesIt) {
  FocusHistory<int> history;
  history.add({1});
  history.clear();
  EXPECT_TRUE(history.entries().empty());
  EXPECT_EQ(history.take(), std::nullopt);
}

}  // namespace
}  // namespace tessivane
