/*
 * Checks that a test which ends with a process-wide hook it set itself is failed, and that one
 * which found the hook already set is not.
 */
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/gui/ProcessHookCheck.h"
#include "tessivane/ui/ProcessHooks.h"

namespace tessivane {
namespace {

// Both statics are made at the first call, so the hook is registered once, and its lambda reads
// the flag that callers change through the returned reference.
bool& probeHook() {
  static bool set = false;
  static const ProcessHookRegistration hook("ProcessHooksTest's hook", [] { return set; });
  return set;
}

TEST(ProcessHooksTest, ATestThatLeavesAHookSetFailsAndOneThatFoundItSetDoesNot) {
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  testing::ProcessHookCheck check;
  probeHook() = false;
  check.OnTestStart(test);
  probeHook() = true;
  EXPECT_NONFATAL_FAILURE(check.OnTestEnd(test), "The test left ProcessHooksTest's hook set");
  // Left set by an earlier test: not this one's fault.
  check.OnTestStart(test);
  EXPECT_THAT(hooksLeftSet(), ::testing::Contains("ProcessHooksTest's hook"));
  check.OnTestEnd(test);
  probeHook() = false;
  EXPECT_THAT(hooksLeftSet(), ::testing::Not(::testing::Contains("ProcessHooksTest's hook")));
}

}  // namespace
}  // namespace tessivane
