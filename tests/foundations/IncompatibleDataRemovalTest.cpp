// Tests of setting old data aside into "incompatible": free names, companions moved only when
// present, and nothing moved or left behind when the store cannot be moved.
#include <fstream>

#include <gtest/gtest.h>

#include "support/TemporaryFolder.h"
#include "foundations/IncompatibleDataRemoval.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Checks on real files in a temporary folder how a store and its data are set aside. The helper
// makes a small file together with its missing parent folders; the tests then call makeFreeFolder
// alone or moveAside, and look at both the answered folder and the places the files came from.
// Both calls answer the path of the folder they made, or an error.
void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

TEST(IncompatibleDataRemoval, TakesTheFirstFreeNameOfTheSeries) {
  testing::TemporaryFolder folder("tessivane-incompatible");
  struct Case {
    const char* what;
    std::vector<const char*> taken;
    const char* expected;
  };
  const Case cases[] = {
      {"nothing taken", {}, "incompatible"},
      {"the plain name taken", {"incompatible"}, "incompatible_0"},
      {"both taken", {"incompatible", "incompatible_0"}, "incompatible_1"},
      {"a gap is used", {"incompatible", "incompatible_1"}, "incompatible_0"},
  };
  for (const Case& c : cases) {
    // Each case works in a parent of its own, so a folder made for one case is not a taken name
    // for the next. In the first case nothing has created that parent yet, so makeFreeFolder has
    // to make it too.
    fs::path parent = folder.path() / c.what;
    for (const char* name : c.taken) fs::create_directories(parent / name);
    Expected<fs::path> made = IncompatibleDataRemoval::makeFreeFolder(parent);
    ASSERT_TRUE(made) << c.what << ": " << made.error().description();
    EXPECT_EQ(made->filename(), c.expected) << c.what;
    EXPECT_TRUE(fs::is_directory(*made)) << c.what;
  }
}

TEST(IncompatibleDataRemoval, MovesTheStoreItsCompanionsAndTheDataFolder) {
  testing::TemporaryFolder folder("tessivane-incompatible");
  const fs::path store = folder.path() / "TessivaneStore.tessivane";
  const fs::path data = folder.path() / "MassSpectrometry Data";
  touch(store);
  // Only the "-shm" companion is made; the "-wal" one stays absent, and its absence must not fail
  // the move.
  touch(fs::path(store.string() + "-shm"));
  touch(data / "Chromatograms" / "c.bin");
  Expected<fs::path> moved = IncompatibleDataRemoval::moveAside(store, data);
  ASSERT_TRUE(moved) << moved.error().description();
  EXPECT_TRUE(fs::exists(*moved / "TessivaneStore.tessivane"));
  EXPECT_TRUE(fs::exists(*moved / "TessivaneStore.tessivane-shm"));
  EXPECT_FALSE(fs::exists(*moved / "TessivaneStore.tessivane-wal"));
  EXPECT_TRUE(fs::exists(*moved / "MassSpectrometry Data" / "Chromatograms" / "c.bin"));
  EXPECT_FALSE(fs::exists(store));
  EXPECT_FALSE(fs::exists(data));
}

TEST(IncompatibleDataRemoval, WithoutADataFolderOnlyTheStoreMoves) {
  testing::TemporaryFolder folder("tessivane-incompatible");
  const fs::path store = folder.path() / "TessivaneStore.tessivane";
  touch(store);
  // The data folder named here was never made: a missing one is skipped and is no error.
  Expected<fs::path> moved = IncompatibleDataRemoval::moveAside(store, folder.path() / "MassSpectrometry Data");
  ASSERT_TRUE(moved) << moved.error().description();
  EXPECT_TRUE(fs::exists(*moved / "TessivaneStore.tessivane"));
}

TEST(IncompatibleDataRemoval, AStoreThatCannotBeMovedLeavesEverythingInPlace) {
  testing::TemporaryFolder folder("tessivane-incompatible");
  const fs::path data = folder.path() / "MassSpectrometry Data";
  touch(data / "s.bin");
  // The store was never made, so its move fails. The data folder does exist and would show if it
  // had been moved before the store.
  Expected<fs::path> moved = IncompatibleDataRemoval::moveAside(folder.path() / "TessivaneStore.tessivane", data);
  EXPECT_FALSE(moved);
  EXPECT_TRUE(fs::exists(data / "s.bin"));
  // No empty target folder may stay behind, or the next attempt would find the plain name taken
  // and go on to "incompatible_0".
  EXPECT_FALSE(fs::exists(folder.path() / "incompatible"));
}

}  // namespace
}  // namespace tessivane
