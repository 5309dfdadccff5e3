// LogCheckpointer - copies a store's write-ahead log back into the store file on a thread of its own.
#include "platform/store/LogCheckpointer.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "platform/core/Log.h"

namespace tessivane {
namespace {

// Copies made without the write lock before the last one with it: each copies what the writer
// committed during the one before, so the locked copy is left a few transactions' pages. The locked
// copy is left out once one of them reached the end of the log.
constexpr int copiesWithoutWriteLock = 2;

}  // namespace

LogCheckpointer::LogCheckpointer(ConnectionOpener openConnection, std::mutex& writeMutex)
    : openConnection_(std::move(openConnection)), writeMutex_(writeMutex) {}

LogCheckpointer::~LogCheckpointer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void LogCheckpointer::request() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    requested_ = true;
    if (!thread_.joinable() && !startThread()) return;
  }
  wake_.notify_one();
}

// Called from inside SQLite's commit, where no exception may leave. Without a thread the writer
// copies the log itself once it grows far enough.
bool LogCheckpointer::startThread() {
  try {
    thread_ = std::thread([this] { run(); });
    return true;
  } catch (const std::system_error& error) {
    logError("store", fmt::format("no thread can copy the write-ahead log: {}", error.what()));
    return false;
  }
}

void LogCheckpointer::run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return requested_ || stopping_; });
      if (stopping_) return;
      requested_ = false;
    }
    copyLog();
  }
}

// A failure is logged and left to the writer, which copies the log itself once it grows far past
// the size that asks for a copy.
void LogCheckpointer::copyLog() {
  if (!connection_) {
    Expected<std::unique_ptr<SqliteConnection>> opened = openConnection_();
    if (!opened) {
      logError("store", fmt::format("the write-ahead log cannot be copied on a thread of its own: {}", opened.error().message()));
      return;
    }
    connection_ = std::move(*opened);
  }
  using LogCopy = SqliteConnection::LogCopy;
  Expected<LogCopy> copied = LogCopy::partial;
  for (int copy = 0; copy < copiesWithoutWriteLock && copied == LogCopy::partial; ++copy)
    copied = connection_->copyLogIntoFile();
  // A copy that reached the end of the log leaves the next write to begin it anew, as the locked
  // copy would: the writer is not held for its syncs.
  if (copied == LogCopy::partial) {
    std::lock_guard writeLock(writeMutex_);
    copied = connection_->copyLogIntoFile();
    // The writer asked while the copies ran: this copy, made with no commit under way, took its
    // request along.
    std::lock_guard lock(mutex_);
    requested_ = false;
  }
  if (!copied) logError("store", copied.error().message());
}

}  // namespace tessivane
