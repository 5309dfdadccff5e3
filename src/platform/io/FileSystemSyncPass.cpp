// FileSystemSyncPass - one sync pass of a file system shared by the callers of a process.
#include "platform/io/FileSystemSyncPass.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace tessivane {
namespace {

Error syncError(const std::filesystem::path& folder, std::string_view step, int code) {
  return Error::io(fmt::format("\"{}\": {} failed: {}", folder.string(), step, std::strerror(code)));
}

Expected<void> syncFileSystemOf(const std::filesystem::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return unexpected(syncError(folder, "open", errno));
  const int result = ::syncfs(descriptor);
  const int code = errno;
  ::close(descriptor);
  if (result != 0) return unexpected(syncError(folder, "syncfs", code));
  return {};
}

// The passes of one file system, numbered from 1 in the order they begin; at most one runs.
struct SyncPasses {
  std::mutex mutex;
  std::condition_variable ended;
  std::uint64_t begun = 0;
  std::uint64_t finished = 0;
  bool running = false;
  std::map<std::uint64_t, Error> failures;  // by pass number
};

SyncPasses& passesOfDevice(dev_t device) {
  static std::mutex mutex;
  static std::map<dev_t, std::unique_ptr<SyncPasses>> passes;
  std::lock_guard lock(mutex);
  std::unique_ptr<SyncPasses>& entry = passes[device];
  if (entry == nullptr) entry = std::make_unique<SyncPasses>();
  return *entry;
}

}  // namespace

Expected<void> syncFileSystemAfterWrites(const std::filesystem::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return unexpected(syncError(folder, "stat", errno));
  SyncPasses& passes = passesOfDevice(status.st_dev);
  std::unique_lock lock(passes.mutex);
  // The first pass to begin after this call; a running one may have begun before the writes ended.
  const std::uint64_t wanted = passes.begun + 1;
  while (passes.finished < wanted) {
    if (passes.running) {
      passes.ended.wait(lock);
      continue;
    }
    passes.running = true;
    passes.begun = wanted;
    lock.unlock();
    Expected<void> synced = syncFileSystemOf(folder);
    lock.lock();
    passes.running = false;
    passes.finished = wanted;
    if (!synced) passes.failures.emplace(wanted, synced.error());
    passes.ended.notify_all();
  }
  if (auto failed = passes.failures.find(wanted); failed != passes.failures.end()) return unexpected(failed->second);
  return {};
}

}  // namespace tessivane
