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

}  // namespace
}  // namespace tessivane
