// DataFileBatch - writes a run's data files and makes them durable in bulk.
#include "stored/datafiles/DataFileBatch.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <set>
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

// Writes the rest of from into to through a buffer, for file systems that cannot copy in the kernel.
bool copyThroughBuffer(int from, int to, int& failure) {
  std::array<char, 1 << 16> buffer;
  for (;;) {
    const ssize_t count = ::read(from, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      failure = errno;
      return false;
    }
    if (count == 0) return true;
    for (ssize_t done = 0; done < count;) {
      const ssize_t written = ::write(to, buffer.data() + done, static_cast<std::size_t>(count - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        failure = written < 0 ? errno : EIO;
        return false;
      }
      done += written;
    }
  }
}

// Creates the file (it must not exist) as a copy of the regular file source; a failed copy leaves
// no file.
Expected<void> copyIntoNewFile(const std::filesystem::path& source, const std::filesystem::path& file) {
  const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return unexpected(fileError(source, "open", errno));
  struct stat status {};
  if (::fstat(from, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(from);
    return unexpected(Error::malformedInput(fmt::format("data file \"{}\" is no regular file", source.string())));
  }
  const int to = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (to < 0) {
    const int code = errno;
    ::close(from);
    return unexpected(fileError(file, "create", code));
  }
  int failure = 0;
  bool copied = false;
  for (;;) {
    const ssize_t count = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
    if (count > 0) continue;
    if (count == 0) {
      copied = true;
      break;
    }
    if (errno == EINTR) continue;
    // No copy in the kernel between these files (another file system, an old kernel): the bytes
    // copied so far stay, the rest goes through a buffer.
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
      copied = copyThroughBuffer(from, to, failure);
      break;
    }
    failure = errno;
    break;
  }
  ::close(from);
  if (::close(to) != 0 && copied && errno != EINTR) {
    failure = errno;
    copied = false;
  }
  if (copied) return {};
  ::unlink(file.c_str());
  return unexpected(fileError(file, "copy", failure != 0 ? failure : EIO));
}

}  // namespace

// The state the queued writes share with the batch; they hold it, so it outlives a batch that is
// destroyed while they run.
class DataFileBatch::Writes {
public:
  std::mutex mutex;
  std::condition_variable ended;
  std::uint64_t nextTicket = 0;
  std::set<std::uint64_t> unfinished;  // tickets of the writes queued and not ended
  std::uint64_t nextPass = 0;
  std::set<std::uint64_t> passesRunning;  // finishBatch calls between taking their files and returning
  bool cancelled = false;
  std::vector<std::string> written;
  std::vector<FailedFile> failed;
  std::unordered_set<std::string> takenNames;
  bool folderListed = false;

  void finish(std::uint64_t ticket, std::string name, Expected<void> outcome) {
    {
      std::lock_guard lock(mutex);
      if (outcome) written.push_back(std::move(name));
      else failed.push_back({std::move(name), outcome.error()});
      unfinished.erase(ticket);
    }
    ended.notify_all();
  }

  void waitForAll(std::unique_lock<std::mutex>& lock) {
    ended.wait(lock, [this] { return unfinished.empty(); });
  }

  // Writes queued later do not hold the caller up, so that workers that keep queueing files do not
  // keep each other waiting.
  void waitForQueuedSoFar(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t queuedSoFar = nextTicket;
    ended.wait(lock, [&] { return unfinished.empty() || *unfinished.begin() >= queuedSoFar; });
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
  queue(std::move(name), [bytes = std::move(bytes)](const std::filesystem::path& file) { return writeNewFile(file, bytes); });
}

void DataFileBatch::copy(std::string name, std::filesystem::path source) {
  queue(std::move(name),
        [source = std::move(source)](const std::filesystem::path& file) { return copyIntoNewFile(source, file); });
}

void DataFileBatch::queue(std::string name, FileJob job) {
  std::filesystem::path file = folder_ / name;
  std::string nameIfNotQueued = name;
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(writes_->mutex);
    ticket = writes_->nextTicket++;
    writes_->unfinished.insert(ticket);
    writes_->takenNames.insert(nameIfNotQueued);
  }
  auto run = [writes = writes_, ticket, file = std::move(file), name = std::move(name), job = std::move(job)]() mutable {
    bool cancelled = false;
    {
      std::lock_guard lock(writes->mutex);
      cancelled = writes->cancelled;
    }
    if (cancelled) return writes->finish(ticket, std::move(name), unexpected(Error::cancelled("the write was cancelled")));
    Expected<void> written = job(file);
    StoredPointsCache::filesChanged();
    writes->finish(ticket, std::move(name), std::move(written));
  };
  if (queue_ == nullptr) return run();
  auto operation = std::make_shared<BlockOperation>(std::move(run));
  if (Expected<void> added = queue_->addOperation(operation); !added)
    writes_->finish(ticket, std::move(nameIfNotQueued), unexpected(added.error()));
}

// Callers may finish at the same time: files that another caller took for its sync pass are
// durable only once that pass has ended, so each caller waits for the passes of the callers
// before it.
std::vector<DataFileBatch::FailedFile> DataFileBatch::finishBatch() {
  std::vector<std::string> written;
  std::vector<FailedFile> failed;
  std::uint64_t pass = 0;
  {
    std::unique_lock lock(writes_->mutex);
    writes_->waitForQueuedSoFar(lock);
    written = std::exchange(writes_->written, {});
    failed = std::exchange(writes_->failed, {});
    pass = writes_->nextPass++;
    writes_->passesRunning.insert(pass);
  }
  if (!written.empty() && fileSyncEnabled())
    if (Expected<void> synced = syncFileSystemAfterWrites(folder_); !synced)
      for (std::string& name : written) failed.push_back({std::move(name), synced.error()});
  {
    std::unique_lock lock(writes_->mutex);
    writes_->ended.wait(lock, [&] { return *writes_->passesRunning.begin() == pass; });
    writes_->passesRunning.erase(pass);
  }
  writes_->ended.notify_all();
  return failed;
}

void DataFileBatch::cancelAndDrain() {
  std::unique_lock lock(writes_->mutex);
  writes_->cancelled = true;
  writes_->waitForAll(lock);
}

}  // namespace tessivane
