// SqliteConnection - one connection to an SQLite file with a cache of prepared statements.
//
// Not thread-safe: its owner serialises use. Errors name the file. A busy database is retried by
// SQLite's busy handler for the busy timeout, then answers a timedOut error.
#pragma once

#include <chrono>
#include <filesystem>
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

  [[nodiscard]] static Expected<std::unique_ptr<SqliteConnection>> open(const std::filesystem::path& path, Mode mode,
                                                                          std::chrono::milliseconds busyTimeout);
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

  // The error for an SQLite result code, naming the file and what was being done.
  Error errorFor(int resultCode, std::string_view doing) const;

private:
  SqliteConnection(std::filesystem::path path, sqlite3* database);

  std::filesystem::path path_;
  sqlite3* database_;
  StringKeyedMap<sqlite3_stmt*> statements_;
};

}  // namespace tessivane
