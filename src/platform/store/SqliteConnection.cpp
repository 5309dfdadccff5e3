// SqliteConnection - one connection to an SQLite file with a cache of prepared statements.
#include "platform/store/SqliteConnection.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/WorkCancellation.h"

namespace tessivane {
namespace {

// 1, 2, 4 ... 64, then 100 ms per retry.
std::chrono::milliseconds pauseBeforeRetry(int retriesSoFar) {
  return std::min(std::chrono::milliseconds(1 << std::min(retriesSoFar, 6)), std::chrono::milliseconds(100));
}

// The path SQLite opens: the folder with its links resolved, then the file's own name. SQLite is
// told not to follow links, and it refuses one anywhere in the path; links above the store are the
// user's own arrangement, while a link in place of the store file (or of its "-wal" or "-shm",
// which SQLite names after it) could put the store anywhere.
std::filesystem::path pathToOpen(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  std::filesystem::path folder = std::filesystem::canonical(absolute.parent_path(), error);
  return error ? path : folder / absolute.filename();
}

// SQLite counts every allocation under one process-wide mutex unless told not to; connections on
// many threads would then queue on it in every sort and every growing buffer. Nothing here reads
// those counts. The setting only takes before SQLite initialises, which its first open does.
void stopCountingMemoryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { ignoreResult(sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0), "memory statistics off is a speed-up; SQLite works the same without it"); });
}

}  // namespace

Expected<std::unique_ptr<SqliteConnection>> SqliteConnection::open(const std::filesystem::path& path, Mode mode,
                                                                   BusyPolicy busyPolicy) {
  stopCountingMemoryOnce();
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  switch (mode) {
    case Mode::readOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Mode::readWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::readWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
  }
  sqlite3* database = nullptr;
  int result = sqlite3_open_v2(pathToOpen(path).c_str(), &database, flags, nullptr);
  std::unique_ptr<SqliteConnection> connection(new SqliteConnection(path, database, busyPolicy));
  if (result != SQLITE_OK) {
    if (database == nullptr) return unexpected(Error::io(fmt::format("{}: cannot open the store (out of memory)", path.string())));
    return unexpected(connection->errorFor(result, "opening the store"));
  }
  sqlite3_extended_result_codes(database, 1);
  if (Expected<void> distrusted = connection->distrustFile(); !distrusted) return unexpected(distrusted.error());
  sqlite3_busy_handler(database, &SqliteConnection::retryWhenBusy, connection.get());
  if (mode == Mode::readOnly)
    sqlite3_progress_handler(database, progressSteps, &SqliteConnection::stopWhenCancelled, nullptr);
  return connection;
}

Expected<void> SqliteConnection::distrustFile() {
  const std::pair<int, int> settings[] = {
      {SQLITE_DBCONFIG_DEFENSIVE, 1}, {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0}, {SQLITE_DBCONFIG_ENABLE_VIEW, 0}};
  for (const auto& [setting, value] : settings) {
    int applied = -1;
    int result = sqlite3_db_config(database_, setting, value, &applied);
    if (result != SQLITE_OK) return unexpected(errorFor(result, "configuring the connection"));
    if (applied != value)
      return unexpected(Error::unsupported(
          fmt::format("{}: this SQLite cannot switch setting {} to {}", path_.string(), setting, value)));
  }
  return {};
}

int SqliteConnection::stopWhenCancelled(void*) {
  return WorkCancellation::isCallingThreadCancelled() ? 1 : 0;
}

SqliteConnection::SqliteConnection(std::filesystem::path path, sqlite3* database, BusyPolicy busyPolicy)
    : path_(std::move(path)), database_(database), busyPolicy_(busyPolicy) {}

int SqliteConnection::retryWhenBusy(void* connection, int retriesSoFar) {
  auto& self = *static_cast<SqliteConnection*>(connection);
  auto now = std::chrono::steady_clock::now();
  if (retriesSoFar == 0) self.busySince_ = now;
  if (retriesSoFar >= self.busyPolicy_.retryLimit) return 0;
  auto left = self.busyPolicy_.timeout - std::chrono::duration_cast<std::chrono::milliseconds>(now - self.busySince_);
  if (left <= std::chrono::milliseconds(0)) return 0;
  std::this_thread::sleep_for(std::min(pauseBeforeRetry(retriesSoFar), left));
  return 1;
}

