// TestProcessDelegate - a process delegate for tests.
#include "support/foundations/TestProcessDelegate.h"

#include <gtest/gtest.h>

#include "foundations/ProcessAlias.h"
#include "foundations/StoreStartup.h"

namespace tessivane::testing {

TestProcessDelegate::TestProcessDelegate() { ProcessAlias::setDelegate(this); }

TestProcessDelegate::~TestProcessDelegate() {
  ProcessAlias::setDelegate(nullptr);
  container_.reset();  // contexts and objects go before the model's owner
}

void TestProcessDelegate::openStore(std::shared_ptr<const ManagedObjectModel> model,
                                    std::chrono::milliseconds lockWait) {
  std::filesystem::remove_all(ApplicationDataContainer::storeDirectory());  // a store of another model
  openStoreStack(std::move(model), lockWait);
}

void TestProcessDelegate::reopenStore(std::shared_ptr<const ManagedObjectModel> model) {
  openStoreStack(std::move(model), ApplicationDataContainer::defaultLockWait);
}

void TestProcessDelegate::openStoreStack(std::shared_ptr<const ManagedObjectModel> model,
                                         std::chrono::milliseconds lockWait) {
  Expected<StoreStack> stack = makeStoreStack(std::move(model), lockWait);
  ASSERT_TRUE(stack.has_value()) << stack.error().message();
  container_ = std::move(stack->container);
  library_ = std::move(stack->dataLibrary);
  Expected<void> loaded = loadStoreUnlessLoaded(*container_);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
}

}  // namespace tessivane::testing
