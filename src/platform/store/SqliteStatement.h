// SqliteStatement - one use of a prepared statement from a connection's cache: bind, step, read.
//
// The statement is reset and its bindings cleared when the SqliteStatement is destroyed, so the
// cached statement is ready for the next use. Not thread-safe; valid while its connection is open.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

struct sqlite3_stmt;

namespace tessivane {

class SqliteConnection;

class SqliteStatement {
public:
  SqliteStatement(SqliteConnection& connection, sqlite3_stmt* statement)
      : connection_(&connection), statement_(statement) {}
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&&) = delete;
  ~SqliteStatement();

  // Parameters are numbered from 1.
  void bindNull(int index);
  void bindInteger(int index, std::int64_t value);
  void bindDouble(int index, double value);
  void bindText(int index, std::string_view value);
  void bindBlob(int index, std::span<const std::uint8_t> value);
  // The same without copying value, which must stay alive and unchanged until this SqliteStatement
  // is destroyed: for values written row after row, where a copy costs an allocation each time.
  void bindTextWithoutCopy(int index, std::string_view value);
  void bindBlobWithoutCopy(int index, std::span<const std::uint8_t> value);

  // True while a row is available; false when done; an error names the file and the failure.
  [[nodiscard]] Expected<bool> step();
  // Steps to completion, for statements that answer no rows.
  [[nodiscard]] Expected<void> run();
  // Rows changed by the last run.
  std::int64_t changes() const;
  // Makes the statement ready for the next use (as destruction does), for a caller that runs it
  // again and again.
  void reset();

  // Columns are numbered from 0. The is... calls tell the type the value is stored with; the
  // reads convert whatever is stored (a stored text reads as 0, a real is cut to an integer).
  bool isNull(int column) const;
  bool isInteger(int column) const;
  bool isText(int column) const;
  std::int64_t integerColumn(int column) const;
  double doubleColumn(int column) const;
  std::string_view textColumn(int column) const;
  // The text of the column, or none for NULL.
  std::optional<std::string_view> textColumnUnlessNull(int column) const;
  std::span<const std::uint8_t> blobColumn(int column) const;

private:
  SqliteConnection* connection_;
  sqlite3_stmt* statement_;
};

}  // namespace tessivane