SqliteConnection::~SqliteConnection() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close_v2(database_);
}

Expected<void> SqliteConnection::execute(std::string_view sql) {
  char* message = nullptr;
  int result = sqlite3_exec(database_, std::string(sql).c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (result != SQLITE_OK) return unexpected(errorFor(result, sql));
  return {};
}

Expected<SqliteStatement> SqliteConnection::statement(std::string_view sql) {
  auto cached = statements_.find(sql);
  if (cached != statements_.end()) return SqliteStatement(*this, cached->second);
  sqlite3_stmt* prepared = nullptr;
  int result = sqlite3_prepare_v3(database_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                  &prepared, nullptr);
  if (result != SQLITE_OK) return unexpected(errorFor(result, sql));
  statements_.emplace(std::string(sql), prepared);
  return SqliteStatement(*this, prepared);
}

void SqliteConnection::setLogCommitHandler(std::function<void(int logPages)> onCommit) {
  logCommitHandler_ = std::move(onCommit);
  sqlite3_wal_hook(database_, &SqliteConnection::logCommitted, this);
}

int SqliteConnection::logCommitted(void* connection, sqlite3*, const char*, int logPages) {
  auto& self = *static_cast<SqliteConnection*>(connection);
  if (self.logCommitHandler_) self.logCommitHandler_(logPages);
  return SQLITE_OK;
}

Expected<SqliteConnection::LogCopy> SqliteConnection::copyLogIntoFile() {
  int framesInLog = -1;
  int framesCopied = -1;
  auto copy = [&] {
    return sqlite3_wal_checkpoint_v2(database_, "main", SQLITE_CHECKPOINT_PASSIVE, &framesInLog, &framesCopied);
  };
  int result = copy();
  // A connection that has not read yet has not opened the log: SQLite then copies nothing and
  // answers no frame counts. A read opens the log.
  if (result == SQLITE_OK && framesInLog < 0) {
    if (Expected<void> read = execute("SELECT 1 FROM sqlite_schema LIMIT 1"); !read) return unexpected(read.error());
    result = copy();
  }
  if (result == SQLITE_BUSY) return LogCopy::busy;
  if (result != SQLITE_OK) return unexpected(errorFor(result, "copying the write-ahead log into the file"));
  return framesCopied == framesInLog ? LogCopy::wholeLog : LogCopy::partial;
}

// Prepared once, as a writer begins and commits a transaction for every save.
Expected<void> SqliteConnection::beginImmediate() { return runPrepared("BEGIN IMMEDIATE"); }
Expected<void> SqliteConnection::commit() { return runPrepared("COMMIT"); }

Expected<void> SqliteConnection::runPrepared(std::string_view sql) {
  Expected<SqliteStatement> prepared = statement(sql);
  if (!prepared) return unexpected(prepared.error());
  return prepared->run();
}

void SqliteConnection::rollback() {
  if (sqlite3_get_autocommit(database_)) return;  // SQLite already rolled back (e.g. after a full disk)
  if (Expected<void> rolledBack = execute("ROLLBACK"); !rolledBack)
    logError("store", rolledBack.error().message());
}

Error SqliteConnection::errorFor(int resultCode, std::string_view doing) const {
  int primary = resultCode & 0xFF;
  std::string detail = database_ != nullptr ? sqlite3_errmsg(database_) : sqlite3_errstr(resultCode);
  std::string message = fmt::format("{}: {} ({})", path_.string(), detail, doing);
  if (database_ != nullptr && sqlite3_extended_errcode(database_) == SQLITE_CANTOPEN_SYMLINK)
    return Error::io(
        fmt::format("{}: cannot open the store: it is a symbolic link, which is not followed", path_.string()));
  switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Error::timedOut(fmt::format("{}: the store is busy; another connection holds it ({})", path_.string(), doing));
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Error::malformedInput(fmt::format("{}: not a store or damaged: {}", path_.string(), detail));
    case SQLITE_CANTOPEN:
      return Error::io(fmt::format("{}: cannot open the store: {}", path_.string(), detail));
    case SQLITE_CONSTRAINT:
      return Error::invalidArgument(message);
    case SQLITE_INTERRUPT:
      return Error::cancelled(
          fmt::format("{}: the read was stopped because its work was cancelled ({})", path_.string(), doing));
    default:
      return Error::io(message);
  }
}

}  // namespace tessivane
