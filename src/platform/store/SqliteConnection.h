// SqliteConnection - one connection to an SQLite file with a cache of prepared statements.
//
// Not thread-safe: its owner serialises use. Errors name the file. A database that another connection
// (of this or another process) holds is retried with growing pauses, within the busy policy's time
// and number of retries, then the call answers a timedOut error.
//
// The file is not trusted: SQLite's defensive mode is on (the schema cannot be written around
// SQLite), and triggers and views stored in the file neither fire nor answer. On a read-only
// connection, a long statement (past progressSteps steps of SQLite's machine) stops when the work
// that runs it is cancelled (WorkCancellation) and answers a cancelled error; writes are never
// stopped this way, so that cancelled work can still save what it has done.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/store/SqliteStatement.h"
#include "platform/store/StringKeyedMap.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tessivane {

class SqliteConnection {
public:
  enum class Mode { readOnly, readWrite, readWriteCreate };
  // How often a read asks whether its work was cancelled; short reads never ask.
  static constexpr int progressSteps = 100'000;
  // How long, and how many times, a call retries a database that another connection holds.
  struct BusyPolicy {
    std::chrono::milliseconds timeout{10'000};
    int retryLimit = 200;  // 0: fail at once
  };

  [[nodiscard]] static Expected<std::unique_ptr<SqliteConnection>> open(const std::filesystem::path& path, Mode mode,
                                                                          BusyPolicy busyPolicy);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Runs SQL text made by the store itself (schema, pragmas); never text that holds values.
  [[nodiscard]] Expected<void> execute(std::string_view sql);
  // A statement from the cache, prepared on first use.
  [[nodiscard]] Expected<SqliteStatement> statement(std::string_view sql);

  [[nodiscard]] Expected<void> beginImmediate();
  [[nodiscard]] Expected<void> commit();
  // Never fails from the caller's point of view; a failure is logged.
  void rollback();

  // Calls onCommit after each commit of this connection to a write-ahead log, with the pages the log
  // then holds, in place of SQLite's own copying of the log into the file (wal_autocheckpoint).
  // onCommit runs inside the commit: it may copy the log through this connection, nothing else.
  void setLogCommitHandler(std::function<void(int logPages)> onCommit);
  // How far a copy of the write-ahead log got.
  enum class LogCopy {
    busy,       // another connection was copying
    partial,    // frames are left: readers still needed them, or commits came in during the copy
    wholeLog,   // every frame the log held is in the file; the next write begins the log anew
  };
  // Copies the write-ahead log into the file as far as no reader still needs it, without waiting
  // for other connections (SQLite's passive checkpoint).
  [[nodiscard]] Expected<LogCopy> copyLogIntoFile();

  // The error for an SQLite result code, naming the file and what was being done.
  Error errorFor(int resultCode, std::string_view doing) const;

private:
  SqliteConnection(std::filesystem::path path, sqlite3* database, BusyPolicy busyPolicy);
  // Runs sql through the statement cache.
  [[nodiscard]] Expected<void> runPrepared(std::string_view sql);
  // SQLite's busy handler: 1 to retry after a pause, 0 to give up.
  static int retryWhenBusy(void* connection, int retriesSoFar);
  // SQLite's progress handler: 1 to stop the statement.
  static int stopWhenCancelled(void* unused);
  // SQLite's write-ahead-log hook: hands the log's pages to logCommitHandler_.
  static int logCommitted(void* connection, sqlite3* database, const char* schema, int logPages);
  [[nodiscard]] Expected<void> distrustFile();

  std::filesystem::path path_;
  sqlite3* database_;
  BusyPolicy busyPolicy_;
  std::chrono::steady_clock::time_point busySince_;
  StringKeyedMap<sqlite3_stmt*> statements_;
  std::function<void(int logPages)> logCommitHandler_;
};

}  // namespace tessivane
