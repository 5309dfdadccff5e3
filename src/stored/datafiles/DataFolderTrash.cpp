// DataFolderTrash - data folders renamed aside and removed in the background.
#include "stored/datafiles/DataFolderTrash.h"

#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "foundations/BatchDeletion.h"
#include "foundations/DataLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "stored/LogCategory.h"

namespace tessivane {
namespace fs = std::filesystem;
namespace {

// One queue serves the whole process, made at the first call, so that waitUntilDone() sees the
// removals of discard() and of emptyLeftovers() alike.
OperationQueue& removals() {
  static OperationQueue* queue = [] {
    auto* made = new OperationQueue();  // never destroyed: a removal may still run at exit
    ignoreResult(made->setMaxConcurrentOperationCount(1), "a positive count is always taken");
    return made;
  }();
  return *queue;
}

// The block keeps its own copy of the path, as it may run after the caller has returned. Failures
// are only logged for the same reason.
void removeInBackground(fs::path folder) {
  auto removal = std::make_shared<BlockOperation>([folder] {
    std::error_code error;
    // A path that no longer exists is not an error here, so a folder queued by both discard() and
    // emptyLeftovers() gives no warning the second time.
    fs::remove_all(folder, error);
    if (error)
      logWarning(storedLogCategory, fmt::format("{}: could not be removed: {}", folder.string(), error.message()));
  });
  if (Expected<void> added = removals().addOperation(removal); !added)
    logWarning(storedLogCategory,
               fmt::format("{}: its removal did not start: {}", folder.string(), added.error().description()));
}

Expected<fs::path> trashOf(const DataLibrary& library) {
  Expected<fs::path> temporary = library.URLforTemporaryDataFolder();
  if (!temporary) return temporary;
  const fs::path trash = *temporary / std::string(DataFolderTrash::folderName);
  std::error_code error;
  // A trash folder that exists already leaves error clear. Only the last level is made: the
  // temporary folder must be there.
  fs::create_directory(trash, error);
  if (error) return unexpected(Error::io(fmt::format("{}: cannot be made: {}", trash.string(), error.message())));
  return trash;
}

}  // namespace

Expected<void> DataFolderTrash::discard(const DataLibrary& library, const fs::path& folder) {
  // Process id and count keep equal folder names apart in the trash: in process 41, run7 becomes
  // run7.41.0, and a second run7 becomes run7.41.1.
  static std::atomic<std::uint64_t> discarded{0};
  Expected<fs::path> trash = trashOf(library);
  if (!trash) return unexpected(trash.error().withContext(folder.string()));
  const fs::path aside =
      *trash / fmt::format("{}.{}.{}", folder.filename().string(), ::getpid(), discarded.fetch_add(1));
  std::error_code error;
  // Renaming works only within one file system. The removal is queued only after it succeeds.
  fs::rename(folder, aside, error);
  if (error)
    return unexpected(Error::io(fmt::format("{}: could not be moved to {}: {}", folder.string(), aside.string(),
                                            error.message())));
  removeInBackground(aside);
  return {};
}

void DataFolderTrash::emptyLeftovers(const DataLibrary& library) {
  Expected<fs::path> temporary = library.URLforTemporaryDataFolder();
  if (!temporary) return;
  const fs::path trash = *temporary / std::string(folderName);
  std::error_code error;
  // A missing trash sets error at once, so the loop ends without queueing a removal.
  for (fs::directory_iterator entry(trash, error), end; !error && entry != end; entry.increment(error))
    removeInBackground(entry->path());
}

void DataFolderTrash::waitUntilDone() {
  ignoreResult(removals().waitUntilAllOperationsAreFinished(), "a wait without a deadline ends when every removal has");
}

}  // namespace tessivane
