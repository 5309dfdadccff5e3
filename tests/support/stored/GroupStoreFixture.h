// A store with the system's model for the chromatogram group tests, and inserting by entity class.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "support/TemporaryFolder.h"
#include "support/stored/StoredTestSupport.h"

namespace tessivane::testing {

// Opens a fresh store in a temporary folder before each test and lets the test insert objects by
// class and entity name. SetUp has to succeed before the accessors are used, as they dereference
// the container unchecked.
class GroupStoreFixture : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
    ASSERT_NE(container_, nullptr);
  }

  ManagedObjectContext& context() { return container_->viewContext(); }
  PersistentContainer& container() { return *container_; }
  std::unique_ptr<PersistentContainer> reopen() {
    // Closes the first container before the file is opened again. From here on the fixture holds
    // none, so container(), context() and insert() must not be called; the caller owns the new
    // one.
    container_.reset();
    return openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
  }

  template <typename T> T* insert(std::string_view entity) {
    Expected<T*> object = context().insertNewObject<T>(entity);
    EXPECT_TRUE(object.has_value()) << entity;
    return object ? *object : nullptr;
  }

private:
  // Declared before the container and thus destroyed after it, so the folder outlasts the open
  // store.
  TemporaryFolder folder_;
  std::unique_ptr<PersistentContainer> container_;
};

}  // namespace tessivane::testing
