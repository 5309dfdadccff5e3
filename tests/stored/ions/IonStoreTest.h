// IonStoreTest - a store of the system's model on the process delegate, for the tests of ions,
// ion groups and references, with inserting by entity class.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "platform/store/ManagedObjectContext.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane::testing {

class IonStoreTest : public ::testing::Test {
protected:
  void SetUp() override { delegate.openStore(tessivaneModel()); }

  ManagedObjectContext& context() { return delegate.managedObjectContext(); }
  template <typename T> T* insert(std::string_view entity) {
    Expected<T*> object = context().template insertNewObject<T>(entity);
    EXPECT_TRUE(object.has_value()) << entity;
    return object ? *object : nullptr;
  }

  TestProcessDelegate delegate;
};

}  // namespace tessivane::testing
