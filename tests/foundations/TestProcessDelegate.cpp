// TestProcessDelegate - a process delegate for tests.
#include "foundations/TestProcessDelegate.h"

#include <gtest/gtest.h>

#include "foundations/ProcessAlias.h"

namespace tessivane::testing {

// ProcessAlias gets a plain pointer to this object, so the registration must not outlive it; the
// destructor clears it.
TestProcessDelegate::TestProcessDelegate() { ProcessAlias::setDelegate(this); }

TestProcessDelegate::~TestProcessDelegate() {
  ProcessAlias::setDelegate(nullptr);
  container_.reset();  // contexts and objects go before the model's owner
}

void TestProcessDelegate::openStore(std::shared_ptr<const ManagedObjectModel> model,
                                    std::chrono::milliseconds lockWait) {
  std::filesystem::remove_all(ApplicationDataContainer::storeDirectory());  // a store of another model
  // A failed ASSERT returns from openStore only. The calling test runs on unless it checks for a
  // fatal failure itself.
  ASSERT_TRUE(ApplicationDataContainer::defaultDirectoryURL().has_value());
  std::filesystem::path storeURL = ApplicationDataContainer::defaultStoreURL();
  Expected<void> prepared = ApplicationDataContainer::prepareStoreFile(storeURL);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().message();
  // The container is kept before its stores are loaded, so after a failed load container_ is set
  // but has no usable store.
  container_ = std::make_shared<ApplicationDataContainer>("Tessivane", std::move(model), lockWait);
  Expected<void> loaded = container_->loadPersistentStores();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
}

}  // namespace tessivane::testing
