// The application's container over the system's model: its store lies in the library folder, holds
// the stored entities (here cached data) and shows them to readers through its coordinator pool.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundations/ApplicationDataContainer.h"
#include "platform/core/ApplicationPaths.h"
#include "stored/ManagedCachedData.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using testing::TestProcessDelegate;

TEST(ApplicationDataContainer, KeepsItsStoreInTheLibraryFolderAndStoresCachedData) {
  TestProcessDelegate delegate;
  delegate.openStore(tessivaneModel());
  ApplicationDataContainer& container = *delegate.persistentDataContainer();
  EXPECT_EQ(container.URLForStore(), applicationDataFolder() / "Tessivane Data Library" / "TessivaneStore.tessivane");
  EXPECT_EQ(container.temporaryFolderURL(), applicationDataFolder() / "Tessivane Data Library" / "temporaryFiles");
  EXPECT_FALSE(fs::exists(container.temporaryFolderURL())) << "the container does not make the temporary folder";
  EXPECT_EQ(delegate.persistentStore(), container.persistentStore());

  Expected<ManagedCachedData*> cached = container.viewContext().insertNewObject<ManagedCachedData>("ManagedCachedData");
  ASSERT_TRUE(cached.has_value()) << cached.error().message();
  (*cached)->setContent(Data{1, 2, 3});
  ASSERT_TRUE(container.viewContext().save().has_value());

  // A reader sees the saved row through a coordinator of the pool.
  Expected<std::shared_ptr<PersistentStoreCoordinator>> coordinator = container.activateReadOnlyStoreCoordinator();
  ASSERT_TRUE(coordinator.has_value()) << coordinator.error().message();
  {
    ManagedObjectContext reader;
    reader.setPersistentStoreCoordinator(*coordinator);
    Expected<ObjectList> found = reader.executeFetchRequest(ManagedCachedData::fetchRequest());
    ASSERT_TRUE(found.has_value()) << found.error().message();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(dynamic_cast<ManagedCachedData&>(*found->front()).content(), (Data{1, 2, 3}));
  }
  EXPECT_TRUE(container.deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(*coordinator).has_value());
}

}  // namespace
}  // namespace tessivane
