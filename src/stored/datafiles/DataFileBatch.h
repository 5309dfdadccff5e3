// DataFileBatch - writes the data files of a whole run into the run's new folder and makes them
// durable in bulk: one sync pass for a batch of files instead of a sync for each file.
//
// What the imports (and every operation that writes a whole run's files at once) use in place of
// the writer of a single file, which syncs each file it writes. The folder is resolved once, when
// the batch is made; nothing in it is replaced, so files are written straight under their names
// (created exclusively: an existing file is an error, never overwritten) with no temporary name and
// rename. Writes run on the given queue, many at a time, gathered a few files to an operation (the
// last few wait for finishBatch(), cancelAndDrain() or the batch's end); finishBatch() waits for those queued so
// far, makes them durable with one sync pass of the folder's file system (syncfs, shared with the
// other batches that finish at the same time: FileSystemSyncPass.h), and answers the files that
// could not be written, so that no committed row names a file that is not on disk.
//
// Thread-safe; a batch may be shared by the workers of one run. The queue must outlive the batch.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class OperationQueue;

class DataFileBatch {
public:
  struct FailedFile {
    std::string name;
    Error error;
  };

  // folder: an existing folder (absolute path); queue: where the writes run, or null to write at
  // once on the caller's thread.
  DataFileBatch(std::filesystem::path folder, OperationQueue* queue);
  ~DataFileBatch();
  DataFileBatch(const DataFileBatch&) = delete;
  DataFileBatch& operator=(const DataFileBatch&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

  // Whether a file of that name is in the folder (written by anyone).
  bool exists(const std::string& name) const;
  // Whether the name is taken for the batch's writes: a file of that name was in the folder when
  // the batch was first asked this (the folder is listed once, then), or a write of that name went
  // to the batch. Answered from memory, for writers that pick many names of their own in a new
  // folder, where a check on disk for each would contend with the creation of the files; a file
  // made in the folder by someone else since is not seen (its write then fails: nothing is replaced).
  bool isNameTaken(const std::string& name) const;

  // Queues the write of bytes as the file name (a plain file name) in the folder.
  void write(std::string name, Data bytes);
  // Queues a copy of the regular file at source as the file name in the folder, made by the kernel
  // where the file system can (no bytes pass through the program's memory). A source that cannot be
  // read fails that file like a failed write.
  void copy(std::string name, std::filesystem::path source);

  // Waits until every write queued so far has ended (not for those queued meanwhile), then makes
  // the folder's new files durable in one pass (unless file syncing is off, see FileSync.h). Answers
  // the files that failed since the last call; a failed sync pass fails every file of the batch.
  [[nodiscard]] std::vector<FailedFile> finishBatch();

  // Stops the writes not begun yet (they fail as cancelled) and waits for those running: nothing
  // writes into the folder afterwards, so it can be removed.
  void cancelAndDrain();

private:
  class Writes;
  using FileJob = std::function<Expected<void>(const std::filesystem::path& file)>;
  struct Gathered;
  // Queues job, which makes the file name in the folder from bytes bytes (0 when not known).
  void queue(std::string name, FileJob job, std::size_t bytes);
  // Hands the writes gathered so far on to the queue (runs them, without a queue).
  void handOnGathered();
  void handOn(std::vector<Gathered> writes);

  std::filesystem::path folder_;
  OperationQueue* queue_;
  std::shared_ptr<Writes> writes_;
};

}  // namespace tessivane
