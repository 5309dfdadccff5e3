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

// The writes gathered into one operation of the queue: a file is far quicker to write than an
// operation is to hand over to a worker and wake it, which cost more than the files themselves
// when each file had an operation of its own.
constexpr std::size_t filesPerQueuedWrite = 16;
constexpr std::size_t bytesPerQueuedWrite = std::size_t{1} << 20;

// The state the queued writes share with the batch; they hold it, so it outlives a batch that is
// destroyed while they run.
// A write queued and not yet handed to the queue.
struct DataFileBatch::Gathered {
  std::uint64_t ticket;
  std::string name;
  std::filesystem::path file;
  FileJob job;
};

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
  std::vector<Gathered> gathered;
  std::size_t gatheredBytes = 0;

  void finish(std::uint64_t ticket, std::string name, Expected<void> outcome) {
    {
      std::lock_guard lock(mutex);
      if (outcome) written.push_back(std::move(name));
      else failed.push_back({std::move(name), outcome.error()});
      unfinished.erase(ticket);
    }
    ended.notify_all();
  }

  // Runs the writes in turn (those of a cancelled batch fail as cancelled).
  void run(std::vector<Gathered> writes) {
    for (Gathered& write : writes) {
      bool isCancelled = false;
      {
        std::lock_guard lock(mutex);
        isCancelled = cancelled;
      }
      if (isCancelled) {
        finish(write.ticket, std::move(write.name), unexpected(Error::cancelled("the write was cancelled")));
        continue;
      }
      Expected<void> written = write.job(write.file);
      StoredPointsCache::filesChanged();
      finish(write.ticket, std::move(write.name), std::move(written));
    }
  }

  // The writes gathered so far, taken to be handed on; the caller holds the lock.
  std::vector<Gathered> takeGathered() {
    gatheredBytes = 0;
    return std::exchange(gathered, {});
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
  handOnGathered();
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
  const std::size_t size = bytes.size();
  queue(
      std::move(name), [bytes = std::move(bytes)](const std::filesystem::path& file) { return writeNewFile(file, bytes); },
      size);
}

void DataFileBatch::copy(std::string name, std::filesystem::path source) {
  queue(std::move(name),
        [source = std::move(source)](const std::filesystem::path& file) { return copyIntoNewFile(source, file); }, 0);
}

void DataFileBatch::queue(std::string name, FileJob job, std::size_t bytes) {
  std::filesystem::path file = folder_ / name;
  std::vector<Gathered> full;
  {
    std::lock_guard lock(writes_->mutex);
    const std::uint64_t ticket = writes_->nextTicket++;
    writes_->unfinished.insert(ticket);
    writes_->takenNames.insert(name);
    writes_->gathered.push_back({ticket, std::move(name), std::move(file), std::move(job)});
    writes_->gatheredBytes += bytes;
    if (queue_ == nullptr || writes_->gathered.size() >= filesPerQueuedWrite || writes_->gatheredBytes >= bytesPerQueuedWrite)
      full = writes_->takeGathered();
  }
  handOn(std::move(full));
}

void DataFileBatch::handOnGathered() {
  std::vector<Gathered> gathered;
  {
    std::lock_guard lock(writes_->mutex);
    gathered = writes_->takeGathered();
  }
  handOn(std::move(gathered));
}

void DataFileBatch::handOn(std::vector<Gathered> writes) {
  if (writes.empty()) return;
  if (queue_ == nullptr) return writes_->run(std::move(writes));
  auto shared = std::make_shared<std::vector<Gathered>>(std::move(writes));
  auto operation = std::make_shared<BlockOperation>([state = writes_, shared] { state->run(std::move(*shared)); });
  if (Expected<void> added = queue_->addOperation(operation); !added)
    for (Gathered& write : *shared) writes_->finish(write.ticket, std::move(write.name), unexpected(added.error()));
}

// Callers may finish at the same time: files that another caller took for its sync pass are
// durable only once that pass has ended, so each caller waits for the passes of the callers
// before it.
std::vector<DataFileBatch::FailedFile> DataFileBatch::finishBatch() {
  std::vector<std::string> written;
  std::vector<FailedFile> failed;
  std::uint64_t pass = 0;
  handOnGathered();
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
  {
    std::lock_guard lock(writes_->mutex);
    writes_->cancelled = true;
  }
  handOnGathered();
  std::unique_lock lock(writes_->mutex);
  writes_->waitForAll(lock);
}

}  // namespace tessivane
