// StoredPointsCache: a working set held by work sweeping a run bounds the files kept while it is
// held, the largest of several held at once counting, and lifts its bound when it ends.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <optional>

#include "stored/datafiles/KeptPointsFile.h"
#include "stored/datafiles/StoredPointsCache.h"

namespace tessivane {
namespace {

void keepFiles(int count, std::string_view prefix) {
  StoredPointsCache& cache = StoredPointsCache::shared();
  for (int i = 0; i < count; ++i)
    cache.keep("/working-set-test", fmt::format("{}/spectrum-{}.specData", prefix, i), cache.generation(),
               StoredPointsCache::FileIdentity{.inode = static_cast<std::uint64_t>(i)},
               std::make_shared<const KeptPointsFile>(Data{1, 2, 3}));
}

TEST(StoredPointsCache, AWorkingSetBoundsTheFilesKeptWhileItIsHeld) {
  StoredPointsCache& cache = StoredPointsCache::shared();
  std::optional<StoredPointsCache::WorkingSet> narrow(std::in_place, 16);
  keepFiles(400, "narrow");
  // Each of the 16 shards keeps its share (1) and a little more (at most 5).
  EXPECT_LE(cache.keptFiles(), 80u);
  {
    const StoredPointsCache::WorkingSet wide(160);
    keepFiles(400, "wide");
    EXPECT_GT(cache.keptFiles(), 80u) << "the largest working set held counts";
    EXPECT_LE(cache.keptFiles(), 256u);
  }
  EXPECT_LE(cache.keptFiles(), 80u) << "the wide one ended: back to the narrow one at once";
  narrow.reset();
  keepFiles(400, "unbounded");
  EXPECT_GE(cache.keptFiles(), 400u) << "no working set held: only the byte budget bounds the files";
}

// A read that finds nothing kept under its name does not look at its file; one that finds a file
// answers it only while the file is the one read.
TEST(StoredPointsCache, AFileIsLookedAtOnlyWhenSomethingIsKeptUnderItsName) {
  StoredPointsCache& cache = StoredPointsCache::shared();
  const StoredPointsCache::FileIdentity read{.inode = 7, .size = 3};
  int looks = 0;
  const auto identity = [&](std::optional<StoredPointsCache::FileIdentity> current) {
    return [&looks, current] {
      ++looks;
      return current;
    };
  };
  EXPECT_EQ(cache.find("/identity-test", "run/never-kept.specData", cache.generation(), identity(read)), nullptr);
  EXPECT_EQ(looks, 0) << "nothing kept: the file is not looked at";
  cache.keep("/identity-test", "run/kept.specData", cache.generation(), read,
             std::make_shared<const KeptPointsFile>(Data{1, 2, 3}));
  EXPECT_NE(cache.find("/identity-test", "run/kept.specData", cache.generation(), identity(read)), nullptr);
  EXPECT_EQ(cache.find("/identity-test", "run/kept.specData", cache.generation(),
                       identity(StoredPointsCache::FileIdentity{.inode = 7, .size = 4})),
            nullptr)
      << "the file changed since it was read";
  EXPECT_EQ(cache.find("/identity-test", "run/kept.specData", cache.generation(), identity(std::nullopt)), nullptr)
      << "the name is no longer a plain file";
  EXPECT_EQ(looks, 3);
}

}  // namespace
}  // namespace tessivane
