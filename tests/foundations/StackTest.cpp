// Stack: last in, first out; copies are independent.
#include "foundations/Stack.h"

#include <string>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

TEST(Stack, PopsInReverseOrderAndNothingWhenEmpty) {
  Stack<std::string> stack;
  stack.push("first");
  stack.push("second");
  Stack<std::string> copy = stack;
  EXPECT_EQ(stack.pop(), "second");
  EXPECT_EQ(stack.pop(), "first");
  EXPECT_EQ(stack.pop(), std::nullopt);
  EXPECT_TRUE(stack.items.empty());
  EXPECT_EQ(copy.items, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
}  // namespace tessivane
