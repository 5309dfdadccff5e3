// AcquiredSpectrumFileBatch - a range's points files, made durable in one pass before its save.
#include "exchange/AcquiredSpectrumFileBatch.h"

#include <cstdint>

#include <fmt/format.h>

namespace tessivane {
namespace {

// A batch first claims a free name from the shared Names, then passes the bytes to its
// DataFileBatch under that name, and finish() ends the batch and returns the failed files.
// Claiming touches only the set in memory, never the disk.
constexpr std::int64_t acquiredBatchNameAttempts = 1000000;

}  // namespace

AcquiredSpectrumFileBatch::Names::Names(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    claimed_.insert(entry->path().filename().string());
}

bool AcquiredSpectrumFileBatch::Names::claim(const std::string& name) {
  // The lock makes the lookup and the insertion one step, so two ranges asking for the same name
  // cannot both get true.
  std::lock_guard lock(mutex_);
  return claimed_.insert(name).second;
}

AcquiredSpectrumFileBatch::AcquiredSpectrumFileBatch(std::string relativeFolder, std::filesystem::path folder,
                                                     std::shared_ptr<Names> names, OperationQueue* writers)
    : relativeFolder_(std::move(relativeFolder)), names_(std::move(names)), batch_(std::move(folder), writers) {}

std::optional<std::string> AcquiredSpectrumFileBatch::claimName(std::string_view baseName) {
  // Round -1 tries the bare name, so "a" is followed by "a-0", then "a-1", up to "a-999999".
  for (std::int64_t k = -1; k < acquiredBatchNameAttempts; ++k) {
    std::string name = k < 0 ? std::string(baseName) : fmt::format("{}-{}", baseName, k);
    if (names_->claim(name)) return name;
  }
  return std::nullopt;
}

void AcquiredSpectrumFileBatch::write(std::string name, Data bytes) { batch_.write(std::move(name), std::move(bytes)); }

std::vector<DataFileBatch::FailedFile> AcquiredSpectrumFileBatch::finish() { return batch_.finishBatch(); }

}  // namespace tessivane
