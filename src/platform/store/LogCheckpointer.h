// LogCheckpointer - copies a store's write-ahead log back into the store file on a thread of its
// own, so that the writer's commits do not wait for the copy and its syncs.
//
// Most of the log is copied while the writer goes on committing; when that leaves frames, the last,
// short copy holds the store's write lock, so that it reaches the end of the log and the next write
// begins the log anew (the log does not grow while a store keeps writing). The thread starts at the first request and
// opens its own connection there.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/Error.h"
#include "platform/store/SqliteConnection.h"

namespace tessivane {

class LogCheckpointer {
public:
  using ConnectionOpener = std::function<Expected<std::unique_ptr<SqliteConnection>>()>;

  // writeMutex: the lock the store's writer commits under.
  LogCheckpointer(ConnectionOpener openConnection, std::mutex& writeMutex);
  // Waits for a copy under way.
  ~LogCheckpointer();
  LogCheckpointer(const LogCheckpointer&) = delete;
  LogCheckpointer& operator=(const LogCheckpointer&) = delete;

  // Asks for the log to be copied; returns at once (a copy under way takes the request with it).
  void request();

private:
  bool startThread();  // under mutex_; false when none could be started
  void run();
  void copyLog();

  ConnectionOpener openConnection_;
  std::mutex& writeMutex_;
  std::unique_ptr<SqliteConnection> connection_;  // used on the thread only

  std::mutex mutex_;  // guards requested_, stopping_ and thread_'s start
  std::condition_variable wake_;
  bool requested_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tessivane
