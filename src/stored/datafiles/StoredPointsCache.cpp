// StoredPointsCache - data points files kept in memory while no such file changes.
#include "stored/datafiles/StoredPointsCache.h"

#include <fmt/format.h>

#include "stored/datafiles/RunSpectrumFiles.h"

namespace tessivane {

StoredPointsCache& StoredPointsCache::shared() {
  static StoredPointsCache cache;
  return cache;
}

std::shared_ptr<const RunSpectrumFiles> StoredPointsCache::filesOf(const DataLibrary& library,
                                                                   std::int64_t generation) {
  std::lock_guard lock(filesMutex_);
  if (files_ == nullptr || filesLibrary_ != &library || filesGeneration_ != generation) {
    files_ = std::make_shared<const RunSpectrumFiles>(library);
    filesLibrary_ = &library;
    filesGeneration_ = generation;
  }
  return files_;
}

Expected<std::shared_ptr<const Data>> StoredPointsCache::read(const DataLibrary& library,
                                                              std::string_view relativePath,
                                                              const std::string& identity) {
  // Read before the file: a change during the read leaves the bytes under a retired generation.
  const std::int64_t generation = generation_.load(std::memory_order_acquire);
  const std::string key = fmt::format("{}\n{}\n{}", static_cast<const void*>(&library), relativePath, identity);
  if (std::shared_ptr<const void> kept = bytes_.find(key, generation))
    return std::static_pointer_cast<const Data>(std::move(kept));
  Expected<std::optional<Data>> bytes = filesOf(library, generation)->read(relativePath);
  if (!bytes) return unexpected(bytes.error());
  if (!*bytes) return std::shared_ptr<const Data>();
  auto read = std::make_shared<const Data>(std::move(**bytes));
  bytes_.insert(key, generation, read, read->size() + key.size());
  return read;
}

}  // namespace tessivane
