// IdforgeServiceFixture - the search result import service started as the application starts it,
// over a store of the test's own, for the tests of the service program.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "foundations/protocols/IdforgeManagerProtocol.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "platform/ipc/ErrorValue.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/service/ServiceTestApplication.h"

namespace tessivane::testing {

class IdforgeServiceFixture : public ::testing::Test {
protected:
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    Expected<void> launched = application_.launch("idforge", TESSIVANE_IDFORGE_DIR, IdforgeProtocol::interface(),
                                                  IdforgeManagerProtocol::interface(),
                                                  ServiceTestApplication::reference(delegate_.URLForStore()));
    ASSERT_TRUE(launched.has_value()) << launched.error().message();
  }

  // The errors of a reply's array of error values.
  static std::vector<Error> errorsOf(const Value& values) {
    std::vector<Error> errors;
    for (const Value& value : *values.arrayValue()) errors.push_back(*errorFromValue(value));
    return errors;
  }

  TestProcessDelegate delegate_;
  ServiceTestApplication application_;
};

}  // namespace tessivane::testing
