// ProcessHookCheck - fails a widget test that leaves one of the application's process-wide hooks
// set (tessivane/ui/ProcessHooks.h): the tests of a suite share a process, so a hook left set (a
// panel runner capturing the test's folder, an operation starter) would reach the tests after it.
// A test sets a hook for its own scope (ScopedHook) or clears it before it ends. Only the hooks set
// during the test count: one left set earlier fails only the test that left it. Every widget test
// executable listens with one.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessivane::testing {

class ProcessHookCheck final : public ::testing::EmptyTestEventListener {
public:
  void OnTestStart(const ::testing::TestInfo& test) override;
  void OnTestEnd(const ::testing::TestInfo& test) override;

private:
  std::vector<std::string> setBefore_;
};

}  // namespace tessivane::testing
