// StoredPointsCache - data points files kept in memory while no such file changes.
#include "stored/datafiles/StoredPointsCache.h"

#include <functional>

#include <fmt/format.h>

#include "platform/core/ThreadHandles.h"
#include "stored/datafiles/KeptPointsFile.h"
#include "stored/datafiles/RunSpectrumFiles.h"

namespace tessivane {
namespace {

// Pairs a file with the identity it had when it was read, so that find can tell whether the file
// on disk is still that one.
struct KeptFile {
  KeptFile(const StoredPointsCache::FileIdentity& identity, std::shared_ptr<const KeptPointsFile> file)
      : identity(identity), file(std::move(file)) {}

  std::shared_ptr<const KeptPointsFile> handedTo(StoredPointsCache::HandedTo to) const {
    return to == StoredPointsCache::HandedTo::callingThread ? file.ofCallingThread() : file.object();
  }

  const StoredPointsCache::FileIdentity identity;
  const ThreadHandles<KeptPointsFile> file;
};

}  // namespace

StoredPointsCache::WorkingSet::WorkingSet(std::size_t files) {
  StoredPointsCache& cache = shared();
  std::lock_guard lock(cache.workingSetsMutex_);
  // The position is kept, not the count, so the destructor removes this entry alone even when
  // another working set has the same count.
  held_ = cache.workingSets_.insert(files);
  cache.limitShardsToWorkingSets();
}

StoredPointsCache::WorkingSet::~WorkingSet() {
  StoredPointsCache& cache = shared();
  std::lock_guard lock(cache.workingSetsMutex_);
  cache.workingSets_.erase(held_);
  cache.limitShardsToWorkingSets();
}

// A shard holds its share of the files and a quarter more: files do not fall evenly into shards.
void StoredPointsCache::limitShardsToWorkingSets() {
  // The largest working set decides, not their sum, and the division rounds up. A share of 100
  // files gives a limit of 100 + 25 + 4 = 129; for a share of 3 the quarter rounds to 0 and the 4
  // alone gives room, 7 in all. Without working sets the count is unlimited. Callers hold
  // workingSetsMutex_.
  const std::size_t share = workingSets_.empty() ? 0 : (*workingSets_.rbegin() + shardCount - 1) / shardCount;
  const std::size_t perShard = workingSets_.empty() ? SIZE_MAX : share + share / 4 + 4;
  for (DerivedValueCache& shard : bytes_) shard.limitEntries(perShard);
}

StoredPointsCache& StoredPointsCache::shared() {
  static StoredPointsCache cache;
  return cache;
}

// Leading slashes are dropped so that "/a/b" and "a/b" share one entry.
std::string StoredPointsCache::keyOf(std::string_view libraryFolder, std::string_view relativePath) {
  while (!relativePath.empty() && relativePath.front() == '/') relativePath.remove_prefix(1);
  return fmt::format("{}\n{}", libraryFolder, relativePath);
}

std::shared_ptr<const KeptPointsFile> StoredPointsCache::find(
    std::string_view libraryFolder, std::string_view relativePath, std::int64_t generation,
    const std::function<std::optional<FileIdentity>()>& currentIdentity, HandedTo handedTo) {
  const std::string key = keyOf(libraryFolder, relativePath);
  const auto kept = std::static_pointer_cast<const KeptFile>(shardOf(key).find(key, generation));
  if (kept == nullptr) return nullptr;
  // Asked only once an entry is found, so a miss costs no look at the file. A file without an
  // identity counts as a miss too.
  const std::optional<FileIdentity> identity = currentIdentity();
  if (!identity || !(kept->identity == *identity)) return nullptr;
  return kept->handedTo(handedTo);
}

std::shared_ptr<const KeptPointsFile> StoredPointsCache::keep(std::string_view libraryFolder,
                                                              std::string_view relativePath, std::int64_t generation,
                                                              const FileIdentity& identity,
                                                              std::shared_ptr<const KeptPointsFile> file,
                                                              HandedTo handedTo) {
  if (file == nullptr) return nullptr;
  std::string key = keyOf(libraryFolder, relativePath);
  // Taken before file is moved from, and at the largest footprint because checkpoints may be added
  // after the insertion.
  const std::size_t size = file->largestFootprint() + key.size();
  auto kept = std::make_shared<const KeptFile>(identity, std::move(file));
  shardOf(key).insert(key, generation, kept, size);
  return kept->handedTo(handedTo);
}

std::size_t StoredPointsCache::keptFiles() const {
  std::size_t kept = 0;
  for (const DerivedValueCache& shard : bytes_) kept += shard.size();
  return kept;
}

void StoredPointsCache::dropKeptFiles() {
  std::lock_guard lock(workingSetsMutex_);
  // The lock is held until the limits are restored, so no WorkingSet can change them in between.
  for (DerivedValueCache& shard : bytes_) shard.limitEntries(0);
  limitShardsToWorkingSets();
}

DerivedValueCache& StoredPointsCache::shardOf(const std::string& key) {
  return bytes_[std::hash<std::string>{}(key) % shardCount];
}

std::shared_ptr<const RunSpectrumFiles> StoredPointsCache::files(const DataLibrary& library) {
  // Read before the reader is built: a change during the build makes the next call build another.
  // One reader is held at a time, so calls alternating between two libraries rebuild it each time;
  // earlier callers keep theirs through their shared pointer.
  const std::int64_t now = generation();
  std::lock_guard lock(filesMutex_);
  if (files_ == nullptr || filesLibrary_ != &library || filesGeneration_ != now) {
    files_ = std::make_shared<const RunSpectrumFiles>(library);
    filesLibrary_ = &library;
    filesGeneration_ = now;
  }
  return files_;
}

}  // namespace tessivane
