// ProcessHookCheck - fails a widget test that leaves a process-wide hook set.
#include "support/gui/ProcessHookCheck.h"

#include <algorithm>

#include "tessivane/ui/ProcessHooks.h"

namespace tessivane::testing {

// Notes which hooks are set before each test and compares by name afterwards, so that the failure
// falls on the test that added one.
void ProcessHookCheck::OnTestStart(const ::testing::TestInfo&) { setBefore_ = hooksLeftSet(); }

void ProcessHookCheck::OnTestEnd(const ::testing::TestInfo&) {
  for (const std::string& hook : hooksLeftSet())
    if (std::find(setBefore_.begin(), setBefore_.end(), hook) == setBefore_.end())
      ADD_FAILURE() << "The test left " << hook << " set for the tests after it: set it for the test's own "
                    << "scope (support/gui/ScopedHook.h) or clear it before the test ends.";
}

namespace {

// Runs during static initialization, before main starts the tests. gtest owns the appended
// listener and deletes it.
[[maybe_unused]] const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessHookCheck);
  return true;
}();

}  // namespace
}  // namespace tessivane::testing
