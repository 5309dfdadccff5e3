// SyntheticRunStoreTest - the runs store fixture with synthetic saved runs (see SyntheticRun.h).
#pragma once

#include <gtest/gtest.h>

#include "support/stored/RunStoreTest.h"
#include "support/stored/SyntheticRun.h"

namespace tessivane::testing {

class SyntheticRunStoreTest : public RunStoreTest {
protected:
  // A saved, linked run built from spec in the main context; the test fails when it cannot be built.
  SyntheticRun savedRun(const SyntheticRunSpec& spec) {
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    EXPECT_TRUE(built.has_value()) << built.error().description();
    return built.value_or(SyntheticRun{});
  }
};

}  // namespace tessivane::testing
