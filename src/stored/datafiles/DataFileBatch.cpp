// DataFileBatch - writes a run's data files and makes them durable in bulk.
#include "stored/datafiles/DataFileBatch.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/io/FileSync.h"
#include "platform/io/FileSystemSyncPass.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "stored/datafiles/StoredPointsCache.h"

namespace tessivane {
namespace {

Error fileError(const std::filesystem::path& file, std::string_view step, int code) {
  return Error::io(fmt::format("data file \"{}\": {} failed: {}", file.string(), step, std::strerror(code)));
}

// Creates the file (it must not exist) and writes all bytes; a failed write leaves no file.
Expected<void> writeNewFile(const std::filesystem::path& file, const Data& bytes) {
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return unexpected(fileError(file, "create", errno));
  std::size_t done = 0;
  int failure = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      failure = count < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(count);
  }
  if (::close(descriptor) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure == 0) return {};
  ::unlink(file.c_str());
  return unexpected(fileError(file, "write", failure));
}

}  // namespace

// The state the queued writes share with the batch; they hold it, so it outlives a batch that is
// destroyed while they run.
class DataFileBatch::Writes {
public:
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t pending = 0;
  bool cancelled = false;
  std::vector<std::string> written;
  std::vector<FailedFile> failed;
  std::unordered_set<std::string> takenNames;
  bool folderListed = false;

  void finish(std::string name, Expected<void> outcome) {
    {
      std::lock_guard lock(mutex);
      if (outcome) written.push_back(std::move(name));
      else failed.push_back({std::move(name), outcome.error()});
      --pending;
    }
    ended.notify_all();
  }

  void waitForAll(std::unique_lock<std::mutex>& lock) {
    ended.wait(lock, [this] { return pending == 0; });
  }
};

DataFileBatch::DataFileBatch(std::filesystem::path folder, OperationQueue* queue)
    : folder_(std::move(folder)), queue_(queue), writes_(std::make_shared<Writes>()) {}

DataFileBatch::~DataFileBatch() {
  std::unique_lock lock(writes_->mutex);
  writes_->waitForAll(lock);
}

bool DataFileBatch::exists(const std::string& name) const {
  struct stat status {};
  return ::lstat((folder_ / name).c_str(), &status) == 0;
}

bool DataFileBatch::isNameTaken(const std::string& name) const {
  std::lock_guard lock(writes_->mutex);
  if (!std::exchange(writes_->folderListed, true)) {
    // A folder that cannot be listed takes no names; writing into it fails by itself.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end; entry.increment(error))
      writes_->takenNames.insert(entry->path().filename().string());
  }
  return writes_->takenNames.contains(name);
}

void DataFileBatch::write(std::string name, Data bytes) {
  std::filesystem::path file = folder_ / name;
  std::string nameIfNotQueued = name;
  {
    std::lock_guard lock(writes_->mutex);
    ++writes_->pending;
    writes_->takenNames.insert(nameIfNotQueued);
  }
  auto run = [writes = writes_, file = std::move(file), name = std::move(name), bytes = std::move(bytes)]() mutable {
    bool cancelled = false;
    {
      std::lock_guard lock(writes->mutex);
      cancelled = writes->cancelled;
    }
    if (cancelled) return writes->finish(std::move(name), unexpected(Error::cancelled("the write was cancelled")));
    Expected<void> written = writeNewFile(file, bytes);
    StoredPointsCache::filesChanged();
    writes->finish(std::move(name), std::move(written));
  };
  if (queue_ == nullptr) return run();
  auto operation = std::make_shared<BlockOperation>(run);
  if (Expected<void> added = queue_->addOperation(operation); !added)
    writes_->finish(std::move(nameIfNotQueued), unexpected(added.error()));
}

std::vector<DataFileBatch::FailedFile> DataFileBatch::finishBatch() {
  std::vector<std::string> written;
  std::vector<FailedFile> failed;
  {
    std::unique_lock lock(writes_->mutex);
    writes_->waitForAll(lock);
    written = std::exchange(writes_->written, {});
    failed = std::exchange(writes_->failed, {});
  }
  if (written.empty() || !fileSyncEnabled()) return failed;
  if (Expected<void> synced = syncFileSystemAfterWrites(folder_); !synced) {
    for (std::string& name : written) failed.push_back({std::move(name), synced.error()});
  }
  return failed;
}

void DataFileBatch::cancelAndDrain() {
  std::unique_lock lock(writes_->mutex);
  writes_->cancelled = true;
  writes_->waitForAll(lock);
}

}  // namespace tessivane
